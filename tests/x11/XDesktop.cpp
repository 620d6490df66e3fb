/*
 * Runs a private X desktop for tests: Xvfb with openbox, or with xfwm4, a session bus and
 * xfce4-panel. spawn gives every child this desktop's DISPLAY and records its pid in children_, so
 * stop can end them in reverse order of start, and waitForExit drops each pid it reaps. start
 * brings up the server, reads its display number, connects through xcb and does not return true
 * until the window manager frames a probe client. The other methods read EWMH root properties,
 * window names, geometry and pixels, and inject keys, clicks and client messages through XTEST and
 * the root window.
 */
#include "XDesktop.h"

#include "Children.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace kaleidra::test {

namespace {

// New windows take focus, focus does not follow the mouse, and the keyboard and mouse sections are
// empty, so openbox itself binds no keys or buttons.
constexpr const char* kOpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>2</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
)";

// xfce4-panel's configuration: one panel along the bottom edge with the tray in it, so that
// a first start asks nothing.
constexpr const char* kXfcePanelConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// Parent directories are created first and any existing file is truncated; false when opening or
// writing fails.
bool writeFile(const QString& path, const char* text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) >= 0;
}

} // namespace

// Ends every recorded child and removes the config directory even when a test never calls stop.
XDesktop::~XDesktop() { stop(); }

