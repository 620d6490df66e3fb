/*
 * Builds the X11 backend on one shared X connection and routes Qt's raw X events to it. The
 * constructor makes the application list first, then the subsystems that take it by reference,
 * configures DevTools endpoints, selects property changes on the root window, and installs itself
 * as Qt's native event filter. platform() lends out pointers to the members it owns. Each X event
 * stamps the accessibility layer's server time, then goes to the window server and workspace, and
 * the keyboard alone decides whether Qt still sees it.
 */
#include "platform/x11/X11Platform.h"

#include "platform/x11/DevToolsPorts.h"
#include "platform/x11/DevToolsTabs.h"
#include "platform/xdg/XdgLoginItems.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <cstdlib>
#include <memory>
#include <xcb/res.h>

namespace kaleidra::platform::x11 {

namespace {

class NoHaptics final : public Haptics {
public:
    void perform(HapticPattern) override {} // no tactile hardware on a desktop
};

} // namespace

// The constructor returns early on a dead connection and leaves every subsystem null, so only a
// backend with a valid connection is handed out.
std::unique_ptr<X11Platform> X11Platform::create() {
    std::unique_ptr<X11Platform> backend(new X11Platform());
    if (!backend->x_.isValid())
        return nullptr;
    return backend;
}

X11Platform::X11Platform() {
    if (!x_.isValid())
        return;
    xcb_connection_t* c = x_.get();
    // X-Resource must be asked for its version before its requests are used.
    Reply<xcb_res_query_version_reply_t> res(
        xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
    Q_UNUSED(res)

    const double dpr =
        qGuiApp->primaryScreen() ? qGuiApp->primaryScreen()->devicePixelRatio() : 1.0;
    DesktopEntries::setIconThemes({QIcon::themeName(), QIcon::fallbackThemeName()});
    // Built first: the window server, accessibility, workspace and tabs all hold a reference to
    // it, and the workspace also needs accessibility.
    apps_ = std::make_unique<X11Applications>(x_);
    windowServer_ = std::make_unique<X11WindowServer>(x_, *apps_, dpr);
    accessibility_ = std::make_unique<X11Accessibility>(x_, *apps_);
    workspace_ = std::make_unique<X11Workspace>(x_, *apps_, *accessibility_);
    keyboard_ = std::make_unique<X11Keyboard>(x_);
    // Each browser's DevTools port: "Kaleidra_DevToolsPort/<browser>" in the settings.
    QMap<QString, quint16> ports;
    for (const char* browser : {"Google Chrome", "Brave Browser", "Chromium"}) {
        const auto text = defaults_.string(QStringLiteral("Kaleidra_DevToolsPort/") + browser);
        // toUInt gives 0 for missing or unparsable text, so such entries are skipped; a value like
        // 70000 fails the upper bound and is skipped too.
        const uint port = text ? text->toUInt() : 0;
        if (port > 0 && port < 65536)
            ports.insert(QString::fromLatin1(browser), static_cast<quint16>(port));
    }
    // The others: the running browser's own endpoint, from its command line or profile. The
    // core names Chromium by its own name, the desktop entry perhaps otherwise.
    X11Applications* apps = apps_.get();
    // For "Chromium" an application named "Chromium" or identified as org.chromium.Chromium
    // qualifies; the first one whose process yields a port wins.
    auto find = [apps](const QString& browser) -> std::optional<quint16> {
        static const QMap<QString, QString> identifiers{
            {QStringLiteral("Chromium"), QStringLiteral("org.chromium.Chromium")},
            {QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")},
            {QStringLiteral("Brave Browser"), QStringLiteral("com.brave.Browser")},
        };
        for (const auto& app : apps->applications())
            if (app.localizedName == browser ||
                (app.bundleIdentifier && app.bundleIdentifier == identifiers.value(browser)))
                if (auto port = devtools::portOfProcess(app.pid))
                    return port;
        return std::nullopt;
    };
    devTools_ = std::make_unique<DevToolsTabs>(ports, 1500, find);
    tabs_ = std::make_unique<X11BrowserTabs>(extensions_, *devTools_, *apps_, *accessibility_, x_,
                                             dispatcher_);
    loginItems_ = std::make_unique<xdg::XdgLoginItems>(QCoreApplication::applicationFilePath());
    haptics_ = std::make_unique<NoHaptics>();

    // Watch the root window's properties (the active window) without dropping the events
    // Qt itself asked for.
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, x_.root()), nullptr));
    // Changing the event mask replaces this client's selection on the root window, so Qt's own
    // mask is kept by OR-ing it in; if the query fails, only property changes stay selected.
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, x_.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    qGuiApp->installNativeEventFilter(this);
}

// The filter comes off first so no event reaches the subsystems while they are torn down, and
// background work finishes before the members are destroyed after this body.
X11Platform::~X11Platform() {
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
    dispatcher_.waitForBackgroundWork();
}

// Pointers are borrowed; they stay valid only while this platform lives.
Platform X11Platform::platform() {
    Platform p;
    p.windowServer = windowServer_.get();
    p.accessibility = accessibility_.get();
    p.keyboard = keyboard_.get();
    p.tabs = tabs_.get();
    p.workspace = workspace_.get();
    p.defaults = &defaults_;
    p.sounds = &sounds_;
    p.haptics = haptics_.get();
    p.loginItems = loginItems_.get();
    p.clock = &clock_;
    p.dispatcher = &dispatcher_;
    p.words = &Vocabulary::x11();
    return p;
}

bool X11Platform::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking with 0x7f drops the bit set on events delivered through SendEvent, so those match
    // their type too.
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        // A key release shares the key press layout, so one cast serves both.
        accessibility_->noteServerTime(reinterpret_cast<const xcb_key_press_event_t*>(event)->time);
        break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        accessibility_->noteServerTime(
            reinterpret_cast<const xcb_button_press_event_t*>(event)->time);
        break;
    case XCB_PROPERTY_NOTIFY:
        accessibility_->noteServerTime(
            reinterpret_cast<const xcb_property_notify_event_t*>(event)->time);
        break;
    default:
        break;
    }
    // Both receive every event regardless of type; only the keyboard's answer decides consumption.
    windowServer_->handleEvent(event);
    workspace_->handleEvent(event);
    // Keys our grabs took are ours alone; everything else Qt still handles.
    return keyboard_->handleEvent(event);
}

} // namespace kaleidra::platform::x11
