/*
 * Carries out window control on X11 by reading window properties and sending EWMH client messages
 * to the root window over the shared connection. An application element is just a pid. A window,
 * or its close button, is the client window number plus the pid, so each call first checks with a
 * geometry request that the window still exists. Window lists are the stacking order reversed to
 * put the front first, then filtered by owning pid. Raising, un-minimising and bringing an
 * application forward all go through activate, and every request carries the time last given to
 * noteServerTime.
 */
#include "platform/x11/X11Accessibility.h"

#include "platform/x11/X11Clients.h"

#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kaleidra::platform::x11 {

namespace {

constexpr std::uint32_t kSourcePager = 2; // EWMH: the request comes from a pager-like tool
// ICCCM's IconicState, sent with WM_CHANGE_STATE to ask the window manager to minimise the window.
constexpr std::uint32_t kIconicState = 3;
} // namespace

X11Accessibility::X11Accessibility(const X11Connection& x, X11Applications& apps)
    : x_(x), apps_(apps) {}

bool X11Accessibility::exists(xcb_window_t window) const {
    // Any failed geometry reply is taken to mean that the window no longer exists.
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x_.get(), xcb_get_geometry(x_.get(), window), nullptr));
    return geometry != nullptr;
}

bool X11Accessibility::supports(Atom hint) const {
    auto supported = x_.readProperty(x_.root(), Atom::_NET_SUPPORTED, 16384);
    // A root without _NET_SUPPORTED supports nothing, so press falls back to the client's own
    // close protocol.
    if (!supported)
        return false;
    for (auto a : supported->values32())
        if (a == x_.atom(hint))
            return true;
    return false;
}

UIElement X11Accessibility::applicationElement(std::int32_t pid) {
    return {UIElement::Kind::Application, pid, 0};
}

std::vector<UIElement> X11Accessibility::windows(const UIElement& application) {
    // Only the owners are needed: a light read, as this runs on the way to every focus.
    std::vector<UIElement> list;
    auto stack = x_.clientsBottomToTop();
    if (!stack)
        return list;
    // Reversed so the front-most window comes first, which setFrontmost relies on. readPids is
    // indexed in parallel with the stack.
    std::reverse(stack->begin(), stack->end());
    const auto pids = readPids(x_, *stack);
    for (std::size_t i = 0; i < stack->size(); ++i)
        if (pids[i] == application.pid)
            list.push_back({UIElement::Kind::Window, application.pid, (*stack)[i]});
    return list;
}

std::optional<UIElement> X11Accessibility::window(std::int32_t pid, std::uint32_t number) {
    // The list entry's number is the client window itself; it must still be managed and
    // still belong to the same process (X reuses window numbers).
    auto stack = x_.clientsBottomToTop();
    if (!stack || std::find(stack->begin(), stack->end(), number) == stack->end())
        return std::nullopt;
    const auto pids = readPids(x_, {number});
    if (pids.empty() || pids.front() != pid)
        return std::nullopt;
    return UIElement{UIElement::Kind::Window, pid, number};
}

std::optional<QString> X11Accessibility::title(const UIElement& window) {
    const auto w = static_cast<xcb_window_t>(window.handle);
    // Both requests are issued before either result is read. decodeTitle then chooses between the
    // two results.
    auto netName = x_.requestProperty(w, Atom::_NET_WM_NAME, 16384);
    auto wmName = x_.requestProperty(w, Atom::WM_NAME, 16384);
    auto a = x_.property(netName);
    auto b = x_.property(wmName);
    // With neither property set, an existing window has an empty title, while a vanished one
    // yields nullopt, so callers can tell the two cases apart.
    if (!a && !b)
        return exists(w) ? std::optional(QString()) : std::nullopt;
    return x_.decodeTitle(a, b);
}

std::optional<bool> X11Accessibility::isMinimized(const UIElement& window) {
    const auto w = static_cast<xcb_window_t>(window.handle);
    if (!exists(w))
        return std::nullopt;
    auto state = x_.readProperty(w, Atom::_NET_WM_STATE, 128);
    // An existing window without _NET_WM_STATE counts as not minimised. Only _NET_WM_STATE_HIDDEN
    // among its atoms means minimised.
    if (!state)
        return false;
    for (auto a : state->values32())
        if (a == x_.atom(Atom::_NET_WM_STATE_HIDDEN))
            return true;
    return false;
}

