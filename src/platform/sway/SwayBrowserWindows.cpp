/*
 * Serves the browser-tab code with sway's windows, read again from the tree on each call. A
 * browser is found by the name its windows are listed under, and its windows by container id.
 * activate checks that the container still exists, then focuses it through SwayWindowControl.
 */
#include "platform/sway/SwayBrowserWindows.h"

namespace kaleidra::platform::sway {

SwayBrowserWindows::SwayBrowserWindows(QString socketPath, SwayApplications& apps,
                                       SwayWindowControl& control)
    : path_(std::move(socketPath)), apps_(apps), control_(control) {}

// Returns the first window with a process whose listed name equals the browser's.
std::optional<std::int32_t> SwayBrowserWindows::browserPid(const QString& browser) {
    for (const SwayWindow& w : readWindows(path_).value_or(std::vector<SwayWindow>{}))
        if (w.pid && apps_.name(w.pid, w.appId) == browser)
            return w.pid;
    return std::nullopt;
}

std::optional<std::vector<xdg::BrowserWindows::Window>> SwayBrowserWindows::windows() {
    const auto tree = readWindows(path_);
    // Unlike the other lookups, an unreadable tree gives nullopt, so callers can tell a failure
    // apart from no windows.
    if (!tree)
        return std::nullopt;
    std::vector<Window> list;
    for (const SwayWindow& w : *tree)
        list.push_back({static_cast<std::uint64_t>(w.id), w.pid.value_or(0), w.title});
    return list;
}

std::optional<SwayWindow> SwayBrowserWindows::find(std::uint64_t id) {
    for (const SwayWindow& w : readWindows(path_).value_or(std::vector<SwayWindow>{}))
        if (static_cast<std::uint64_t>(w.id) == id)
            return w;
    return std::nullopt;
}

bool SwayBrowserWindows::isActive(std::uint64_t id) {
    const auto w = find(id);
    return w && w->focused;
}

// An id no longer in the tree returns false without sending a focus command.
bool SwayBrowserWindows::activate(std::uint64_t id) {
    const auto w = find(id);
    return w && control_.focus(id);
}

} // namespace kaleidra::platform::sway
