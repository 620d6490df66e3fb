#include "platform/xdg/XdgNotifications.h"

#include "platform/xdg/XdgInstall.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>

namespace kaleidra::platform::xdg {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
constexpr int kCallTimeoutMs = 3000;

QDBusMessage call(const QString& method, const QVariantList& arguments) {
    auto message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kCallTimeoutMs);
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
    // A server that reads markup in the body would read it in a window's name: escaped there.
    QDBusReply<QStringList> capabilities = call(QStringLiteral("GetCapabilities"), {});
    const bool markup =
        capabilities.isValid() && capabilities.value().contains(QStringLiteral("body-markup"));
    const QString text = markup ? body.toHtmlEscaped() : body;
    // "default" is what a click on the note runs where the server has that; "open" a button
    // where it shows actions as buttons (Xfce's does only that).
    const QStringList actions{QStringLiteral("default"), actionLabel, QStringLiteral("open"),
                              actionLabel};
    QVariantMap hints{{QStringLiteral("desktop-entry"), QLatin1String(kDesktopId)}};
    QDBusReply<uint> id = call(QStringLiteral("Notify"),
                               {QStringLiteral("Kaleidra"), uint(0), QStringLiteral("kaleidra"),
                                title, text, actions, hints, int(-1)});
    if (!id.isValid())
        return false;
    if (action)
        actions_[id.value()] = std::move(action);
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