std::optional<UIElement> X11Accessibility::closeButton(const UIElement& window) {
    const auto w = static_cast<xcb_window_t>(window.handle);
    if (!exists(w))
        return std::nullopt;
    // The button has no handle of its own. It reuses the window's number, and press tells it apart
    // by its kind.
    return UIElement{UIElement::Kind::CloseButton, window.pid, window.handle};
}

void X11Accessibility::setMinimized(const UIElement& window, bool minimized) {
    const auto w = static_cast<xcb_window_t>(window.handle);
    if (minimized)
        x_.sendRootMessage(w, Atom::WM_CHANGE_STATE, {kIconicState, 0, 0, 0, 0});
    else
        activate(w); // window managers map a minimised window when it is activated
}

void X11Accessibility::setMain(const UIElement&, bool) {
    // X11 has no "main window" of an application apart from the active one.
}

void X11Accessibility::setFrontmost(const UIElement& application, bool frontmost) {
    if (!frontmost)
        return;
    // Activates the application's front-most window. An application without windows is left as it
    // is.
    if (auto list = windows(application); !list.empty())
        activate(static_cast<xcb_window_t>(list.front().handle));
}

bool X11Accessibility::raise(const UIElement& window) {
    return activate(static_cast<xcb_window_t>(window.handle));
}

bool X11Accessibility::activate(xcb_window_t window) {
    if (!exists(window))
        return false;
    // A window on another desktop: go there first, or the window manager refuses.
    if (auto desktop = x_.readProperty(window, Atom::_NET_WM_DESKTOP, 4)) {
        auto values = desktop->values32();
        auto current = x_.readProperty(x_.root(), Atom::_NET_CURRENT_DESKTOP, 4);
        auto currentValues = current ? current->values32() : std::vector<std::uint32_t>{};
        // Under EWMH, a _NET_WM_DESKTOP of 0xFFFFFFFF means the window is on every desktop, so no
        // switch is made. If the current desktop cannot be read, the switch is also skipped.
        if (!values.empty() && values.front() != 0xFFFFFFFFu && !currentValues.empty() &&
            values.front() != currentValues.front())
            x_.sendRootMessage(x_.root(), Atom::_NET_CURRENT_DESKTOP,
                               {values.front(), serverTime_.load(), 0, 0, 0});
    }
    // Each of the two rounds polls up to 100 times with 1 ms sleeps, so a refused activation
    // blocks the caller for at least about 200 ms.
    for (int attempt = 0; attempt < 2; ++attempt) {
        x_.sendRootMessage(window, Atom::_NET_ACTIVE_WINDOW,
                           {kSourcePager, serverTime_.load(), kNoWindow, 0, 0});
        // The window manager usually answers within a millisecond or two.
        for (int wait = 0; wait < 100; ++wait) {
            if (x_.activeWindow() == window)
                return true;
            QThread::msleep(1);
        }
    }
    return false;
}

bool X11Accessibility::press(const UIElement& button) {
    if (button.kind != UIElement::Kind::CloseButton)
        return false;
    const auto w = static_cast<xcb_window_t>(button.handle);
    if (!exists(w))
        return false;
    if (supports(Atom::_NET_CLOSE_WINDOW)) {
        // Sent as soon as the window manager advertises _NET_CLOSE_WINDOW, and reported as done
        // without waiting for the window to close.
        x_.sendRootMessage(w, Atom::_NET_CLOSE_WINDOW, {serverTime_.load(), kSourcePager, 0, 0, 0});
        return true;
    }
    // No window manager to ask: the client's own close protocol.
    auto protocols = x_.readProperty(w, Atom::WM_PROTOCOLS, 256);
    if (!protocols)
        return false;
    // Only a client that lists WM_DELETE_WINDOW gets the message. Otherwise nothing is sent and
    // press answers false.
    for (auto a : protocols->values32()) {
        if (a != x_.atom(Atom::WM_DELETE_WINDOW))
            continue;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = x_.atom(Atom::WM_PROTOCOLS);
        event.data.data32[0] = x_.atom(Atom::WM_DELETE_WINDOW);
        event.data.data32[1] = serverTime_.load();
        // With an empty event mask, the event goes to the client that created the window. The
        // flush sends it right away, because nothing here waits for a reply that would flush it.
        xcb_send_event(x_.get(), 0, w, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(x_.get());
        return true;
    }
    return false;
}

} // namespace kaleidra::platform::x11
