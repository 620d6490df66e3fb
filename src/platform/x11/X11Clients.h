#pragma once

#include "platform/WindowServer.h"
#include "platform/x11/X11Connection.h"

#include <QImage>
#include <QRect>
#include <optional>
#include <vector>

namespace kaleidra::platform::x11 {

/// What the backend knows of one managed client window, read in one pipelined batch.
struct ClientInfo {
    xcb_window_t window = kNoWindow;
    std::optional<std::int32_t> pid;
    QString title;
    QString wmClass;    ///< WM_CLASS class part, e.g. "XTerm"
    QString wmInstance; ///< WM_CLASS instance part, e.g. "xterm"
    std::vector<xcb_atom_t> types;
    std::vector<xcb_atom_t> states;
    std::optional<double> alpha;
    std::optional<std::uint32_t> desktop; ///< 0xFFFFFFFF: on every desktop
    bool viewable = false;
    QRect frame; ///< including the window manager's decorations, root coordinates

    bool hasState(xcb_atom_t state) const;
    bool hasType(xcb_atom_t type) const;
};

/// Reads the listed clients; windows that vanished meanwhile are left out, never an error.
std::vector<ClientInfo> readClients(const X11Connection& x,
                                    const std::vector<xcb_window_t>& windows);

/// The process of each listed window, found as readClients finds it, in the same order;
/// nullopt where the window is gone or names none. Two requests a window, one round trip.
std::vector<std::optional<std::int32_t>> readPids(const X11Connection& x,
                                                  const std::vector<xcb_window_t>& windows);

/// What a client window is for, by its window type and state (the core switches between
/// ordinary windows only).
WindowKind kindOf(const X11Connection& x, const ClientInfo& client);

/// Whether the client is an ordinary application window (normal or dialog, on the taskbar).
bool isRegularWindow(const X11Connection& x, const ClientInfo& client);

/// The largest image of _NET_WM_ICON no larger than maxSide (else the smallest, scaled
/// down); nullopt when missing or malformed. Reads at most maxBytes of the property.
std::optional<QImage> readNetWmIcon(const X11Connection& x, xcb_window_t window, int maxSide,
                                    std::uint32_t maxBytes = 4u << 20);

/// The icon that older X clients (Xt, Motif: xterm, xclock) give in WM_HINTS: the icon
/// pixmap, shaped by the icon mask when there is one. A bitmap (depth 1) is drawn black on
/// white. nullopt when there is none, it is gone, or it is of a size no icon has.
std::optional<QImage> readWmHintsIcon(const X11Connection& x, xcb_window_t window, int maxSide);

/// Decodes a _NET_WM_ICON value (width, height, then ARGB pixels, repeated).
std::optional<QImage> decodeNetWmIcon(const std::vector<std::uint32_t>& data, int maxSide);

} // namespace kaleidra::platform::x11
