#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace kaleidra::platform::x11 {

// XCB's "none" values are enumerators; these are the same zero as plain integers.
inline constexpr xcb_window_t kNoWindow = 0;
inline constexpr xcb_atom_t kNoAtom = 0;
inline constexpr std::uint32_t kNone = 0;

/// Owns an XCB reply (or event), which XCB allocates with malloc.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

/// The atoms the backend speaks, interned once.
enum class Atom {
    UTF8_STRING,
    COMPOUND_TEXT,
    WM_NAME,
    WM_CLASS,
    WM_STATE,
    WM_PROTOCOLS,
    WM_DELETE_WINDOW,
    WM_CHANGE_STATE,
    _NET_SUPPORTED,
    _NET_SUPPORTING_WM_CHECK,
    _NET_CLIENT_LIST,
    _NET_CLIENT_LIST_STACKING,
    _NET_ACTIVE_WINDOW,
    _NET_CURRENT_DESKTOP,
    _NET_CLOSE_WINDOW,
    _NET_WM_NAME,
    _NET_WM_PID,
    _NET_WM_DESKTOP,
    _NET_WM_ICON,
    _NET_WM_WINDOW_OPACITY,
    _NET_FRAME_EXTENTS,
    _NET_WM_WINDOW_TYPE,
    _NET_WM_WINDOW_TYPE_NORMAL,
    _NET_WM_WINDOW_TYPE_DIALOG,
    _NET_WM_WINDOW_TYPE_DOCK,
    _NET_WM_WINDOW_TYPE_DESKTOP,
    _NET_WM_WINDOW_TYPE_NOTIFICATION,
    _NET_WM_WINDOW_TYPE_UTILITY,
    _NET_WM_WINDOW_TYPE_TOOLBAR,
    _NET_WM_WINDOW_TYPE_MENU,
    _NET_WM_WINDOW_TYPE_SPLASH,
    _NET_WM_STATE,
    _NET_WM_STATE_HIDDEN,
    _NET_WM_STATE_ABOVE,
    _NET_WM_STATE_BELOW,
    _NET_WM_STATE_FULLSCREEN,
    _NET_WM_STATE_SKIP_TASKBAR,
    _NET_WM_STATE_STICKY,
    _OB_CONFIG_FILE, ///< the configuration file openbox read
    _OB_CONTROL,     ///< asks openbox to reconfigure, restart or exit
    Count
};

/// One property as read: its type and its raw items (8, 16 or 32 bits each).
struct Property {
    xcb_atom_t type = kNoAtom;
    std::uint8_t format = 0;
    QByteArray data;

    std::vector<std::uint32_t> values32() const;
};

/// The X connection the backend shares with Qt, with its atoms and a few checked helpers.
/// XCB is thread-safe: every method may be called from any thread.
class X11Connection {
public:
    /// Qt's own connection; nullopt-like (isValid() false) when Qt does not run on xcb.
    X11Connection();
    explicit X11Connection(xcb_connection_t* connection, void* xlibDisplay = nullptr);

    bool isValid() const { return connection_ != nullptr; }
    xcb_connection_t* get() const { return connection_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t atom(Atom a) const { return atoms_[static_cast<std::size_t>(a)]; }

    /// Starts a property read of at most maxBytes; pair with property().
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, Atom name,
                                              std::uint32_t maxBytes = 65536) const;
    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t name,
                                              std::uint32_t maxBytes = 65536) const;
    /// The property's value; nullopt when the window is gone or the property missing.
    std::optional<Property> property(xcb_get_property_cookie_t cookie) const;
    /// Both in one round trip.
    std::optional<Property> readProperty(xcb_window_t window, Atom name,
                                         std::uint32_t maxBytes = 65536) const;

    /// A window's title: _NET_WM_NAME (UTF-8) when it has one, else WM_NAME decoded by its
    /// type (STRING is Latin-1; UTF8_STRING; COMPOUND_TEXT through libX11). Invalid bytes
    /// become replacement characters, never passed on.
    QString decodeTitle(const std::optional<Property>& netName,
                        const std::optional<Property>& wmName) const;

    /// The managed client windows, bottom to top; nullopt without a window manager.
    std::optional<std::vector<xcb_window_t>> clientsBottomToTop() const;
    /// The running window manager's name (_NET_SUPPORTING_WM_CHECK's window's _NET_WM_NAME);
    /// empty when there is none or it does not say.
    QString windowManagerName() const;
    /// The window the window manager calls active; kNoWindow when none.
    xcb_window_t activeWindow() const;
    /// The top-level window (the child of root) that holds a client: its frame.
    std::optional<xcb_window_t> frameOf(xcb_window_t client) const;
    /// Sends an EWMH client message to the root window.
    void sendRootMessage(xcb_window_t window, Atom type, std::array<std::uint32_t, 5> data) const;

private:
    xcb_connection_t* connection_ = nullptr;
    void* display_ = nullptr; // Qt's Xlib Display, when it has one: text conversions only
    xcb_window_t root_ = kNoWindow;
    std::array<xcb_atom_t, static_cast<std::size_t>(Atom::Count)> atoms_{};
};

} // namespace kaleidra::platform::x11
