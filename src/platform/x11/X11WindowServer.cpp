/*
 * Gives the window list from the window manager's EWMH client data, and takes window and screen
 * pictures on X11. copyWindowList builds the entries and drops cached state for windows that left
 * the list. captureWindow runs setUp once to probe Composite, Render, Damage and MIT-SHM, then
 * finds the client's frame and names the frame's off-screen pixmap. render scales and crops that
 * pixmap on the server into a 32-bit canvas, which read fetches through shared memory or the
 * socket. Per-window state in kept_ and the changed_ set filled by handleEvent are shared under
 * mutex_.
 */
#include "platform/x11/X11WindowServer.h"

#include "platform/ThumbnailSize.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/res.h>
#include <xcb/shm.h>

namespace kaleidra::platform::x11 {

namespace {

// Waits for the server's verdict on a checked request, which flushes and blocks for a round trip,
// and frees any error; true only when no error came back.
bool checked(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(c, cookie);
    std::free(error);
    return error == nullptr;
}

// Converts to Render's 16.16 fixed point: 1.0 becomes 65536 and 0.5 becomes 32768; the cast
// truncates any fraction below 1/65536.
xcb_render_fixed_t fixed(double v) { return static_cast<xcb_render_fixed_t>(v * 65536.0); }
} // namespace

X11WindowServer::X11WindowServer(const X11Connection& x, X11Applications& apps,
                                 double devicePixelRatio)
    : x_(x), apps_(apps), devicePixelRatio_(devicePixelRatio) {}

// Under the lock, destroys each window's Damage object and the shared-memory segment, then flushes
// so those requests are sent.
X11WindowServer::~X11WindowServer() {
    std::lock_guard lock(mutex_);
    for (auto& [number, kept] : kept_)
        forget(number, kept);
    detachSharedMemory();
    xcb_flush(x_.get());
}

// ---- the list ---------------------------------------------------------------------------

std::optional<std::vector<WindowListEntry>> X11WindowServer::copyWindowList() {
    // The front-to-back order carries straight into the returned list.
    auto clients = apps_.clientsFrontToBack();
    if (!clients)
        return std::nullopt; // no window manager: no list

    // Stays empty when the root has no readable _NET_CURRENT_DESKTOP; every window then counts as
    // on the current desktop.
    std::optional<std::uint32_t> currentDesktop;
    if (auto p = x_.readProperty(x_.root(), Atom::_NET_CURRENT_DESKTOP, 4))
        if (auto v = p->values32(); !v.empty())
            currentDesktop = v.front();

    std::vector<WindowListEntry> list;
    std::vector<xcb_window_t> present;
    list.reserve(clients->size());
    for (const ClientInfo& c : *clients) {
        // Collected so forgetVanished can drop cached state for windows no longer listed.
        present.push_back(c.window);
        const bool hidden = c.hasState(x_.atom(Atom::_NET_WM_STATE_HIDDEN));
        // A window counts as here in several cases: either desktop number is unknown, the window's
        // desktop is 0xFFFFFFFF (EWMH's all-desktops value), the numbers match, or the window is
        // sticky. For example, a window on desktop 2 while desktop 0 is shown counts only if it is
        // sticky.
        const bool here = !c.desktop || !currentDesktop || *c.desktop == 0xFFFFFFFFu ||
                          *c.desktop == *currentDesktop ||
                          c.hasState(x_.atom(Atom::_NET_WM_STATE_STICKY));
        WindowListEntry e;
        e.kind = kindOf(x_, c);
        e.ownerPID = c.pid;
        // ownerName is set only when a non-empty name is found, so the entry's default stands
        // otherwise.
        if (QString owner = apps_.ownerName(c.pid, c.wmClass, c.wmInstance); !owner.isEmpty())
            e.ownerName = owner;
        e.alpha = c.alpha;
        e.number = c.window;
        e.name = c.title;
        // Bounds come from the client's frame rectangle.
        e.bounds = WindowBounds{double(c.frame.x()), double(c.frame.y()), double(c.frame.width()),
                                double(c.frame.height())};
        e.isMinimized = hidden;
        e.isOnCurrentDesktop = here;
        list.push_back(std::move(e));
    }
    // Runs on every successful listing, so a window absent from this list loses its Damage object,
    // last picture and changed flag.
    forgetVanished(present);
    return list;
}

// ---- capture ----------------------------------------------------------------------------

bool X11WindowServer::setUp() {
    // Probing runs once; later calls return the first result, a failure included.
    if (setUpDone_)
        return canCapture_;
    setUpDone_ = true;
    xcb_connection_t* c = x_.get();
    // A null reply means the server lacks that extension.
    Reply<xcb_composite_query_version_reply_t> composite(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    Reply<xcb_render_query_version_reply_t> render(
        xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
    Reply<xcb_damage_query_version_reply_t> damage(
        xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
    // Composite and Render are required. Damage is optional: without it damageEventBase_ stays
    // zero and change tracking is off.
    if (!composite || !render)
        return false;
    if (damage)
        damageEventBase_ = xcb_get_extension_data(c, &xcb_damage_id)->first_event;
    Reply<xcb_shm_query_version_reply_t> shm(
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    // MIT-SHM being present only allows trying shared memory; read and captureScreen still turn it
    // off when a read through it fails.
    canShare_ = shm != nullptr;

    // Every top-level window keeps its content off screen; the server still draws the
    // screen itself, so nothing changes for the user without a compositing manager.
    xcb_composite_redirect_subwindows(c, x_.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);

    Reply<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
    if (!formats)
        return false;
    // Looks for the direct 32-bit format with alpha in the top byte and red, green, blue below it,
    // the 0xAARRGGBB pixel layout of QImage's 32-bit formats. If several formats match, the last
    // one wins.
    for (auto f = xcb_render_query_pict_formats_formats_iterator(formats.get()); f.rem;
         xcb_render_pictforminfo_next(&f)) {
        const auto& d = f.data->direct;
        if (f.data->type == XCB_RENDER_PICT_TYPE_DIRECT && f.data->depth == 32 &&
            d.alpha_mask == 0xff && d.alpha_shift == 24 && d.red_shift == 16 &&
            d.green_shift == 8 && d.blue_shift == 0)
            argb32_ = f.data->id;
    }
    // Records the Render format of every visual at every depth on every screen, keyed by (visual,
    // depth), so render can wrap a frame's pixmap in a matching picture.
    for (auto s = xcb_render_query_pict_formats_screens_iterator(formats.get()); s.rem;
         xcb_render_pictscreen_next(&s))
        for (auto d = xcb_render_pictscreen_depths_iterator(s.data); d.rem;
             xcb_render_pictdepth_next(&d))
            for (auto v = xcb_render_pictdepth_visuals_iterator(d.data); v.rem;
                 xcb_render_pictvisual_next(&v))
                formats_[{v.data->visual, d.data->depth}] = v.data->format;
    // The ARGB32 format is needed for the destination canvas; without it every capture is refused.
    canCapture_ = argb32_ != 0;
    return canCapture_;
}

std::optional<xcb_render_pictformat_t> X11WindowServer::formatFor(xcb_visualid_t visual,
                                                                  std::uint8_t depth) {
    // Empty when the server did not list the frame's visual and depth, which makes render give up.
    if (auto it = formats_.find({visual, depth}); it != formats_.end())
        return it->second;
    return std::nullopt;
}

// Destroys the Damage object if there is one and resets frame, last picture and damage to their
// defaults; the entry itself stays in kept_ for the caller to erase.
void X11WindowServer::forget(std::uint32_t, Kept& kept) {
    if (kept.damage != kNone)
        xcb_damage_destroy(x_.get(), kept.damage);
    kept = {};
}

void X11WindowServer::forgetVanished(const std::vector<xcb_window_t>& present) {
    std::lock_guard lock(mutex_);
    const std::set<xcb_window_t> alive(present.begin(), present.end());
    // Erasing through the iterator that erase returns keeps the loop valid while entries are
    // removed.
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (alive.count(it->first)) {
            ++it;
            continue;
        }
        forget(it->first, it->second);
        changed_.erase(it->first);
        it = kept_.erase(it);
    }
    // Flushes so the Damage destroy requests are sent now rather than with the next request.
    xcb_flush(x_.get());
}

std::optional<QImage> X11WindowServer::captureWindow(std::uint32_t number, const QRectF&) {
    std::lock_guard lock(mutex_);
    // Set-up runs under the lock, so concurrent first captures probe the extensions only once.
    if (!setUp())
        return std::nullopt;
    // operator[] creates an empty entry for a window seen for the first time. From then on
    // contentChangedSinceCapture answers for it.
    Kept& kept = kept_[number];
    // The frame is looked up once: window managers keep a client in one frame for life,
    // and a frame that is gone makes the reads below fail, which looks it up again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second pass always looks the frame up again; it only happens after capture cleared
        // kept.frame.
        if (kept.frame == kNoWindow || attempt > 0) {
            const auto frame = x_.frameOf(number);
            if (!frame)
                return std::nullopt;
            kept.frame = *frame;
        }
        // Returns unless capture cleared the frame. A picture, the last picture or an empty result
        // for a gone client all end here; only a stale frame loops for one retry.
        if (auto image = capture(number, kept); image || kept.frame != kNoWindow)
            return image;
    }
    return std::nullopt;
}

std::optional<QImage> X11WindowServer::capture(std::uint32_t number, Kept& kept) {
    xcb_connection_t* c = x_.get();
    const xcb_window_t frame = kept.frame;
    // One round trip for everything the picture needs, the pixmap's name included (naming
    // an unmapped frame fails harmlessly).
    Source source;
    // The id is reserved on the client side, so the naming request can be sent along with the
    // queries before any reply is awaited.
    source.pixmap = xcb_generate_id(c);
    auto attributesCookie = xcb_get_window_attributes(c, frame);
    auto clientAttributesCookie = xcb_get_window_attributes(c, number);
    auto frameGeometryCookie = xcb_get_geometry(c, frame);
    auto clientGeometryCookie = xcb_get_geometry(c, number);
    // The client's origin in frame coordinates, i.e. where the client sits inside the frame's
    // pixmap, e.g. (4, 28) below a title bar.
    auto offsetCookie = xcb_translate_coordinates(c, number, frame, 0, 0);
    auto nameCookie = xcb_composite_name_window_pixmap_checked(c, frame, source.pixmap);
    std::optional<xcb_void_cookie_t> damageCookie;
    // A Damage object is made once per window, on the client window. NON_EMPTY reports only when
    // the damaged region turns non-empty, so one notify arrives until the region is subtracted
    // again.
    if (damageEventBase_ && kept.damage == kNone) {
        kept.damage = xcb_generate_id(c);
        damageCookie =
            xcb_damage_create_checked(c, kept.damage, number, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    }
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
    Reply<xcb_get_window_attributes_reply_t> clientAttributes(
        xcb_get_window_attributes_reply(c, clientAttributesCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> frameGeometry(
        xcb_get_geometry_reply(c, frameGeometryCookie, nullptr));
    Reply<xcb_get_geometry_reply_t> clientGeometry(
        xcb_get_geometry_reply(c, clientGeometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> offset(
        xcb_translate_coordinates_reply(c, offsetCookie, nullptr));
    const bool named = checked(c, nameCookie);
    // A failed create leaves kNone, so the next capture tries again.
    if (damageCookie && !checked(c, *damageCookie))
        kept.damage = kNone;
    // Frees the named pixmap on every return path; an id that was never named is not freed.
    auto release = [&] {
        if (named)
            xcb_free_pixmap(c, source.pixmap);
        xcb_flush(c);
    };

    // A failing client read means the window itself is gone. The frame stays set, so captureWindow
    // returns without a retry.
    if (!clientAttributes || !clientGeometry) {
        release();
        return std::nullopt; // the window is gone
    }
    // Any failure on the frame side clears kept.frame, the one case captureWindow retries with a
    // fresh lookup.
    if (!attributes || !frameGeometry || !offset) {
        kept.frame = kNoWindow; // the frame is gone: look it up again
        release();
        return std::nullopt;
    }
    if (!named || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        clientAttributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        // Minimised or on another desktop: the frame's pixmap no longer holds the client
        // (window managers unmap the client first), so the last picture taken stands.
        release();
        // Empty until the window has been captured at least once while mapped.
        if (kept.last.isNull())
            return std::nullopt;
        return kept.last;
    }

    // The damage is cleared before the pixmap is read, so drawing that lands during the read
    // raises a new notify and marks the window changed again.
    if (kept.damage != kNone)
        xcb_damage_subtract(c, kept.damage, kNone, kNone);
    // Clearing the flag here makes contentChangedSinceCapture answer relative to this capture.
    changed_.erase(number);

    // Visual and depth come from the frame, whose pixmap is read; the size comes from the client,
    // the part that is kept.
    source.visual = attributes->visual;
    source.depth = frameGeometry->depth;
    source.clientX = offset->dst_x;
    source.clientY = offset->dst_y;
    source.clientWidth = clientGeometry->width;
    source.clientHeight = clientGeometry->height;
    auto image = render(source);
    release();
    // Only a successful render replaces the picture shown while the window is unmapped.
    if (image)
        kept.last = *image;
    return image;
}

std::optional<QImage> X11WindowServer::render(const Source& kept) {
    xcb_connection_t* c = x_.get();
    // The output size comes from the client size and the device pixel ratio; an empty size or an
    // unknown pixmap format gives no picture.
    const QSize target =
        thumbnailPixelSize(QSizeF(kept.clientWidth, kept.clientHeight), devicePixelRatio_);
    const auto format = formatFor(kept.visual, kept.depth);
    if (target.isEmpty() || !format)
        return std::nullopt;
    const auto width = static_cast<std::uint16_t>(target.width());
    const auto height = static_cast<std::uint16_t>(target.height());

    const xcb_render_picture_t source = xcb_generate_id(c);
    const xcb_render_picture_t destination = xcb_generate_id(c);
    const xcb_pixmap_t canvas = xcb_generate_id(c);
    xcb_render_create_picture(c, source, kept.pixmap, *format, 0, nullptr);
    // The canvas is a 32-bit pixmap on the root window's screen, matching the argb32_ picture
    // created on it next.
    xcb_create_pixmap(c, 32, canvas, x_.root(), width, height);
    xcb_render_create_picture(c, destination, canvas, argb32_, 0, nullptr);

    // Scale on the server, cropping the frame to the client area on the way.
    const double sx = double(kept.clientWidth) / width;
    const double sy = double(kept.clientHeight) / height;
    const xcb_render_transform_t transform{
        fixed(sx), 0, fixed(kept.clientX), 0, fixed(sy), fixed(kept.clientY), 0, 0, fixed(1)};
    xcb_render_set_picture_transform(c, source, transform);
    // The filter name is passed with its length, without the terminating null.
    static constexpr char kFilter[] = "good";
    xcb_render_set_picture_filter(c, source, sizeof(kFilter) - 1, kFilter, 0, nullptr);
    // PictOpSrc replaces the canvas pixels instead of blending, so the fresh canvas needs no
    // clearing; no mask is used.
    xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, source, kNone, destination, 0, 0, 0, 0, 0, 0,
                         width, height);

    // A 24-bit frame has no meaningful alpha byte, so it is read as opaque. The canvas is freed
    // only after read has copied its pixels.
    auto image = read(canvas, width, height, kept.depth == 24);
    xcb_render_free_picture(c, source);
    xcb_render_free_picture(c, destination);
    xcb_free_pixmap(c, canvas);
    xcb_flush(c);
    return image;
}

bool X11WindowServer::attachSharedMemory(std::size_t bytes) {
    // An existing segment at least as large is reused; a larger request replaces it.
    if (shmAddress_ && shmBytes_ >= bytes)
        return true;
    detachSharedMemory();
    // A private segment, readable and writable only by this user; the server writes the image into
    // it.
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = ::shmat(id, nullptr, 0);
    xcb_connection_t* c = x_.get();
    const std::uint32_t segment = xcb_generate_id(c);
    // shmat signals failure with (void*)-1, not null. The server attaches the segment writable
    // (read_only 0), checked with a round trip.
    const bool attached =
        address != reinterpret_cast<void*>(-1) &&
        checked(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0));
    ::shmctl(id, IPC_RMID, nullptr); // freed once both sides let go
    if (!attached) {
        // Undoes the local mapping when only the server attach failed.
        if (address != reinterpret_cast<void*>(-1))
            ::shmdt(address);
        return false;
    }
    // The members change only after both sides have attached, so a non-null shmAddress_ means a
    // usable segment.
    shmSegment_ = segment;
    shmAddress_ = address;
    shmBytes_ = bytes;
    return true;
}

void X11WindowServer::detachSharedMemory() {
    // Does nothing when nothing is attached; the server is told to detach before the local
    // unmapping.
    if (!shmAddress_)
        return;
    xcb_shm_detach(x_.get(), shmSegment_);
    ::shmdt(shmAddress_);
    shmAddress_ = nullptr;
    shmBytes_ = 0;
}

std::optional<QImage> X11WindowServer::read(xcb_pixmap_t pixmap, std::uint16_t width,
                                            std::uint16_t height, bool opaque) {
    xcb_connection_t* c = x_.get();
    // Four bytes per pixel: 200 x 150 needs 120000 bytes.
    const std::size_t bytes = std::size_t(width) * height * 4;
    // Pictures stay cached for every listed window: an opaque one drops its alpha byte.
    auto keep = [&](const std::uint8_t* data) {
        // The view borrows the buffer, which the next shared read overwrites or the reply frees;
        // converting or copying gives the image its own pixels. RGB888 stores 3 bytes per pixel
        // instead of 4.
        const QImage view(data, width, height, int(width) * 4,
                          opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        return opaque ? view.convertToFormat(QImage::Format_RGB888) : view.copy();
    };
    if (canShare_ && attachSharedMemory(bytes)) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_shm_get_image_reply_t> reply(
            xcb_shm_get_image_reply(c,
                                    xcb_shm_get_image(c, pixmap, 0, 0, width, height, ~0u,
                                                      XCB_IMAGE_FORMAT_Z_PIXMAP, shmSegment_, 0),
                                    &error));
        std::free(error);
        // The reply must report depth 32 and enough bytes for the whole image; anything else turns
        // sharing off.
        if (reply && reply->depth == 32 && reply->size >= bytes)
            return keep(static_cast<const std::uint8_t*>(shmAddress_));
        canShare_ = false; // e.g. a remote server: fall back for good
        detachSharedMemory();
    }
    xcb_generic_error_t* error = nullptr;
    // Socket fallback: the whole image travels in the reply, with all planes requested by the ~0
    // mask.
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, width, height, ~0u), &error));
    std::free(error);
    // A depth other than 32 or data shorter than width x height x 4 yields no picture.
    if (!image || image->depth != 32 || xcb_get_image_data_length(image.get()) < int(bytes))
        return std::nullopt;
    return keep(xcb_get_image_data(image.get()));
}

std::optional<QImage> X11WindowServer::captureScreen(const QRect& area) {
    // Rejects areas whose size or edges do not fit the protocol's 16-bit width and height and
    // signed 16-bit coordinates; e.g. x = 32000 with width 1000 ends at 32999 and is refused.
    if (area.isEmpty() || area.width() > 16384 || area.height() > 16384 || area.x() < -32768 ||
        area.y() < -32768 || area.right() > 32767 || area.bottom() > 32767)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    xcb_connection_t* c = x_.get();
    const auto w = static_cast<std::uint16_t>(area.width());
    const auto h = static_cast<std::uint16_t>(area.height());
    const auto x = static_cast<std::int16_t>(area.x());
    const auto y = static_cast<std::int16_t>(area.y());
    const std::size_t bytes = std::size_t(w) * h * 4;
    // 24- and 32-bit screens both hold a pixel in 32 bits; anything else is not read.
    auto picture = [&](const std::uint8_t* data, std::uint8_t depth) -> std::optional<QImage> {
        if (depth != 24 && depth != 32)
            return std::nullopt;
        // RGB32 ignores the top byte, so a 32-bit screen's alpha is dropped; copy detaches the
        // image from the reply or the shared buffer.
        return QImage(data, w, h, int(w) * 4, QImage::Format_RGB32).copy();
    };
    if (canShare_ && attachSharedMemory(bytes)) {
        xcb_generic_error_t* error = nullptr;
        Reply<xcb_shm_get_image_reply_t> reply(
            xcb_shm_get_image_reply(c,
                                    xcb_shm_get_image(c, x_.root(), x, y, w, h, ~0u,
                                                      XCB_IMAGE_FORMAT_Z_PIXMAP, shmSegment_, 0),
                                    &error));
        // An X error concerns this request (an area off the screen, say) rather than sharing, so
        // sharing stays on. Only a short or missing reply without an error turns it off.
        const bool failed = error != nullptr;
        std::free(error);
        if (reply && reply->size >= bytes)
            return picture(static_cast<const std::uint8_t*>(shmAddress_), reply->depth);
        if (!failed) { // e.g. a remote server: fall back for good
            canShare_ = false;
            detachSharedMemory();
        }
    }
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, x_.root(), x, y, w, h, ~0u), &error));
    std::free(error);
    // Also reached after a shared-memory error, which retries the same area over the socket.
    if (!image || xcb_get_image_data_length(image.get()) < int(bytes))
        return std::nullopt;
    return picture(xcb_get_image_data(image.get()), image->depth);
}

