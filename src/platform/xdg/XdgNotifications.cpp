#include "platform/xdg/XdgNotifications.h"

#include "platform/xdg/XdgInstall.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace kaleidra::platform::xdg {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusPendingCall ask(const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().asyncCall(message, 3000);
}
} // namespace

XdgNotifications::XdgNotifications() = default;

bool XdgNotifications::notify(const QString& title, const QString& body, const QString& actionLabel,
                              std::function<void()> action) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!connected_) {
        bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                    SLOT(closed(uint, uint)));
        connected_ = true;
    }
    // Nothing here waits for the server (a start must not): its capabilities, then the note,
    // each answered in the event loop.
    auto* capabilities =
        new QDBusPendingCallWatcher(ask(QStringLiteral("GetCapabilities"), {}), this);
    connect(
        capabilities, &QDBusPendingCallWatcher::finished, this,
        [this, title, body, actionLabel,
         action = std::move(action)](QDBusPendingCallWatcher* answered) mutable {
            answered->deleteLater();
            const QDBusPendingReply<QStringList> reply = *answered;
            // A server that reads markup in the body would read it in a window's name:
            // escaped there.
            const bool markup =
                reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
            // "default" is what a click on the note runs where the server has that;
            // "open" a button where it shows actions as buttons (Xfce's does only that).
            const QStringList actions{QStringLiteral("default"), actionLabel,
                                      QStringLiteral("open"), actionLabel};
            const QVariantMap hints{{QStringLiteral("desktop-entry"), QLatin1String(kDesktopId)}};
            auto* shown = new QDBusPendingCallWatcher(
                ask(QStringLiteral("Notify"),
                    {QStringLiteral("Kaleidra"), uint(0), QStringLiteral("kaleidra"), title,
                     markup ? body.toHtmlEscaped() : body, actions, hints, int(-1)}),
                this);
            connect(shown, &QDBusPendingCallWatcher::finished, this,
                    [this, action = std::move(action)](QDBusPendingCallWatcher* done) {
                        done->deleteLater();
                        const QDBusPendingReply<uint> id = *done;
                        if (id.isValid() && action)
                            actions_[id.value()] = action;
                    });
        });
    return true;
}

void XdgNotifications::actionInvoked(uint id, const QString& key) {
    auto it = actions_.find(id);
    if (it == actions_.end() || (key != QLatin1String("default") && key != QLatin1String("open")))
        return;
    auto action = std::move(it->second);
    actions_.erase(it);
    action();
}

void XdgNotifications::closed(uint id, uint) { actions_.erase(id); }

} // namespace kaleidra::platform::xdg
