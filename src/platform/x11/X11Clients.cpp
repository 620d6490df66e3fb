/*
 * Reads facts about X11 client windows and decodes their icons. readClients and readPids send
 * every request for the whole window list before collecting any reply, so the list costs one round
 * trip. Each reply is turned into a ClientInfo with a title, class, pid, types, states, opacity,
 * desktop and a frame rectangle. kindOf and isRegularWindow classify those records by their EWMH
 * types and states. Icons come either from _NET_WM_ICON or from the WM_HINTS pixmap and mask,
 * which are read back through GetImage.
 */
#include "platform/x11/X11Clients.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/res.h>

namespace kaleidra::platform::x11 {

namespace {

// A property of any type other than ATOM reads as empty, the same as a missing property.
std::vector<xcb_atom_t> atomsOf(const std::optional<Property>& p) {
    if (!p || p->type != XCB_ATOM_ATOM)
        return {};
    return p->values32();
}

// Yields the first 32-bit value of a CARDINAL property; a missing property, a different type or no
// values all give nullopt.
std::optional<std::uint32_t> cardinalOf(const std::optional<Property>& p) {
    if (!p || p->type != XCB_ATOM_CARDINAL)
        return std::nullopt;
    auto v = p->values32();
    if (v.empty())
        return std::nullopt;
    return v.front();
}
} // namespace

// Linear search over the atoms read for _NET_WM_STATE.
bool ClientInfo::hasState(xcb_atom_t state) const {
    return std::find(states.begin(), states.end(), state) != states.end();
}

bool ClientInfo::hasType(xcb_atom_t type) const {
    return std::find(types.begin(), types.end(), type) != types.end();
}

namespace {
// The server knows which process opened the connection; _NET_WM_PID is only the client's
// own claim, often missing or a sandbox's pid. Only pids were asked for, so every value
// that comes back is one.
template <typename Property>
std::optional<std::int32_t> pidFrom(const xcb_res_query_client_ids_reply_t* ids,
                                    const Property& claim) {
    // The first id value with at least one element is taken as the pid.
    if (ids) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids); it.rem;
             xcb_res_client_id_value_next(&it))
            if (xcb_res_client_id_value_value_length(it.data) >= 1)
                return static_cast<std::int32_t>(*xcb_res_client_id_value_value(it.data));
    }
    // The window's own _NET_WM_PID claim is used only when the server gave no pid and the claim is
    // positive and below the bound checked here.
    if (auto claimed = cardinalOf(claim); claimed && *claimed > 0 && *claimed < 0x400000)
        return static_cast<std::int32_t>(*claimed);
    return std::nullopt;
}
} // namespace

// Unlike readClients, the result always has one entry per input window, in the same order; an
// entry is nullopt when neither source yields a pid.
std::vector<std::optional<std::int32_t>> readPids(const X11Connection& x,
                                                  const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = x.get();
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_res_query_client_ids_cookie_t>> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) {
        xcb_res_client_id_spec_t query{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies.emplace_back(x.requestProperty(w, Atom::_NET_WM_PID, 4),
                             xcb_res_query_client_ids(c, 1, &query));
    }
    std::vector<std::optional<std::int32_t>> pids;
    pids.reserve(windows.size());
    for (const auto& [claimCookie, idsCookie] : cookies) {
        const auto claim = x.property(claimCookie);
        Reply<xcb_res_query_client_ids_reply_t> ids(
            xcb_res_query_client_ids_reply(c, idsCookie, nullptr));
        pids.push_back(pidFrom(ids.get(), claim));
    }
    return pids;
}

