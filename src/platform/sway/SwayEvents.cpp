/*
 * Turns the events of one subscribed SwayIpc connection into Qt signals. start subscribes to
 * window, workspace, binding and shutdown events with handle as the handler, and handle dispatches
 * by message type and by the event's change field. Both a closed connection and sway's shutdown
 * emit ended.
 */
#include "platform/sway/SwayEvents.h"

#include "platform/sway/SwayTree.h"

#include <QJsonObject>
#include <algorithm>
#include <cstring>

namespace kaleidra::platform::sway {

SwayEvents::SwayEvents(QString socketPath, QObject* parent)
    : QObject(parent), ipc_(std::make_unique<SwayIpc>(std::move(socketPath))) {
    // A connection that closes, because sway quit or a message was broken, is reported as ended
    // too.
    connect(ipc_.get(), &SwayIpc::closed, this, &SwayEvents::ended);
}

SwayEvents::~SwayEvents() = default;

bool SwayEvents::start() {
    return ipc_->subscribe({QStringLiteral("window"), QStringLiteral("workspace"),
                            QStringLiteral("binding"), QStringLiteral("shutdown")},
                           [this](const IpcMessage& message) { handle(message); });
}

// For example "  nop kaleidra next " gives "next", while "nop kaleidra Next" and "nop kaleidra
// next now" give nullopt, because uppercase letters and spaces are refused.
std::optional<QString> SwayEvents::kaleidraCommand(const QString& bindingCommand) {
    const QString command = bindingCommand.trimmed();
    if (!command.startsWith(QLatin1String(kBindingPrefix)))
        return std::nullopt;
    // The prefix ends in a space, so "nop kaleidranext" never gets this far.
    const QString word = command.mid(static_cast<qsizetype>(std::strlen(kBindingPrefix))).trimmed();
    if (word.isEmpty() || word.size() > 32 || !std::all_of(word.begin(), word.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || c == u'-';
        }))
        return std::nullopt;
    return word;
}

void SwayEvents::handle(const IpcMessage& message) {
    const QJsonObject event = message.payload.object();
    const QString change = event.value(QLatin1String("change")).toString();
    switch (message.type) {
    case ipc::kWindowEvent: {
        if (change == QLatin1String("focus")) {
            const QJsonObject container = event.value(QLatin1String("container")).toObject();
            // JSON numbers arrive as doubles; the default of -1 marks a missing id, which the
            // check below skips.
            const double id = container.value(QLatin1String("id")).toDouble(-1);
            const double pid = container.value(QLatin1String("pid")).toDouble(0);
            QString appId = container.value(QLatin1String("app_id")).toString();
            // A window without an app_id falls back to its X11 class.
            if (appId.isEmpty())
                appId = container.value(QLatin1String("window_properties"))
                            .toObject()
                            .value(QLatin1String("class"))
                            .toString();
            // Ids below 9e15 are exact as doubles and fit the cast. A pid outside 1 to 4194304
            // becomes 0, meaning no process, and the app_id is cut to kMaxTitleLength.
            if (id >= 0 && id < 9.0e15)
                emit windowFocused(static_cast<std::int64_t>(id),
                                   pid > 0 && pid < 4194305 ? static_cast<std::int32_t>(pid) : 0,
                                   appId.left(kMaxTitleLength));
            return;
        }
        // Focus was handled above; any change not in this list is ignored.
        static const QStringList changes{QStringLiteral("new"),   QStringLiteral("close"),
                                         QStringLiteral("move"),  QStringLiteral("floating"),
                                         QStringLiteral("title"), QStringLiteral("urgent")};
        if (changes.contains(change))
            emit listChanged();
        return;
    }
    case ipc::kWorkspaceEvent:
        // Only a workspace gaining the focus or moving changes which windows the list shows.
        if (change == QLatin1String("focus") || change == QLatin1String("move"))
            emit listChanged();
        return;
    case ipc::kBindingEvent:
        // Only bindings that ran and whose command is one of Kaleidra's are passed on.
        if (change == QLatin1String("run"))
            if (const auto command = kaleidraCommand(event.value(QLatin1String("binding"))
                                                         .toObject()
                                                         .value(QLatin1String("command"))
                                                         .toString()))
                emit bindingRan(*command);
        return;
    case ipc::kShutdownEvent:
        emit ended();
        return;
    default:
        return;
    }
}

} // namespace kaleidra::platform::sway
