/*
 * Builds the Linux desktop backend on Qt's own XCB connection. The constructor creates the X11
 * parts in dependency order, so that later ones can take references to earlier ones; all of them
 * share the applications list and the connection. platform() hands those parts out as raw pointers
 * next to the portable services. Once installed as a native event filter, the backend passes each
 * XCB event to the window server, the workspace and the keyboard, and feeds input and property
 * timestamps to window control.
 */
#include "platform/x11/X11Backend.h"

#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <memory>
#include <xcb/res.h>

namespace kaleidra::platform::x11 {

/// The managed windows, as the browsers' tabs need them.
class X11BrowserWindows final : public xdg::BrowserWindows {
public:
    // Holds references only. apps_ and windowControl_ are declared before browserWindows_ in the
    // backend, so they are destroyed after this object and outlive it.
    X11BrowserWindows(const X11Connection& x, X11Applications& apps, X11WindowControl& control)
        : x_(x), apps_(apps), control_(control) {}
    // The first application whose localized name equals the browser's name wins; the result is
    // nullopt when none matches.
    std::optional<std::int32_t> browserPid(const QString& browser) override {
        for (const auto& app : apps_.applications())
            if (app.localizedName == browser)
                return app.pid;
        return std::nullopt;
    }
    // Returns nullopt when the client list cannot be read, which is not the same as an empty list;
    // a client whose pid is unknown is reported with pid 0.
    std::optional<std::vector<Window>> windows() override {
        auto clients = apps_.clientsFrontToBack();
        if (!clients)
            return std::nullopt;
        std::vector<Window> list;
        for (const auto& client : *clients)
            list.push_back({client.window, client.pid.value_or(0), client.title});
        return list;
    }
    bool isActive(std::uint64_t id) override { return x_.activeWindow() == id; }
    bool activate(std::uint64_t id) override {
        return control_.activateWindow(static_cast<xcb_window_t>(id));
    }

private:
    const X11Connection& x_;
    X11Applications& apps_;
    X11WindowControl& control_;
};

// An invalid connection makes the constructor return before creating any part, so that half-built
// object is dropped here rather than handed out.
std::unique_ptr<X11Backend> X11Backend::create() {
    std::unique_ptr<X11Backend> backend(new X11Backend());
    if (!backend->x_.isValid())
        return nullptr;
    return backend;
}

// The order of construction matters: apps_ comes first because later parts take *apps_, and
// windowControl_ and devTools_ must exist before browserWindows_ and tabs_ bind to them.
X11Backend::X11Backend() {
    if (!x_.isValid())
        return;
    xcb_connection_t* c = x_.get();
    // X-Resource must be asked for its version before its requests are used.
    Reply<xcb_res_query_version_reply_t> res(
        xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
    // Only the handshake is needed; the reply's contents are unused.
    Q_UNUSED(res)

    const double dpr =
        qGuiApp->primaryScreen() ? qGuiApp->primaryScreen()->devicePixelRatio() : 1.0;
    DesktopEntries::setIconThemes({QIcon::themeName(), QIcon::fallbackThemeName()});
    apps_ = std::make_unique<X11Applications>(x_);
    // The window server takes the primary screen's device pixel ratio, or 1.0 when there is no
    // primary screen.
    windowServer_ = std::make_unique<X11WindowServer>(x_, *apps_, dpr);
    windowControl_ = std::make_unique<X11WindowControl>(x_, *apps_);
    workspace_ = std::make_unique<X11Workspace>(x_, *apps_);
    keyboard_ = std::make_unique<X11Keyboard>(x_);
    // The lambda captures a raw pointer, which stays valid because apps_ lives as long as the
    // backend.
    X11Applications* apps = apps_.get();
    devTools_ =
        xdg::devToolsOfDesktop(services_.defaults(), [apps] { return apps->applications(); });
    browserWindows_ = std::make_unique<X11BrowserWindows>(x_, *apps_, *windowControl_);
    tabs_ = std::make_unique<xdg::BrowserTabs>(services_.extensions(), *devTools_, *browserWindows_,
                                               services_.dispatcher());
    // x_ is a member, so the captured pointer is valid for as long as the backend and its
    // desktopKeys_ exist.
    const X11Connection* x = &x_;
    desktopKeys_ = std::make_unique<xdg::XdgDesktopKeys>(xdg::XdgDesktopKeys::Desktop{
        [x] { return x->windowManagerName(); },
        [x] {
            // Openbox names the file it read on the root window.
            const auto file = x->readProperty(x->root(), Atom::_OB_CONFIG_FILE, 4096);
            // Only an 8-bit property is decoded as UTF-8; a missing or differently formatted one
            // gives an empty string.
            return file && file->format == 8 ? QString::fromUtf8(file->data) : QString();
        },
        [x] {
            x->sendRootMessage(x->root(), Atom::_OB_CONTROL, {1, 0, 0, 0, 0});
        }});

    // Watch the root window's properties (the active window) without dropping the events
    // Qt itself asked for.
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, x_.root()), nullptr));
    // If the attributes cannot be read, the mask falls back to PROPERTY_CHANGE alone.
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_.root(), XCB_CW_EVENT_MASK, &mask);
    // Flushes so that the new mask reaches the server now rather than at Qt's next flush.
    xcb_flush(c);
    qGuiApp->installNativeEventFilter(this);
}

// The filter is removed first so that no event reaches parts that are being torn down. Background
// work is then awaited before the members are destroyed, after this body.
X11Backend::~X11Backend() {
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    services_.dispatcher().waitForBackgroundWork();
}

// The returned pointers are owned by the backend and are valid only while it exists.
Platform X11Backend::platform() {
    Platform p = services_.platform();
    p.windowServer = windowServer_.get();
    p.windowControl = windowControl_.get();
    p.keyboard = keyboard_.get();
    p.tabs = tabs_.get();
    p.workspace = workspace_.get();
    p.words = &Vocabulary::x11();
    p.desktopKeys = desktopKeys_.get();
    return p;
}

QString X11Backend::session() const {
    return QStringLiteral("X display %1").arg(qEnvironmentVariable("DISPLAY"));
}

bool X11Backend::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking with 0x7f clears the bit that X sets on events delivered by SendEvent, so synthetic
    // events match these cases too.
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        windowControl_->noteServerTime(reinterpret_cast<const xcb_key_press_event_t*>(event)->time);
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        windowControl_->noteServerTime(
            reinterpret_cast<const xcb_button_press_event_t*>(event)->time);
        break;
    case XCB_PROPERTY_NOTIFY:
        windowControl_->noteServerTime(
            reinterpret_cast<const xcb_property_notify_event_t*>(event)->time);
        break;
    default:
        break;
    }
    // Every XCB event reaches the window server and the workspace, whatever its type; only the
    // keyboard's answer decides whether Qt sees the event.
    windowServer_->handleEvent(event);
    workspace_->handleEvent(event);
    // Keys our grabs took are ours alone; everything else Qt still handles.
    return keyboard_->handleEvent(event);
}

} // namespace kaleidra::platform::x11
