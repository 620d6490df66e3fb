#include "platform/x11/X11Connection.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kaleidra::platform::x11 {

namespace {
constexpr const char* kAtomNames[] = {
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "WM_NAME",
    "WM_CLASS",
    "WM_STATE",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_CHANGE_STATE",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_CURRENT_DESKTOP",
    "_NET_CLOSE_WINDOW",
    "_NET_WM_NAME",
    "_NET_WM_PID",
    "_NET_WM_DESKTOP",
    "_NET_WM_ICON",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_STICKY",
    "_OB_CONFIG_FILE",
    "_OB_CONTROL",
};
static_assert(std::size(kAtomNames) == static_cast<std::size_t>(Atom::Count));

QNativeInterface::QX11Application* qtX11() {
    return qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

/// Text in the type libX11 knows (COMPOUND_TEXT above all) as UTF-8 through libX11's own
/// conversion; nullopt when it cannot convert it. Thread-safe: libX11 locks its display.
std::optional<QString> convertTextProperty(Display* display, xcb_atom_t type,
                                           const QByteArray& bytes) {
    if (!display)
        return std::nullopt;
    QByteArray copy = bytes; // libX11 takes a non-const pointer
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(copy.data());
    property.encoding = type;
    property.format = 8;
    property.nitems = static_cast<unsigned long>(copy.size());
    char** list = nullptr;
    int count = 0;
    const int status = Xutf8TextPropertyToTextList(display, &property, &list, &count);
    if (status < Success || !list) // Success or the number of unconvertible characters
        return std::nullopt;
    QString text;
    for (int i = 0; i < count; ++i) // a list of texts is joined as the window manager does
        text += QString::fromUtf8(list[i]);
    XFreeStringList(list);
    return text;
}

} // namespace

std::vector<std::uint32_t> Property::values32() const {
    std::vector<std::uint32_t> values;
    if (format != 32)
        return values;
    values.resize(static_cast<std::size_t>(data.size()) / 4);
    if (!values.empty())
        std::memcpy(values.data(), data.constData(), values.size() * 4);
    return values;
}

X11Connection::X11Connection()
    : X11Connection(qtX11() ? qtX11()->connection() : nullptr,
                    qtX11() ? qtX11()->display() : nullptr) {}

X11Connection::X11Connection(xcb_connection_t* connection, void* xlibDisplay)
    : connection_(connection), display_(xlibDisplay) {
    if (!connection_ || xcb_connection_has_error(connection_)) {
        connection_ = nullptr;
        display_ = nullptr;
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    std::array<xcb_intern_atom_cookie_t, static_cast<std::size_t>(Atom::Count)> cookies{};
    for (std::size_t i = 0; i < cookies.size(); ++i)
        cookies[i] = xcb_intern_atom(
            connection_, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, cookies[i], nullptr));
        atoms_[i] = reply ? reply->atom : kNoAtom;
    }
}

xcb_get_property_cookie_t X11Connection::requestProperty(xcb_window_t window, Atom name,
                                                         std::uint32_t maxBytes) const {
    return requestProperty(window, atom(name), maxBytes);
}

xcb_get_property_cookie_t X11Connection::requestProperty(xcb_window_t window, xcb_atom_t name,
                                                         std::uint32_t maxBytes) const {
    return xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0,
                            (maxBytes + 3) / 4);
}

std::optional<Property> X11Connection::property(xcb_get_property_cookie_t cookie) const {
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection_, cookie, &error));
    std::free(error);
    if (!reply || reply->type == kNoAtom)
        return std::nullopt;
    Property p;
    p.type = reply->type;
    p.format = reply->format;
    const int length = xcb_get_property_value_length(reply.get());
    if (length > 0)
        p.data = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
    return p;
}

std::optional<Property> X11Connection::readProperty(xcb_window_t window, Atom name,
                                                    std::uint32_t maxBytes) const {
    return property(requestProperty(window, name, maxBytes));
}

QString X11Connection::decodeTitle(const std::optional<Property>& netName,
                                   const std::optional<Property>& wmName) const {
    if (netName && netName->format == 8 && netName->type == atom(Atom::UTF8_STRING) &&
        !netName->data.isEmpty())
        return QString::fromUtf8(netName->data);
    if (!wmName || wmName->format != 8)
        return {};
    const xcb_atom_t type = wmName->type;
    if (type == XCB_ATOM_STRING)
        return QString::fromLatin1(wmName->data);
    if (type == atom(Atom::UTF8_STRING))
        return QString::fromUtf8(wmName->data);
    // COMPOUND_TEXT, and whatever else libX11 can read (a locale's own encoding).
    if (auto text = convertTextProperty(static_cast<Display*>(display_), type, wmName->data))
        return *text;
    // Nothing can convert it: its ASCII is still right, the rest is unknown.
    QString text;
    text.reserve(wmName->data.size());
    for (const char c : wmName->data)
        text += static_cast<unsigned char>(c) < 0x80 ? QChar::fromLatin1(c)
                                                     : QChar::ReplacementCharacter;
    return text;
}

std::optional<std::vector<xcb_window_t>> X11Connection::clientsBottomToTop() const {
    auto stacking = readProperty(root_, Atom::_NET_CLIENT_LIST_STACKING, 1 << 20);
    if (!stacking)
        stacking = readProperty(root_, Atom::_NET_CLIENT_LIST, 1 << 20);
    if (!stacking || stacking->type != XCB_ATOM_WINDOW)
        return std::nullopt;
    return stacking->values32();
}

QString X11Connection::windowManagerName() const {
    auto check = readProperty(root_, Atom::_NET_SUPPORTING_WM_CHECK, 4);
    if (!check || check->type != XCB_ATOM_WINDOW || check->values32().empty())
        return {};
    const xcb_window_t wm = check->values32().front();
    // The check window names itself: a stale property points at a window without it.
    auto self = readProperty(wm, Atom::_NET_SUPPORTING_WM_CHECK, 4);
    if (!self || self->values32().empty() || self->values32().front() != wm)
        return {};
    auto name = readProperty(wm, Atom::_NET_WM_NAME, 256);
    return decodeTitle(name, std::nullopt).trimmed().left(64);
}

xcb_window_t X11Connection::activeWindow() const {
    auto active = readProperty(root_, Atom::_NET_ACTIVE_WINDOW, 4);
    if (!active)
        return kNoWindow;
    auto values = active->values32();
    return values.empty() ? kNoWindow : values.front();
}

std::optional<xcb_window_t> X11Connection::frameOf(xcb_window_t client) const {
    xcb_window_t window = client;
    for (int depth = 0; depth < 16; ++depth) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree)
            return std::nullopt;
        if (tree->parent == root_ || tree->parent == kNoWindow)
            return window;
        window = tree->parent;
    }
    return std::nullopt;
}

void X11Connection::sendRootMessage(xcb_window_t window, Atom type,
                                    std::array<std::uint32_t, 5> data) const {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    for (std::size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

} // namespace kaleidra::platform::x11
