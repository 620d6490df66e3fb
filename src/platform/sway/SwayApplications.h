#pragma once

#include "platform/Workspace.h"
#include "platform/xdg/DesktopEntries.h"

#include <QString>
#include <map>
#include <mutex>
#include <optional>

namespace kaleidra::platform::sway {

/// The applications behind sway's windows: each known by its app_id (or X11 class), named
/// and drawn as its desktop entry says. Any thread.
class SwayApplications {
public:
    static constexpr int kMaxIconSide = 128;

    /// The name a window of this process and app_id is listed under: "Kaleidra" for our own,
    /// the desktop entry's name, else the app_id itself.
    QString name(std::optional<std::int32_t> pid, const QString& appId);
    /// The application of this process and app_id, with its entry's path and icon.
    RunningApplication application(std::int32_t pid, const QString& appId);

    xdg::DesktopEntries& desktopEntries() { return entries_; }

private:
    QString name(std::optional<std::int32_t> pid, const QString& appId,
                 const std::optional<xdg::DesktopEntry>& entry);

    xdg::DesktopEntries entries_;
    std::mutex mutex_;
    std::map<QString, std::optional<QImage>> icons_; ///< by app_id: one icon an application
};

} // namespace kaleidra::platform::sway
