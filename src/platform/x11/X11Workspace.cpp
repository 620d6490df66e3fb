/*
 * Reports running applications and the frontmost one from the X11 client data in X11Applications,
 * and turns root-window property changes into list and activation notices. activeWindow_ starts at
 * the window active at construction, so handleEvent reports only later moves of
 * _NET_ACTIVE_WINDOW.
 */
#include "platform/x11/X11Workspace.h"

namespace kaleidra::platform::x11 {

X11Workspace::X11Workspace(const X11Connection& x, X11Applications& apps)
    : XdgWorkspace(apps.desktopEntries(), X11Applications::kMaxIconSide), x_(x), apps_(apps),
      activeWindow_(x_.activeWindow()) {}

// Reads the client data of one window; nullopt for kNoWindow, or when no client record comes back
// for it.
std::optional<std::int32_t> X11Workspace::pidOfWindow(xcb_window_t window) {
    if (window == kNoWindow)
        return std::nullopt;
    auto clients = readClients(x_, {window});
    if (clients.empty())
        return std::nullopt;
    return clients.front().pid;
}

std::vector<RunningApplication> X11Workspace::runningApplications() { return apps_.applications(); }

std::optional<RunningApplication> X11Workspace::runningApplication(std::int32_t pid) {
    return apps_.application(pid);
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    auto pid = pidOfWindow(x_.activeWindow());
    return pid ? apps_.application(*pid) : std::nullopt;
}

void X11Workspace::handleEvent(const xcb_generic_event_t* event) {
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return;
    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window != x_.root())
        return;
    // Another desktop shown changes which windows are on the current one.
    const bool desktop = notify->atom == x_.atom(Atom::_NET_CURRENT_DESKTOP);
    // A client-list change refreshes the application registry before the list notice; a desktop
    // switch only sends the notice.
    if (notify->atom == x_.atom(Atom::_NET_CLIENT_LIST) || desktop) {
        if (!desktop)
            apps_.clientsChanged();
        notifyListChanged();
        return;
    }
    if (notify->atom != x_.atom(Atom::_NET_ACTIVE_WINDOW))
        return;
    // Every window counts, also another of the same process: one process often runs all
    // the windows of a terminal or a browser, and recency is the window's.
    const xcb_window_t window = x_.activeWindow();
    // Repeated notices for the same window are dropped.
    if (window == activeWindow_)
        return;
    activeWindow_ = window;
    const auto pid = pidOfWindow(window);
    if (!pid)
        return;
    Activation activation;
    activation.window = window;
    auto app = apps_.application(*pid);
    // A pid the registry does not know still yields an activation, with a bare Regular-policy
    // application for that pid.
    activation.application =
        app ? *app : RunningApplication{*pid, ActivationPolicy::Regular, {}, {}, {}, {}};
    notifyActivated(activation);
}

} // namespace kaleidra::platform::x11
