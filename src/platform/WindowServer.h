#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kaleidra::platform {

/// A window's frame as the server reports it, top-left origin, in points. Each
/// component is missing when the server gave none or gave something that is not
/// a finite number.
struct WindowBounds {
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> width;
    std::optional<double> height;
};

/// What a window is for. Only ordinary windows are switched between; the others are the
/// desktop's furniture (panels, docks, notifications, the desktop itself) or kept out of the
/// way on purpose.
enum class WindowKind {
    Ordinary,     ///< an application's window, also a dialog or a full-screen one
    Panel,        ///< a floating tool window, menu or splash, or one kept above the others
    KeptBelow,    ///< kept below the others by its own choice
    Dock,         ///< a panel or dock of the desktop
    Notification, ///< a notification bubble
    Desktop,      ///< the desktop's background
};

/// One entry of the window list. Every field may be missing: backends turn a
/// value of the wrong type into a missing one at their edge, and the core decides
/// what an entry without it means.
struct WindowListEntry {
    std::optional<WindowKind> kind;       ///< what the window is for
    std::optional<std::int32_t> ownerPID; ///< process that owns the window
    std::optional<QString> ownerName;     ///< owning application's name
    std::optional<double> alpha;          ///< window opacity, 0 … 1
    std::optional<std::uint32_t> number;  ///< window number
    std::optional<QString> name;          ///< window title
    std::optional<WindowBounds> bounds;   ///< frame including decorations
    std::optional<bool> isMinimized;      ///< minimised (iconified, hidden in the Dock)
    /// Whether the window is on the desktop (workspace, space) the user is on; a window on
    /// every desktop is.
    std::optional<bool> isOnCurrentDesktop;
};

/// The window server: the list of windows and their pictures.
class WindowServer {
public:
    virtual ~WindowServer() = default;

    /// Copies the window list, every window on screen or not but no desktop elements,
    /// front-most window first; nullopt when the server gave no list.
    virtual std::optional<std::vector<WindowListEntry>> copyWindowList() = 0;

    /// Captures one window (without shadow or framing) as an image no larger than
    /// maxThumbnailPixelSize() allows, keeping its aspect ratio; nullopt on failure.
    virtual std::optional<QImage> captureWindow(std::uint32_t number, const QRectF& bounds) = 0;

    /// Whether a window's content changed since its last capture; nullopt when the server
    /// cannot tell.
    virtual std::optional<bool> contentChangedSinceCapture(std::uint32_t number) = 0;

    /// Whether a compositing manager puts the screen together, so that a window can be
    /// translucent over what lies behind it. Without one a window covers all it spans, and
    /// only a shaped window lets the desktop show around what it draws.
    virtual bool isCompositing() = 0;

    /// The screen as it shows now, within `area` (in device pixels, the desktop's
    /// coordinates): what a window opening there without a compositing manager puts behind
    /// its translucent parts. nullopt where the server cannot give it (under Wayland no
    /// program reads the screen this way, and a compositor blends windows anyway).
    virtual std::optional<QImage> captureScreen(const QRect& area) = 0;
};

} // namespace kaleidra::platform
