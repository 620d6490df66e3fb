#pragma once

#include "platform/LoginItems.h"

#include <QString>

namespace kaleidra::platform::x11 {

/// Starting at login on a freedesktop desktop: an autostart entry
/// (XDG Autostart Specification) in the user's autostart folder.
class XdgLoginItems final : public LoginItems {
public:
    /// `applicationPath` is what the entry starts; the folders default to the user's
    /// (XDG_CONFIG_HOME/autostart, and the application's data folder for launch agents).
    explicit XdgLoginItems(QString applicationPath, QString autostartFolder = {},
                           QString launchAgentsFolder = {});

    LoginItemStatus status() override;
    std::optional<QString> registerMainApp() override;
    std::optional<QString> unregisterMainApp() override;
    std::optional<QString> launchAgentsFolder() override;

    QString entryPath() const;
    /// The autostart entry's text.
    static QString entryText(const QString& applicationPath);

private:
    QString applicationPath_;
    QString autostartFolder_;
    QString launchAgentsFolder_;
};

} // namespace kaleidra::platform::x11