bool XDesktop::selectionOwned(const char* selection) const {
    auto cookie = xcb_get_selection_owner(connection_, atom(selection));
    auto* reply = xcb_get_selection_owner_reply(connection_, cookie, nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

pid_t XDesktop::spawn(const QStringList& argv, int* stdoutFd) {
    // Programs started here run on this desktop, whatever platform the test itself uses.
    auto env = environmentWithout({"DISPLAY=", "QT_QPA_PLATFORM="});
    // DISPLAY is only added once start has learned the display, so Xvfb itself starts without one.
    if (!display_.isEmpty())
        env.push_back("DISPLAY=" + display_.toStdString());
    const pid_t pid = spawnChild(argv, env, stdoutFd);
    // Only successful spawns are recorded; stop and waitForExit rely on children_ holding the pids
    // still to be reaped.
    if (pid > 0)
        children_.push_back(pid);
    return pid;
}

bool XDesktop::start(QString* error, int screens, QSize screenSize, WindowManager windowManager) {
    // -displayfd 1 makes Xvfb choose a free display and write its number to stdout, the pipe read
    // below; -noreset keeps the server from resetting when its last client leaves, and XTEST is
    // what key and click inject through.
    QStringList xvfb{
        QStringLiteral("Xvfb"),       QStringLiteral("-displayfd"), QStringLiteral("1"),
        QStringLiteral("-nolisten"),  QStringLiteral("tcp"),        QStringLiteral("-noreset"),
        QStringLiteral("+extension"), QStringLiteral("Composite"),  QStringLiteral("+extension"),
        QStringLiteral("DAMAGE"),     QStringLiteral("+extension"), QStringLiteral("XTEST")};
    // Every screen gets the same size at depth 24, so screens 2 at 1280x800 adds "-screen 0
    // 1280x800x24 -screen 1 1280x800x24".
    for (int s = 0; s < screens; ++s)
        xvfb << QStringLiteral("-screen") << QString::number(s)
             << QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height());
    if (screens > 1)
        xvfb << QStringLiteral("+xinerama");
    int out = -1;
    if (spawn(xvfb, &out) <= 0) {
        *error = QStringLiteral("cannot start Xvfb");
        return false;
    }
    // The number comes as one line, e.g. "99", becoming ":99"; an empty line means Xvfb never
    // reported it within 10 seconds.
    const std::string number = readLine(out, 10000);
    ::close(out);
    if (number.empty()) {
        *error = QStringLiteral("Xvfb did not report its display");
        stop();
        return false;
    }
    display_ = QStringLiteral(":") + QString::fromStdString(number);
    // Set in this process too, so the test's own X clients and every later child use the new
    // display.
    qputenv("DISPLAY", display_.toLocal8Bit());

    // xcb_connect returns a connection object even on failure, so the error is read from it, and
    // stop disconnects it in both cases.
    connection_ = xcb_connect(display_.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        *error = QStringLiteral("cannot connect to ") + display_;
        stop();
        return false;
    }
    // Only the first screen's root is used, also when Xvfb runs several screens.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;

    // Named by this process's pid so concurrent test runs do not share a configuration.
    configDir_ =
        QDir::tempPath() + QStringLiteral("/kaleidra-desktop-") + QString::number(::getpid());
    QDir().mkpath(configDir_);
    if (windowManager == WindowManager::Xfce) {
        // Xfce keeps its settings in xfconfd, which the session bus starts on demand with the
        // bus's environment: both private to this desktop.
        const QString config = configDir_ + QStringLiteral("/config");
        // The panel's channel file goes under the private XDG_CONFIG_HOME set next, where xfconfd
        // looks for per-channel settings.
        if (!writeFile(config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
                       kXfcePanelConfig)) {
            *error = QStringLiteral("cannot write the panel's configuration");
            stop();
            return false;
        }
        // Set before the bus is spawned, so the bus and the xfconfd it starts inherit it.
        qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
        int busOut = -1;
        if (spawn({QStringLiteral("dbus-daemon"), QStringLiteral("--session"),
                   QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                   QStringLiteral("--print-address=1")},
                  &busOut) <= 0) {
            *error = QStringLiteral("cannot start dbus-daemon");
            stop();
            return false;
        }
        // --print-address=1 makes the daemon write its address as one line on stdout.
        const std::string address = readLine(busOut, 10000);
        ::close(busOut);
        if (address.empty()) {
            *error = QStringLiteral("dbus-daemon did not report its address");
            stop();
            return false;
        }
        // Exported here so xfwm4, the panel and the test's own clients all join this private bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address));
        if (spawn({QStringLiteral("xfwm4"), QStringLiteral("--compositor=on"),
                   QStringLiteral("--vblank=off")}) <= 0) {
            *error = QStringLiteral("cannot start xfwm4");
            stop();
            return false;
        }
    } else {
        if (!writeFile(configDir_ + QStringLiteral("/rc.xml"), kOpenboxConfig)) {
            *error = QStringLiteral("cannot write the openbox configuration");
            stop();
            return false;
        }
        if (spawn({QStringLiteral("openbox"), QStringLiteral("--config-file"),
                   configDir_ + QStringLiteral("/rc.xml")}) <= 0) {
            *error = QStringLiteral("cannot start openbox");
            stop();
            return false;
        }
    }
    // Once an EWMH window manager is up, this root property holds one window id, 4 bytes; it is
    // polled for up to 10 seconds.
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    const bool managed = waitFor(
        [&] {
            auto cookie = xcb_get_property(connection_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1);
            auto* reply = xcb_get_property_reply(connection_, cookie, nullptr);
            const bool ok = reply && xcb_get_property_value_length(reply) == 4;
            std::free(reply);
            return ok;
        },
        10000);
    if (!managed) {
        *error = QStringLiteral("the window manager did not come up");
        stop();
        return false;
    }
    // openbox names itself before it is ready to manage windows, and a window mapped in
    // that moment is never framed: wait until a probe window is managed, trying again with
    // a new one while openbox finishes starting (its first start also builds the font cache).
    std::optional<Client> probe;
    // Up to 30 attempts of 2 seconds each, about a minute at most before giving up.
    for (int attempt = 0; attempt < 30 && !probe; ++attempt)
        probe = startClient({QStringLiteral("--title"), QStringLiteral("probe")}, 2000);
    if (!probe) {
        *error = QStringLiteral("the window manager does not manage windows");
        stop();
        return false;
    }
    ::kill(probe->pid, SIGTERM);
    // Reaping the probe also removes its pid from children_.
    waitForExit(probe->pid, 5000);
    if (windowManager == WindowManager::Xfce) {
        // Owning the compositing manager selection for screen 0 shows that xfwm4 is compositing.
        if (!waitFor([&] { return selectionOwned("_NET_WM_CM_S0"); }, 10000)) {
            *error = QStringLiteral("xfwm4 does not composite");
            stop();
            return false;
        }
        // The panel owns the tray selection only once its systray plugin runs; up to 20 seconds
        // are allowed.
        if (spawn({QStringLiteral("xfce4-panel")}) <= 0 ||
            !waitFor([&] { return selectionOwned("_NET_SYSTEM_TRAY_S0"); }, 20000)) {
            *error = QStringLiteral("xfce4-panel's tray did not come up");
            stop();
            return false;
        }
    }
    return true;
}

// An empty rcXml writes the default configuration back. The reload counts as done only when the
// openbox --reconfigure command exits with status 0 within 5 seconds.
bool XDesktop::reconfigureOpenbox(const QByteArray& rcXml) {
    QFile rc(configDir_ + QStringLiteral("/rc.xml"));
    if (!rc.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        rc.write(rcXml.isEmpty() ? QByteArray(kOpenboxConfig) : rcXml) < 0)
        return false;
    rc.close();
    const pid_t pid = spawn({QStringLiteral("openbox"), QStringLiteral("--reconfigure")});
    int status = 0;
    return pid > 0 && waitForExit(pid, 5000, &status) && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// X gives a passive grab of one key and modifier on a window to a single client, so a failing
// checked grab of Alt with the first keycode mapped to the keysym means another client holds it.
bool XDesktop::altTabHeldByAnother() const {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0xff09);
    const xcb_keycode_t tab = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_grab_key_checked(connection_, 1, root_, XCB_MOD_MASK_1, tab,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool held = error != nullptr;
    std::free(error);
    // The grab succeeded, so it is released at once and the check leaves no grab of its own
    // behind.
    if (!held) {
        xcb_ungrab_key(connection_, tab, root_, XCB_MOD_MASK_1);
        xcb_flush(connection_);
    }
    return held;
}

void XDesktop::stop() {
    if (connection_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    // Clients first, the window manager and the server last.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        ::kill(*it, SIGTERM);
    // A child still running after 2 seconds is killed and reaped.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (!waitForExit(*it, 2000)) {
            ::kill(*it, SIGKILL);
            ::waitpid(*it, nullptr, 0);
        }
    children_.clear();
    // These are the client output pipes kept open by startClient.
    for (int fd : outputs_)
        ::close(fd);
    outputs_.clear();
    // Clearing the fields makes a second stop, such as the destructor's after an explicit one, do
    // nothing.
    if (!configDir_.isEmpty())
        QDir(configDir_).removeRecursively();
    configDir_.clear();
}

bool XDesktop::waitForExit(pid_t pid, int milliseconds, int* status) {
    if (!waitForChild(pid, milliseconds, status))
        return false;
    // Once reaped, the pid is dropped so stop never signals it, since the system may reuse it for
    // another process.
    std::erase(children_, pid);
    return true;
}

std::optional<XDesktop::Client> XDesktop::startClient(const QStringList& options,
                                                      int milliseconds) {
    int out = -1;
    const pid_t pid = spawn(QStringList{QStringLiteral(KALEIDRA_TESTCLIENT)} + options, &out);
    if (pid <= 0)
        return std::nullopt;
    // The test client prints its window id in decimal as its first line, e.g. "4194307" becomes
    // window 4194307.
    const std::string line = readLine(out, milliseconds);
    if (line.empty()) {
        ::close(out);
        ::kill(pid, SIGKILL);
        waitForExit(pid, 2000);
        return std::nullopt;
    }
    ::fcntl(out, F_SETFL, O_NONBLOCK);
    outputs_.push_back(out);
    Client client{pid, static_cast<xcb_window_t>(std::stoul(line)), out};
    // A window counts as managed once it appears in the window manager's _NET_CLIENT_LIST.
    const bool managed = waitFor(
        [&] {
            auto clients = managedClients();
            return std::find(clients.begin(), clients.end(), client.window) != clients.end();
        },
        milliseconds);
    // On failure the pipe, the process and the children_ entry are all released, as in the
    // no-output case above.
    if (!managed) {
        std::erase(outputs_, out);
        ::close(out);
        ::kill(pid, SIGKILL);
        waitForExit(pid, 2000);
        return std::nullopt;
    }
    return client;
}

// The shared helper gets this desktop's spawn, wait and kill, so Kaleidra runs on this display and
// is tracked in children_.
pid_t XDesktop::startKaleidra(const QString& path, const QString& home, int milliseconds) {
    return test::startKaleidra(
        path, home, milliseconds,
        [this](const QStringList& argv, int* out) { return spawn(argv, out); },
        [this](auto predicate, int ms) { return waitFor(predicate, ms); },
        [this](pid_t pid) {
            ::kill(pid, SIGKILL);
            waitForExit(pid, 2000);
        });
}

QByteArray XDesktop::readOutput(const Client& client) {
    QByteArray text;
    char buffer[4096];
    // Read returns -1 when the non-blocking pipe is empty and 0 at end of file; either ends the
    // loop with what was read so far.
    for (;;) {
        const ssize_t n = ::read(client.output, buffer, sizeof buffer);
        if (n <= 0)
            return text;
        text.append(buffer, n);
    }
}

// The keysym maps to its first keycode; false when no key produces it. The event goes to the root
// at the current time and is flushed so it is sent at once.
bool XDesktop::key(xcb_keysym_t keysym, bool press) {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    if (code == 0)
        return false;
    xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code,
                        XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_flush(connection_);
    return true;
}

xcb_atom_t XDesktop::atom(const char* name) const {
    // only_if_exists is 0, so a name that has no atom yet gets one; 0 comes back when the request
    // fails.
    auto cookie =
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    auto* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : 0;
    std::free(reply);
    return a;
}

namespace {
std::vector<std::uint32_t> rootValues(xcb_connection_t* c, xcb_window_t root, xcb_atom_t prop) {
    // The length is counted in 32-bit units, so up to 4096 values; the reply length is in bytes,
    // so 12 bytes give 3 values. Values in any other format are ignored.
    auto cookie = xcb_get_property(c, 0, root, prop, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    auto* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}
} // namespace

xcb_window_t XDesktop::activeWindow() const {
    auto v = rootValues(connection_, root_, atom("_NET_ACTIVE_WINDOW"));
    // 0 when the property is absent or empty.
    return v.empty() ? 0 : v.front();
}

QString XDesktop::windowName(xcb_window_t window) const {
    // Tries _NET_WM_NAME first and falls back to WM_NAME when it is missing or empty; both are
    // decoded as UTF-8.
    for (const char* name : {"_NET_WM_NAME", "WM_NAME"}) {
        auto cookie = xcb_get_property(connection_, 0, window, atom(name),
                                       XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
        if (!reply)
            continue;
        const int length = xcb_get_property_value_length(reply);
        const QString text =
            QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)), length);
        std::free(reply);
        if (length > 0)
            return text;
    }
    return {};
}

std::optional<XDesktop::Rect> XDesktop::windowRect(xcb_window_t window) const {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    // Geometry gives the size but a position relative to the parent, which is the frame once a
    // window manager reparents it, so the origin is translated to root coordinates.
    xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    std::optional<Rect> rect;
    if (geometry && place)
        rect = Rect{place->dst_x, place->dst_y, geometry->width, geometry->height};
    std::free(geometry);
    std::free(place);
    return rect;
}

void XDesktop::click(int x, int y) {
    // The pointer moves first and a 50 ms pause lets the server handle the move before button 1 is
    // pressed and released where the pointer now is.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                        static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    xcb_flush(connection_);
    ::usleep(50 * 1000);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
    ::usleep(50 * 1000);
}

std::vector<std::uint32_t> XDesktop::grab(const Rect& rect) const {
    // Reads from the root, so the result is what the screen shows, every window included; ~0u
    // requests all planes.
    auto cookie = xcb_get_image(
        connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(rect.x),
        static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
        static_cast<std::uint16_t>(rect.height), ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
    std::vector<std::uint32_t> pixels;
    // A 24-bit screen (Xvfb here) has 32 bits per pixel, blue first.
    const auto count = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
    // Each pixel's bytes are blue, green, red, padding and become 0xRRGGBB, e.g. bytes 10 20 30 00
    // give 0x302010; any other depth, a short reply or a failed request returns an empty vector.
    if (reply && reply->depth == 24 &&
        static_cast<std::size_t>(xcb_get_image_data_length(reply)) >= count * 4) {
        const std::uint8_t* data = xcb_get_image_data(reply);
        pixels.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = (std::uint32_t(data[4 * i + 2]) << 16) |
                        (std::uint32_t(data[4 * i + 1]) << 8) | data[4 * i];
    }
    std::free(reply);
    return pixels;
}

std::uint32_t XDesktop::currentDesktop() const {
    auto v = rootValues(connection_, root_, atom("_NET_CURRENT_DESKTOP"));
    // 0 when the property is absent, the same as the first desktop.
    return v.empty() ? 0 : v.front();
}

std::vector<xcb_window_t> XDesktop::managedClients() const {
    // startClient uses this list to tell that the window manager has taken a window in.
    return rootValues(connection_, root_, atom("_NET_CLIENT_LIST"));
}

// Builds a client message about window and sends it to the root with the substructure masks, which
// is how the window manager receives it. At most 5 values are copied; missing ones stay 0 because
// the event is value-initialized.
void XDesktop::sendRootMessage(xcb_window_t window, const char* type,
                               std::vector<std::uint32_t> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(type);
    for (std::size_t i = 0; i < data.size() && i < 5; ++i)
        event.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

} // namespace kaleidra::test
