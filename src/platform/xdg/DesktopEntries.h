#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <mutex>
#include <optional>
#include <vector>

namespace kaleidra::platform::xdg {

/// An application's desktop entry (freedesktop Desktop Entry Specification).
struct DesktopEntry {
    QString id;   ///< file name without ".desktop"
    QString path; ///< where the file is
    QString name; ///< Name, localized where the file says so
    QString icon; ///< Icon: a theme name or an absolute path
    QString exec; ///< Exec, field codes removed
    QString startupWMClass;
};

/// The installed applications' desktop entries, read once on first use from the XDG data
/// folders; safe from any thread.
class DesktopEntries {
public:
    /// The entry of the application whose windows carry this WM_CLASS (class or instance),
    /// by StartupWMClass first, then by file name, then by executable name.
    std::optional<DesktopEntry> forWindowClass(const QString& wmClass, const QString& instance);
    /// The entry whose file is at this path.
    std::optional<DesktopEntry> forPath(const QString& path);

    /// An icon by theme name or path, at most maxSide pixels a side: from the icon themes
    /// (the user's, then hicolor; SVG, PNG, XPM), else the pixmaps folder (also its sized
    /// variants, "name_48x48.xpm"); nullopt when none is found. Safe off the GUI thread.
    static std::optional<QImage> loadIcon(const QString& nameOrPath, int maxSide);
    /// The icon themes to look in, the user's first; hicolor is always among them.
    static void setIconThemes(const QStringList& themes);

    /// Parses one desktop file; nullopt when it is no application entry.
    static std::optional<DesktopEntry> parse(const QString& path);

private:
    void load();

    std::once_flag loaded_;
    std::vector<DesktopEntry> entries_;
};

} // namespace kaleidra::platform::xdg
