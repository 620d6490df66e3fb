#pragma once

#include "platform/Workspace.h"
#include "platform/x11/X11Clients.h"
#include "platform/x11/X11Connection.h"
#include "platform/xdg/DesktopEntries.h"

#include <chrono>
#include <map>
#include <mutex>

namespace kaleidra::platform::x11 {

using ::kaleidra::platform::xdg::DesktopEntries;
using ::kaleidra::platform::xdg::DesktopEntry;

/// The running applications as X11 shows them: the processes that own managed windows,
/// named and iconed through their desktop entries. Shared by the window server, the
/// workspace and the window control; safe from any thread.
class X11Applications {
public:
    /// Icons larger than this are scaled down: no card draws an icon bigger.
    static constexpr int kMaxIconSide = 128;

    explicit X11Applications(const X11Connection& x);

    /// The managed clients, front-most first; nullopt without a window manager.
    std::optional<std::vector<ClientInfo>> clientsFrontToBack();
    /// Every application with a managed window, front-most first.
    std::vector<RunningApplication> applications();
    std::optional<RunningApplication> application(std::int32_t pid);
    /// The window manager's client list changed: the next question reads the clients anew.
    void clientsChanged();
    /// The name the window list shows for a window of this process and class.
    QString ownerName(std::optional<std::int32_t> pid, const QString& wmClass,
                      const QString& wmInstance);
    DesktopEntries& desktopEntries() { return entries_; }

private:
    struct App {
        RunningApplication app;
        xcb_window_t frontWindow = kNoWindow;
    };
    /// Rebuilds the snapshot when it is older than a moment; one list read serves a refresh.
    std::map<std::int32_t, App> snapshot();
    /// The application's icon: _NET_WM_ICON, else the WM_HINTS pixmap, else the desktop
    /// entry's; cached per application (window class).
    std::optional<QImage> iconFor(const ClientInfo& client,
                                  const std::optional<DesktopEntry>& entry);
    static QString iconKey(const ClientInfo& client);

    const X11Connection& x_;
    DesktopEntries entries_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point snapshotTime_{};
    std::map<std::int32_t, App> apps_;
    std::map<QString, std::optional<QImage>> icons_;
};

/// The command name of a process (/proc/PID/comm); empty when unknown.
QString processName(std::int32_t pid);
/// The executable of a process (/proc/PID/exe); empty when unknown.
QString processExecutable(std::int32_t pid);

} // namespace kaleidra::platform::x11