// A window whose attributes, geometry or translation reply fails is dropped, so the result can be
// shorter than windows and its indices need not match.
std::vector<ClientInfo> readClients(const X11Connection& x,
                                    const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = x.get();
    struct Cookies {
        xcb_get_property_cookie_t netName, wmName, wmClass, pid, type, state, opacity, extents,
            desktop;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
        xcb_res_query_client_ids_cookie_t clientIds;
    };
    // Send every request first, then collect: one round trip for the whole list.
    std::vector<Cookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) {
        Cookies k;
        k.netName = x.requestProperty(w, Atom::_NET_WM_NAME, 16384);
        k.wmName = x.requestProperty(w, Atom::WM_NAME, 16384);
        k.wmClass = x.requestProperty(w, Atom::WM_CLASS, 1024);
        k.pid = x.requestProperty(w, Atom::_NET_WM_PID, 4);
        k.type = x.requestProperty(w, Atom::_NET_WM_WINDOW_TYPE, 64);
        k.state = x.requestProperty(w, Atom::_NET_WM_STATE, 128);
        k.opacity = x.requestProperty(w, Atom::_NET_WM_WINDOW_OPACITY, 4);
        k.extents = x.requestProperty(w, Atom::_NET_FRAME_EXTENTS, 16);
        k.desktop = x.requestProperty(w, Atom::_NET_WM_DESKTOP, 4);
        k.attributes = xcb_get_window_attributes(c, w);
        k.geometry = xcb_get_geometry(c, w);
        // Translates the client's own origin into root coordinates; the frame below is built
        // outward from this point.
        k.origin = xcb_translate_coordinates(c, w, x.root(), 0, 0);
        xcb_res_client_id_spec_t query{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        k.clientIds = xcb_res_query_client_ids(c, 1, &query);
        cookies.push_back(k);
    }

    std::vector<ClientInfo> clients;
    clients.reserve(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Cookies& k = cookies[i];
        ClientInfo info;
        info.window = windows[i];
        const auto netName = x.property(k.netName);
        const auto wmName = x.property(k.wmName);
        const auto wmClass = x.property(k.wmClass);
        const auto pid = x.property(k.pid);
        info.types = atomsOf(x.property(k.type));
        info.states = atomsOf(x.property(k.state));
        const auto opacity = cardinalOf(x.property(k.opacity));
        const auto extents = x.property(k.extents);
        info.desktop = cardinalOf(x.property(k.desktop));
        // Every reply is claimed before the skip check below, so a dropped window leaves no reply
        // pending on the connection.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, k.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, k.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(c, k.origin, nullptr));
        Reply<xcb_res_query_client_ids_reply_t> ids(
            xcb_res_query_client_ids_reply(c, k.clientIds, nullptr));
        if (!attributes || !geometry || !origin)
            continue; // destroyed between the list and these reads

        info.title = x.decodeTitle(netName, wmName);
        if (wmClass && wmClass->format == 8) {
            // WM_CLASS holds the instance name and then the class name, each NUL-terminated. For
            // example "xterm\0XTerm\0" gives instance "xterm" and class "XTerm"; a missing part
            // reads as empty.
            const QList<QByteArray> parts = wmClass->data.split('\0');
            info.wmInstance = QString::fromUtf8(parts.value(0));
            info.wmClass = QString::fromUtf8(parts.value(1));
        }
        info.pid = pidFrom(ids.get(), pid);
        // Opacity scales from 0..0xFFFFFFFF to 0..1; for example, 0xFFFFFFFF gives 1.0. Without
        // the property, alpha keeps its default.
        if (opacity)
            info.alpha = static_cast<double>(*opacity) / 0xFFFFFFFFu;
        info.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;

        // The extents stay zero unless the property is a CARDINAL with exactly four values, taken
        // in the order left, right, top, bottom.
        std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
        if (extents && extents->type == XCB_ATOM_CARDINAL) {
            auto e = extents->values32();
            if (e.size() == 4) {
                // Sanity bound: a frame wider than a screen is a lie.
                auto clamp = [](std::uint32_t v) { return std::min<std::uint32_t>(v, 4096); };
                left = clamp(e[0]);
                right = clamp(e[1]);
                top = clamp(e[2]);
                bottom = clamp(e[3]);
            }
        }
        // The frame grows the client area by the extents. For example, a client at (100,50) sized
        // 800x600 with extents 2,2,30,2 gives a frame at (98,20) sized 804x632.
        info.frame =
            QRect(origin->dst_x - static_cast<int>(left), origin->dst_y - static_cast<int>(top),
                  geometry->width + static_cast<int>(left + right),
                  geometry->height + static_cast<int>(top + bottom));
        clients.push_back(std::move(info));
    }
    return clients;
}

// The order of the checks sets precedence: a window typed both DOCK and MENU is a Dock, and the
// ABOVE state makes a Panel even when BELOW is also set.
WindowKind kindOf(const X11Connection& x, const ClientInfo& client) {
    if (client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_DESKTOP)))
        return WindowKind::Desktop;
    if (client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_DOCK)))
        return WindowKind::Dock;
    if (client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_NOTIFICATION)))
        return WindowKind::Notification;
    if (client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_SPLASH)) ||
        client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_MENU)) ||
        client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_TOOLBAR)) ||
        client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_UTILITY)) ||
        client.hasState(x.atom(Atom::_NET_WM_STATE_ABOVE)))
        return WindowKind::Panel;
    if (client.hasState(x.atom(Atom::_NET_WM_STATE_BELOW)))
        return WindowKind::KeptBelow;
    // Full-screen windows stay switchable: a video or a presentation is still a window.
    return WindowKind::Ordinary;
}

