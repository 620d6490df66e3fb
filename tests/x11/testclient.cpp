// A tiny X client for the X11 tests: one window with the properties a test asks for,
// hostile ones included, painted in one colour. It prints its window id once mapped and
// exits when asked to close (WM_DELETE_WINDOW).
//
//   kaleidra-testclient [--title T] [--title-bytes HEX] [--long-title N] [--class C]
//                       [--no-pid] [--size WxH] [--color RRGGBB] [--icon WxH]
//                       [--bad-icon] [--no-delete] [--log-keys] [--twin RRGGBB]
//                       [--net-name-bytes HEX | --no-net-name] [--wm-name-type ATOM]
//
// --twin makes a further window, same title and class, in another colour (once per --twin);
// each id follows the first as "twin ID". --wm-name-type sets the type WM_NAME is stored with
// (STRING by default: UTF8_STRING, COMPOUND_TEXT, …), and the _NET_WM_NAME options replace or drop
// the UTF-8 title, so that every way a client may name its window can be tried.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// Interns the atom by name, creating it when the server lacks it since only_if_exists is 0; a
// failed reply yields 0, which callers then pass on unchanged as a property's name or type.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

// Replaces the whole property in one request; count is in units of the format, so with format 32 a
// count of 1 writes four bytes, and with format 8 it is the byte count.
void set(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type, int format,
         std::size_t count, const void* data) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, type, static_cast<std::uint8_t>(format),
                        static_cast<std::uint32_t>(count), data);
}

