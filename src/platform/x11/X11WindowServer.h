#pragma once

#include "platform/WindowServer.h"
#include "platform/x11/X11Applications.h"
#include "platform/x11/X11Connection.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <xcb/render.h>

namespace kaleidra::platform::x11 {

/// The window list from the window manager's EWMH properties, and window pictures through
/// Composite (the frame's own pixmap), XRender (scaled down on the server, cropped to the
/// client) and Damage (which windows changed since their picture was taken).
class X11WindowServer final : public WindowServer {
public:
    X11WindowServer(const X11Connection& x, X11Applications& apps, double devicePixelRatio);
    ~X11WindowServer() override;

    std::optional<std::vector<WindowListEntry>> copyWindowList() override;
    std::optional<QImage> captureWindow(std::uint32_t number, const QRectF& bounds) override;
    /// Read through shared memory when the server allows it (one copy, no socket transfer).
    /// True while a client owns the screen's _NET_WM_CM_S0 selection.
    bool isCompositing() override;
    std::optional<bool> contentChangedSinceCapture(std::uint32_t number) override;
    /// The root window's pixels, through shared memory where the server allows it.
    std::optional<QImage> captureScreen(const QRect& area) override;

    /// Whether pictures are read through shared memory (a local server), for tests.
    bool readsThroughSharedMemory();

    /// Called with every X event the application receives, on the main thread.
    void handleEvent(const xcb_generic_event_t* event);

private:
    /// What a window's capture needs: where the client sits in its frame's pixmap.
    struct Source {
        xcb_pixmap_t pixmap = kNone;
        xcb_visualid_t visual = 0;
        std::uint8_t depth = 0;
        int clientX = 0, clientY = 0, clientWidth = 0, clientHeight = 0;
    };
    struct Kept {
        xcb_window_t frame = kNoWindow; ///< the window manager's frame around the client
        QImage last;                    ///< the last picture taken while the window was mapped
        std::uint32_t damage = kNone;
    };

    bool setUp();
    std::optional<xcb_render_pictformat_t> formatFor(xcb_visualid_t visual, std::uint8_t depth);
    void forget(std::uint32_t number, Kept& kept);
    void forgetVanished(const std::vector<xcb_window_t>& present);
    std::optional<QImage> capture(std::uint32_t number, Kept& kept);
    std::optional<QImage> render(const Source& source);
    /// Reads an ARGB32 pixmap: through shared memory when the server offers it.
    /// Reads a 32-bit pixmap; an opaque one (`opaque`) comes back as 24-bit RGB, a quarter
    /// smaller to keep.
    std::optional<QImage> read(xcb_pixmap_t pixmap, std::uint16_t width, std::uint16_t height,
                               bool opaque);
    bool attachSharedMemory(std::size_t bytes);
    void detachSharedMemory();

    const X11Connection& x_;
    X11Applications& apps_;
    const double devicePixelRatio_;

    std::mutex mutex_; // guards everything below
    bool setUpDone_ = false;
    bool canCapture_ = false;
    std::uint8_t damageEventBase_ = 0;
    xcb_render_pictformat_t argb32_ = 0;
    std::map<std::pair<xcb_visualid_t, std::uint8_t>, xcb_render_pictformat_t> formats_;
    std::map<std::uint32_t, Kept> kept_;
    bool canShare_ = false;
    std::uint32_t shmSegment_ = 0;
    void* shmAddress_ = nullptr;
    std::size_t shmBytes_ = 0;
    std::set<std::uint32_t> changed_;
};

} // namespace kaleidra::platform::x11