bool X11WindowServer::isCompositing() {
    xcb_connection_t* c = x_.get();
    // The first screen's, whose root window this connection works on.
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S0");
    // Interning with only_if_exists 0 creates the atom when it is missing, so the lookup succeeds
    // even when no manager ever claimed the selection.
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.constData()),
        nullptr));
    if (!atom)
        return false;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    // True when any client owns the selection; ownership is queried again on every call.
    return owner && owner->owner != XCB_NONE;
}

std::optional<bool> X11WindowServer::contentChangedSinceCapture(std::uint32_t number) {
    std::lock_guard lock(mutex_);
    // Empty without Damage, and for windows with no kept_ entry, i.e. never captured or dropped by
    // forgetVanished.
    if (!damageEventBase_ || !kept_.count(number))
        return std::nullopt;
    return changed_.count(number) > 0;
}

bool X11WindowServer::readsThroughSharedMemory() {
    std::lock_guard lock(mutex_);
    // True only after a shared read has attached a segment and sharing has not been turned off
    // since.
    return canShare_ && shmAddress_ != nullptr;
}

void X11WindowServer::handleEvent(const xcb_generic_event_t* event) {
    std::lock_guard lock(mutex_);
    // Masking with 0x7f clears the sent-event bit. Damage notifies arrive at the extension's first
    // event code plus XCB_DAMAGE_NOTIFY.
    if (!damageEventBase_ || (event->response_type & 0x7f) != damageEventBase_ + XCB_DAMAGE_NOTIFY)
        return;
    const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
    // drawable is the client window the Damage object was created on, the same key kept_ uses.
    changed_.insert(notify->drawable);
}

} // namespace kaleidra::platform::x11
