/*
 * Carries out window operations as sway commands scoped with [con_id=N], each sent on a fresh IPC
 * connection. Before acting, most operations look the window up in a freshly read tree, matching
 * both container id and pid. Bringing a window out of the scratchpad takes two commands:
 * scratchpad show, then floating disable.
 */
#include "platform/sway/SwayWindowControl.h"

#include "platform/sway/SwayIpc.h"

namespace kaleidra::platform::sway {

namespace {
std::vector<SwayWindow> treeWindows(const QString& path) {
    return readWindows(path).value_or(std::vector<SwayWindow>{});
}
} // namespace

SwayWindowControl::SwayWindowControl(QString socketPath) : path_(std::move(socketPath)) {}

// A failed tree read gives an empty list, so the result is nullopt then; a window whose id matches
// but whose pid differs is not found either.
std::optional<SwayWindow> SwayWindowControl::find(const WindowRef& window) {
    for (const SwayWindow& w : treeWindows(path_))
        if (static_cast<std::uint64_t>(w.id) == window.number && w.pid == window.pid)
            return w;
    return std::nullopt;
}

bool SwayWindowControl::command(const QString& command, std::uint64_t id) {
    SwayIpc ipc(path_);
    // Example: id 42 and "kill" send "[con_id=42] kill"; the result is whether sway accepted the
    // command.
    return ipc.runCommand(QStringLiteral("[con_id=%1] %2").arg(id).arg(command));
}

bool SwayWindowControl::focus(std::uint64_t id) { return command(QStringLiteral("focus"), id); }

bool SwayWindowControl::activate(const WindowRef& window) {
    const auto w = find(window);
    if (!w)
        return false;
    // Out of the scratchpad a window comes back floating; it goes back into the layout.
    if (w->scratchpad && command(QStringLiteral("scratchpad show"), window.number))
        command(QStringLiteral("floating disable"), window.number);
    // Focus is attempted even if scratchpad show failed.
    return focus(window.number);
}

// Tree order is most recently focused first, so the first window with this pid is the
// application's latest.
bool SwayWindowControl::activateApplication(std::int32_t pid) {
    // The application's most recent window.
    for (const SwayWindow& w : treeWindows(path_))
        if (w.pid == pid)
            return focus(static_cast<std::uint64_t>(w.id));
    return false;
}

bool SwayWindowControl::close(const WindowRef& window) {
    return find(window) && command(QStringLiteral("kill"), window.number);
}

bool SwayWindowControl::setMinimized(const WindowRef& window, bool minimized) {
    const auto w = find(window);
    if (!w)
        return false;
    // Already in the requested state: succeeds without sending a command.
    if (w->scratchpad == minimized)
        return true;
    if (minimized)
        return command(QStringLiteral("move scratchpad"), window.number);
    if (!command(QStringLiteral("scratchpad show"), window.number))
        return false;
    // The result is ignored: once scratchpad show succeeded, the window is shown, floating or not.
    command(QStringLiteral("floating disable"), window.number);
    return true;
}

} // namespace kaleidra::platform::sway
