#include "platform/x11/X11WindowControl.h"

#include "platform/x11/X11Clients.h"

#include <algorithm>

namespace kaleidra::platform::x11 {

namespace {
constexpr std::uint32_t kIconicState = 3;
} // namespace

X11WindowControl::X11WindowControl(const X11Connection& x, X11Applications& apps)
    : x_(x), apps_(apps) {
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(x_.get(), &ewmh_);
    xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr);
}

X11WindowControl::~X11WindowControl() { xcb_ewmh_connection_wipe(&ewmh_); }

bool X11WindowControl::exists(xcb_window_t window) const {
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x_.get(), xcb_get_geometry(x_.get(), window), nullptr));
    return geometry != nullptr;
}

bool X11WindowControl::supports(Atom hint) const {
    auto supported = x_.readProperty(x_.root(), Atom::_NET_SUPPORTED, 16384);
    if (!supported)
        return false;
    const auto values = supported->values32();
    return std::find(values.begin(), values.end(), x_.atom(hint)) != values.end();
}

bool X11WindowControl::isManaged(const WindowRef& window) const {
    auto stack = x_.clientsBottomToTop();
    if (!stack || std::find(stack->begin(), stack->end(), window.number) == stack->end())
        return false;
    const auto pids = readPids(x_, {window.number});
    return !pids.empty() && pids.front() == window.pid;
}

bool X11WindowControl::activate(const WindowRef& window) {
    // Window managers map a minimised window when it is activated.
    return isManaged(window) && activateWindow(window.number);
}

bool X11WindowControl::activateApplication(std::int32_t pid) {
    auto clients = apps_.clientsFrontToBack();
    if (!clients)
        return false;
    for (const auto& c : *clients)
        if (c.pid == pid && isRegularWindow(x_, c))
            return activateWindow(c.window);
    return false;
}

bool X11WindowControl::activateWindow(xcb_window_t window) {
    if (!exists(window))
        return false;
    // A window on another desktop: go there first, or the window manager refuses.
    if (auto desktop = x_.readProperty(window, Atom::_NET_WM_DESKTOP, 4)) {
        auto values = desktop->values32();
        auto current = x_.readProperty(x_.root(), Atom::_NET_CURRENT_DESKTOP, 4);
        auto currentValues = current ? current->values32() : std::vector<std::uint32_t>{};
        if (!values.empty() && values.front() != 0xFFFFFFFFu && !currentValues.empty() &&
            values.front() != currentValues.front())
            xcb_ewmh_request_change_current_desktop(&ewmh_, 0, values.front(), serverTime_.load());
    }
    // Asked once: the window manager answers in its time (it may wait for a key to be let
    // go), and a second request it answers later could bring the window back over one the
    // user has gone to since.
    requestActivation(window);
    return true;
}

void X11WindowControl::requestActivation(xcb_window_t window) {
    // As a pager asks: the window manager does not hold a stale time against it.
    xcb_ewmh_request_change_active_window(&ewmh_, 0, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          serverTime_.load(), XCB_NONE);
    xcb_flush(x_.get());
}

bool X11WindowControl::setMinimized(const WindowRef& window, bool minimized) {
    if (!isManaged(window))
        return false;
    if (!minimized)
        return activateWindow(window.number);
    x_.sendRootMessage(window.number, Atom::WM_CHANGE_STATE, {kIconicState, 0, 0, 0, 0});
    return true;
}

bool X11WindowControl::close(const WindowRef& window) {
    if (!isManaged(window))
        return false;
    const xcb_window_t w = window.number;
    if (supports(Atom::_NET_CLOSE_WINDOW)) {
        xcb_ewmh_request_close_window(&ewmh_, 0, w, serverTime_.load(),
                                      XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
        xcb_flush(x_.get());
        return true;
    }
    // No window manager to ask: the client's own close protocol.
    auto protocols = x_.readProperty(w, Atom::WM_PROTOCOLS, 256);
    if (!protocols)
        return false;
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
        xcb_send_event(x_.get(), 0, w, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(x_.get());
        return true;
    }
    return false;
}

} // namespace kaleidra::platform::x11
