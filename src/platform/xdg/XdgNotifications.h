#pragma once

#include "platform/Notifications.h"

#include <QObject>
#include <map>

namespace kaleidra::platform::xdg {

/// Notifications through the desktop's notification server (org.freedesktop.Notifications on
/// the session bus), which every Linux desktop runs.
class XdgNotifications final : public QObject, public Notifications {
    Q_OBJECT

public:
    XdgNotifications();
    bool notify(const QString& title, const QString& body, const QString& actionLabel,
                std::function<void()> action) override;

private slots:
    void actionInvoked(uint id, const QString& key);
    void closed(uint id, uint reason);

private:
    bool connected_ = false;
    std::map<uint, std::function<void()>> actions_;
};

} // namespace kaleidra::platform::xdg