// A window with no type at all counts as normal; SKIP_TASKBAR excludes even normal and dialog
// windows.
bool isRegularWindow(const X11Connection& x, const ClientInfo& client) {
    const bool normal = client.types.empty() ||
                        client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_NORMAL)) ||
                        client.hasType(x.atom(Atom::_NET_WM_WINDOW_TYPE_DIALOG));
    return normal && !client.hasState(x.atom(Atom::_NET_WM_STATE_SKIP_TASKBAR));
}

// The data is a run of [width, height, width*height pixels] entries. Scanning stops at the first
// entry that has a zero or oversized side or whose pixels run past the end, but images found
// before it stay usable.
std::optional<QImage> decodeNetWmIcon(const std::vector<std::uint32_t>& data, int maxSide) {
    // Pick the smallest image at least maxSide wide, else the largest there is.
    std::size_t best = data.size();
    std::uint32_t bestSide = 0;
    for (std::size_t i = 0; i + 2 <= data.size();) {
        const std::uint32_t w = data[i];
        const std::uint32_t h = data[i + 1];
        if (w == 0 || h == 0 || w > 4096 || h > 4096)
            break;
        const std::size_t pixels = std::size_t(w) * h;
        if (pixels > data.size() - i - 2)
            break; // truncated or lying about its size
        const std::uint32_t side = std::max(w, h);
        // While the best image is below maxSide, any larger one replaces it; once the best reaches
        // maxSide, only a smaller one still at least maxSide does. With maxSide 32 and sides 16,
        // 48, 32, 128, the best becomes 16, then 48, then 32, and stays 32.
        const bool better =
            best == data.size() ||
            (bestSide < std::uint32_t(maxSide) ? side > bestSide
                                               : side >= std::uint32_t(maxSide) && side < bestSide);
        if (better) {
            best = i;
            bestSide = side;
        }
        // The truncation check above guarantees that i never passes data.size() here.
        i += 2 + pixels;
    }
    if (best == data.size())
        return std::nullopt;
    const int w = static_cast<int>(data[best]);
    const int h = static_cast<int>(data[best + 1]);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int xx = 0; xx < w; ++xx)
            line[xx] = data[best + 2 + std::size_t(y) * w + xx];
    }
    // Only downscaling happens: an image smaller than maxSide keeps its size.
    if (w > maxSide || h > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The pixels are copied as non-premultiplied ARGB and converted for drawing only at the end.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

std::optional<QImage> readNetWmIcon(const X11Connection& x, xcb_window_t window, int maxSide,
                                    std::uint32_t maxBytes) {
    // A property cut short by maxBytes still decodes, since decodeNetWmIcon stops at the
    // incomplete entry and keeps the complete ones before it.
    auto p = x.readProperty(window, Atom::_NET_WM_ICON, maxBytes);
    if (!p || p->format != 32)
        return std::nullopt;
    return decodeNetWmIcon(p->values32(), maxSide);
}

namespace {

// Flag bits in the first WM_HINTS word that mark the icon pixmap and the icon mask fields as
// present.
constexpr std::uint32_t kIconPixmapHint = 1u << 2;
constexpr std::uint32_t kIconMaskHint = 1u << 5;
constexpr int kMaxPixmapSide = 512; // no icon is larger; a client's claim beyond is refused

/// A pixmap's pixels: depth 1 as 0/1 values, deeper ones as 0xAARRGGBB (opaque).
struct Pixels {
    int width = 0, height = 0, depth = 0;
    std::vector<std::uint32_t> values;
};

// Supports only 1-bit bitmaps and deeper pixmaps stored at 32 bits per pixel, in the server's
// layout for that depth; any other layout gives nullopt.
std::optional<Pixels> readPixmap(const X11Connection& x, xcb_pixmap_t pixmap) {
    xcb_connection_t* c = x.get();
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), nullptr));
    if (!geometry || geometry->width == 0 || geometry->height == 0 ||
        geometry->width > kMaxPixmapSide || geometry->height > kMaxPixmapSide)
        return std::nullopt;
    const int width = geometry->width, height = geometry->height, depth = geometry->depth;
    if (depth != 1 && depth != 24 && depth != 32)
        return std::nullopt;
    const xcb_setup_t* setup = xcb_get_setup(c);
    int bitsPerPixel = 0, pad = 0;
    // Takes the server's pixmap format for this depth; when several formats match, the last one
    // wins.
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
        if (it.data->depth == depth) {
            bitsPerPixel = it.data->bits_per_pixel;
            pad = it.data->scanline_pad;
        }
    if ((depth == 1 && bitsPerPixel != 1) || (depth > 1 && bitsPerPixel != 32) || pad % 8 != 0 ||
        pad == 0)
        return std::nullopt;
    // Z_PIXMAP with every plane selected returns packed pixels in the row layout used for the
    // stride below.
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0,
                                          geometry->width, geometry->height, ~0u),
                            nullptr));
    if (!image)
        return std::nullopt;
    const auto* data = xcb_get_image_data(image.get());
    const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image.get()));
    // The stride rounds each row's bits up to the scanline pad. For width 20 at 1 bit with pad 32,
    // the stride is (20+31)/32*32/8 = 4 bytes; at 32 bits per pixel it is 80 bytes.
    const std::size_t stride =
        static_cast<std::size_t>((width * bitsPerPixel + pad - 1) / pad * pad / 8);
    // Rejects a short reply before any row is indexed.
    if (length < stride * static_cast<std::size_t>(height))
        return std::nullopt;
    Pixels pixels{width, height, depth, {}};
    pixels.values.reserve(static_cast<std::size_t>(width * height));
    const bool lsbBits = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const bool lsbBytes = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + stride * static_cast<std::size_t>(y);
        for (int px = 0; px < width; ++px) {
            if (depth == 1) {
                const std::uint8_t byte = row[px / 8];
                const int bit = lsbBits ? (px % 8) : (7 - px % 8);
                pixels.values.push_back((byte >> bit) & 1u);
            } else {
                const std::uint8_t* p = row + px * 4;
                // The low three bytes are assembled in the server's byte order; the fourth byte is
                // discarded and the pixel is forced opaque.
                const std::uint32_t v =
                    lsbBytes ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
                pixels.values.push_back(0xff000000u | v);
            }
        }
    }
    return pixels;
}

} // namespace