// Turns each pair of hex digits into one byte, so "41420a" becomes "AB\n"; a trailing odd digit is
// dropped, and std::stoi throws on a pair that is not hex, which ends the client.
std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    std::string title = "Test client";
    std::string wmClass = "kaleidra-testclient";
    bool withPid = true;
    bool withDelete = true;
    bool badIcon = false;
    bool logKeys = false;
    int width = 400, height = 300, iconW = 0, iconH = 0;
    std::uint32_t color = 0x3366cc;
    std::vector<std::uint32_t> twinColors;
    std::optional<std::string> netName;
    bool withNetName = true;
    std::string wmNameType = "STRING";
    // Unknown arguments are skipped; an option given last without its value reads the empty string
    // from next(), which leaves --title empty and makes std::stoul throw for --color or --twin.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--title")
            title = next();
        else if (arg == "--title-bytes")
            title = fromHex(next());
        else if (arg == "--long-title")
            title = std::string(static_cast<std::size_t>(std::atoi(next().c_str())), 'x');
        else if (arg == "--class")
            wmClass = next();
        else if (arg == "--no-pid")
            withPid = false;
        else if (arg == "--no-delete")
            withDelete = false;
        else if (arg == "--bad-icon")
            badIcon = true;
        else if (arg == "--log-keys")
            logKeys = true;
        else if (arg == "--size")
            std::sscanf(next().c_str(), "%dx%d", &width, &height);
        else if (arg == "--icon")
            std::sscanf(next().c_str(), "%dx%d", &iconW, &iconH);
        else if (arg == "--color")
            color = static_cast<std::uint32_t>(std::stoul(next(), nullptr, 16));
        else if (arg == "--twin")
            twinColors.push_back(static_cast<std::uint32_t>(std::stoul(next(), nullptr, 16)));
        else if (arg == "--net-name-bytes")
            netName = fromHex(next());
        else if (arg == "--no-net-name")
            withNetName = false;
        else if (arg == "--wm-name-type")
            wmNameType = next();
    }

    // A null display name makes xcb use DISPLAY from the environment; on a failed connection the
    // client exits with status 2 before any window exists.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 2;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom(c, "WM_DELETE_WINDOW");
    // Each window, the first and every twin, is built from the same parsed options and differs
    // only in background; it is mapped and flushed before returning, so the window manager sees it
    // without waiting for the event loop.
    auto makeWindow = [&](std::uint32_t background) {
        const xcb_window_t w = xcb_generate_id(c);
        // The values must follow the order of the CW bits, BACK_PIXEL before EVENT_MASK;
        // STRUCTURE_NOTIFY brings the MapNotify that triggers the announcement, and key presses
        // are selected only with --log-keys.
        const std::uint32_t values[] = {
            background, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                            (logKeys ? std::uint32_t{XCB_EVENT_MASK_KEY_PRESS} : 0u)};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

        // --net-name-bytes stores other bytes than WM_NAME's, and --no-net-name leaves WM_NAME as
        // the only name a reader can find.
        if (withNetName) {
            const std::string& name = netName ? *netName : title;
            set(c, w, atom(c, "_NET_WM_NAME"), utf8, 8, name.size(), name.data());
        }
        set(c, w, XCB_ATOM_WM_NAME, atom(c, wmNameType.c_str()), 8, title.size(), title.data());
        // WM_CLASS holds instance and class, each ended by a NUL, so a class of "a" is stored as
        // the four bytes "a\0a\0".
        const std::string classValue = wmClass + '\0' + wmClass + '\0';
        set(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, classValue.size(), classValue.data());
        if (withPid) {
            const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
            set(c, w, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        }
        if (withDelete)
            set(c, w, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
        // _NET_WM_ICON is width, height, then width × height ARGB pixels: --icon 2x3 writes 2 + 6
        // = 8 cardinals, every pixel opaque 0xff00aa44.
        if (iconW > 0 && iconH > 0) {
            std::vector<std::uint32_t> icon(2 + std::size_t(iconW) * std::size_t(iconH),
                                            0xff00aa44);
            icon[0] = static_cast<std::uint32_t>(iconW);
            icon[1] = static_cast<std::uint32_t>(iconH);
            set(c, w, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, icon.size(), icon.data());
        }
        // Set after the well-formed icon, so when both options are given this one replaces it.
        if (badIcon) {
            // Claims 1000 × 1000 pixels and brings twelve.
            std::vector<std::uint32_t> icon(14, 0xffffffff);
            icon[0] = 1000;
            icon[1] = 1000;
            set(c, w, atom(c, "_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32, icon.size(), icon.data());
        }
        xcb_map_window(c, w);
        xcb_flush(c);
        return w;
    };
    const xcb_window_t w = makeWindow(color);
    // Holds every window still open, so the loop can tell when the last one has been closed.
    std::vector<xcb_window_t> mapped{w};

    bool announced = false;
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks events delivered through SendEvent; masking it lets a synthetic event
        // count the same as a real one.
        const int type = event->response_type & 0x7f;
        // The id is printed once, on the first MapNotify or Expose; twins are created only here,
        // so each "twin ID" line follows the first window's id.
        if ((type == XCB_MAP_NOTIFY || type == XCB_EXPOSE) && !announced) {
            std::printf("%u\n", w);
            std::fflush(stdout);
            announced = true;
            for (const std::uint32_t twinColor : twinColors) {
                const xcb_window_t twin = makeWindow(twinColor);
                mapped.push_back(twin);
                std::printf("twin %u\n", twin);
                std::fflush(stdout);
            }
        }
        if (type == XCB_KEY_PRESS) {
            // detail is the server's keycode, not a keysym.
            std::printf("key %u\n", reinterpret_cast<xcb_key_press_event_t*>(event)->detail);
            std::fflush(stdout);
        }
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // Only WM_DELETE_WINDOW acts, and it acts on the window the message names, so closing
            // a twin leaves the other windows open.
            if (message->type == protocols && message->data.data32[0] == deleteWindow) {
                // One window closes; the client ends with its last.
                xcb_destroy_window(c, message->window);
                xcb_flush(c);
                std::erase(mapped, message->window);
                if (mapped.empty()) {
                    // Freed here because the break skips the free at the end of the loop.
                    std::free(event);
                    break;
                }
            }
        }
        std::free(event);
    }
    // Also reached when xcb_wait_for_event returns null after the connection breaks, and then the
    // client still exits with status 0.
    xcb_disconnect(c);
    return 0;
}
