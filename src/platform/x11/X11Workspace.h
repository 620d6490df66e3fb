#pragma once

#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"
#include "platform/xdg/XdgWorkspace.h"

namespace kaleidra::platform::x11 {

/// Running applications and activation on X11: applications are the processes that own
/// managed windows; "activated" is the window manager's _NET_ACTIVE_WINDOW moving to
/// another window, and the notice names it.
class X11Workspace final : public xdg::XdgWorkspace {
public:
    X11Workspace(const X11Connection& x, X11Applications& apps);

    std::vector<RunningApplication> runningApplications() override;
    std::optional<RunningApplication> runningApplication(std::int32_t pid) override;
    std::optional<RunningApplication> frontmostApplication() override;

    /// Called with every X event on the main thread.
    void handleEvent(const xcb_generic_event_t* event);

private:
    std::optional<std::int32_t> pidOfWindow(xcb_window_t window);

    const X11Connection& x_;
    X11Applications& apps_;
    xcb_window_t activeWindow_ = kNoWindow;
};

} // namespace kaleidra::platform::x11