std::optional<QImage> readWmHintsIcon(const X11Connection& x, xcb_window_t window, int maxSide) {
    // The request asks for nine 32-bit words; at least eight must come back so that index 7, the
    // mask, exists.
    auto hints = x.property(x.requestProperty(window, xcb_atom_t{XCB_ATOM_WM_HINTS}, 9 * 4));
    if (!hints || hints->format != 32)
        return std::nullopt;
    const auto values = hints->values32();
    if (values.size() < 8 || !(values[0] & kIconPixmapHint) || values[3] == 0)
        return std::nullopt;
    const xcb_pixmap_t pixmap = values[3];
    // The mask is used only when its flag is set; otherwise the icon stays unshaped.
    const xcb_pixmap_t mask = (values[0] & kIconMaskHint) ? values[7] : 0;
    auto icon = readPixmap(x, pixmap);
    if (!icon)
        return std::nullopt;
    // A bitmap that is its own mask (xlogo's) would leave only black on the dark cards:
    // then it shows on white, unshaped.
    std::optional<Pixels> shape;
    if (mask != 0 && !(mask == pixmap && icon->depth == 1))
        shape = readPixmap(x, mask);
    // A mask that is not 1-bit or does not match the icon's size is dropped, leaving the icon
    // unshaped rather than failing.
    if (shape &&
        (shape->depth != 1 || shape->width != icon->width || shape->height != icon->height))
        shape.reset();
    QImage image(icon->width, icon->height, QImage::Format_ARGB32);
    for (int y = 0; y < icon->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int px = 0; px < icon->width; ++px) {
            const auto i = static_cast<std::size_t>(y * icon->width + px);
            // In a 1-bit icon, set bits are drawn black and clear bits white; where the mask bit
            // is clear, the pixel becomes fully transparent.
            QRgb rgb =
                icon->depth == 1 ? (icon->values[i] ? 0xff000000u : 0xffffffffu) : icon->values[i];
            if (shape && !shape->values[i])
                rgb = 0;
            line[px] = rgb;
        }
    }
    if (image.width() > maxSide || image.height() > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace kaleidra::platform::x11
