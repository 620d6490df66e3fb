#pragma once

#include "platform/Accessibility.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"

#include <atomic>

namespace kaleidra::platform::x11 {

/// Steering other applications' windows through the window manager (EWMH). X11 has no
/// permission gate: the trust checks answer true.
class X11Accessibility final : public Accessibility {
public:
    X11Accessibility(const X11Connection& x, X11Applications& apps);

    bool isProcessTrusted() override { return true; }
    bool isProcessTrustedWithPrompt() override { return true; }
    UIElement applicationElement(std::int32_t pid) override;
    std::vector<UIElement> windows(const UIElement& application) override;
    bool addressesWindowsByNumber() override { return true; }
    std::optional<UIElement> window(std::int32_t pid, std::uint32_t number) override;
    std::optional<QString> title(const UIElement& window) override;
    std::optional<bool> isMinimized(const UIElement& window) override;
    std::optional<UIElement> closeButton(const UIElement& window) override;
    void setMinimized(const UIElement& window, bool minimized) override;
    void setMain(const UIElement& window, bool main) override;
    void setFrontmost(const UIElement& application, bool frontmost) override;
    bool raise(const UIElement& window) override;
    bool press(const UIElement& button) override;

    /// The server time of the latest input event, for activation requests.
    void noteServerTime(std::uint32_t time) { serverTime_ = time; }
    /// Activates a window: its desktop first, then _NET_ACTIVE_WINDOW as a pager would,
    /// checked and asked again once. True when the window manager made it active.
    bool activate(xcb_window_t window);

private:
    bool exists(xcb_window_t window) const;
    bool supports(Atom hint) const;

    const X11Connection& x_;
    X11Applications& apps_;
    std::atomic<std::uint32_t> serverTime_{0};
};

} // namespace kaleidra::platform::x11
