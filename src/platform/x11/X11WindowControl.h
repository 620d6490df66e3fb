#pragma once

#include "platform/WindowControl.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"

#include <atomic>
#include <xcb/xcb_ewmh.h>

namespace kaleidra::platform::x11 {

/// Windows steered through the window manager (EWMH): activated as a pager asks for it,
/// closed through _NET_CLOSE_WINDOW (or the client's own close protocol where no window
/// manager takes it), minimised through WM_CHANGE_STATE. Any thread.
class X11WindowControl final : public WindowControl {
public:
    X11WindowControl(const X11Connection& x, X11Applications& apps);
    ~X11WindowControl() override;
    X11WindowControl(const X11WindowControl&) = delete;
    X11WindowControl& operator=(const X11WindowControl&) = delete;

    bool activate(const WindowRef& window) override;
    bool activateApplication(std::int32_t pid) override;
    bool close(const WindowRef& window) override;
    bool setMinimized(const WindowRef& window, bool minimized) override;

    /// The server time of the latest input event, for activation requests.
    void noteServerTime(std::uint32_t time) { serverTime_ = time; }
    /// Asks the window manager to activate a window: its desktop first, then
    /// _NET_ACTIVE_WINDOW. False when the window is gone.
    bool activateWindow(xcb_window_t window);

private:
    /// Whether the window is still managed and still belongs to the reference's process (X
    /// reuses window numbers).
    bool isManaged(const WindowRef& window) const;
    bool exists(xcb_window_t window) const;
    bool supports(Atom hint) const;
    void requestActivation(xcb_window_t window);

    const X11Connection& x_;
    X11Applications& apps_;
    /// EWMH's atoms, for its requests (activate, close, change desktop) as the library forms
    /// them.
    xcb_ewmh_connection_t ewmh_{};
    std::atomic<std::uint32_t> serverTime_{0};
};

} // namespace kaleidra::platform::x11
