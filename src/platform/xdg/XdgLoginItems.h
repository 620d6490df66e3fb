#pragma once

#include "platform/LoginItems.h"

#include <QString>

namespace kaleidra::platform::xdg {

/// Starting at login on a freedesktop desktop: an autostart entry
/// (XDG Autostart Specification) in the user's autostart folder. There are no launch
/// agents here.
class XdgLoginItems final : public LoginItems {
public:
    /// `applicationPath` is what the entry starts; the folder defaults to the user's
    /// (XDG_CONFIG_HOME/autostart).
    explicit XdgLoginItems(QString applicationPath, QString autostartFolder = {});

    LoginItemStatus status() override;
    std::optional<QString> registerMainApp() override;
    std::optional<QString> unregisterMainApp() override;
    /// Rewrites the entry when it starts another program than this one (a copy moved or
    /// installed since).
    std::optional<QString> refreshRegistration() override;

    /// The entry, named after the application's id.
    QString entryPath() const;
    /// The autostart entry's text; nullopt for a path no desktop entry can carry.
    static std::optional<QString> entryText(const QString& applicationPath);

private:
    /// Where earlier versions kept the entry (kaleidra.desktop): read, then replaced.
    QString earlierEntryPath() const;
    static std::optional<QString> removeEntry(const QString& path);

    QString applicationPath_;
    QString autostartFolder_;
};

} // namespace kaleidra::platform::xdg
