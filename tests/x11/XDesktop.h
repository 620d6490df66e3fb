#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

namespace kaleidra::test {

/// A private desktop for tests: Xvfb on a free display, a window manager and real client
/// windows. Everything it starts dies with it, also when a test fails or the test process
/// crashes.
class XDesktop {
public:
    enum class WindowManager {
        /// openbox, configured without its own Alt+Tab
        Openbox,
        /// Xfce's: xfwm4 with its compositor on and its own Alt+Tab, xfce4-panel with its
        /// tray, and xfconfd on a private session bus, their settings in a folder of their own
        Xfce,
    };

    struct Client {
        pid_t pid = 0;
        xcb_window_t window = 0;
        int output = -1; ///< its standard output after the window id, non-blocking
    };

    XDesktop() = default;
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;
    ~XDesktop();

    /// Starts the server (screens side by side with Xinerama when more than one) and the
    /// window manager; sets DISPLAY for this process. False with a reason on failure.
    bool start(QString* error, int screens = 1, QSize screenSize = {1280, 800},
               WindowManager windowManager = WindowManager::Openbox);
    void stop();

    QString display() const { return display_; }
    /// The X server's process, for tests that take the server away.
    pid_t serverPid() const { return children_.empty() ? 0 : children_.front(); }
    /// The test's own connection, for checks and for sending keys.
    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }

    /// Whether a client owns the selection, such as a compositing manager's _NET_WM_CM_S0.
    bool selectionOwned(const char* selection) const;

    /// Gives openbox this configuration and makes it reload it, as `openbox --reconfigure`
    /// does; empty: the one the desktop started with (no key bindings). False on failure.
    bool reconfigureOpenbox(const QByteArray& rcXml = {});
    /// Whether another client holds Alt+Tab on the root window (a probe grab meets BadAccess).
    bool altTabHeldByAnother() const;

    /// Starts kaleidra-testclient with these options; once its window is managed.
    std::optional<Client> startClient(const QStringList& options = {}, int milliseconds = 20000);
    /// Starts any program on this display.
    pid_t spawn(const QStringList& argv, int* stdoutFd = nullptr);
    /// Starts the Kaleidra program at `path` on this desktop, with its settings and autostart
    /// entry under `home`, and waits until it says it has launched; 0 when it did not.
    pid_t startKaleidra(const QString& path, const QString& home, int milliseconds = 30000);
    /// Whether the process ended within the time, reaping it; its wait status in status.
    bool waitForExit(pid_t pid, int milliseconds, int* status = nullptr);

    /// What a client printed since the last call.
    QByteArray readOutput(const Client& client);
    /// Presses or releases a key through XTEST, by keysym; false when no key has it.
    bool key(xcb_keysym_t keysym, bool press);
    /// Presses and releases a key.
    bool tap(xcb_keysym_t keysym) { return key(keysym, true) && key(keysym, false); }

    xcb_window_t activeWindow() const;
    /// The window's _NET_WM_NAME (else WM_NAME); empty when it has none.
    QString windowName(xcb_window_t window) const;
    /// Where the window's contents are on the screen, and their size.
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    std::optional<Rect> windowRect(xcb_window_t window) const;
    /// Moves the pointer there and clicks the left button (XTEST).
    void click(int x, int y);
    /// The screen's pixels in a rectangle, 0xRRGGBB row by row; empty on failure.
    std::vector<std::uint32_t> grab(const Rect& rect) const;
    std::uint32_t currentDesktop() const;
    std::vector<xcb_window_t> managedClients() const;
    /// Sends a root client message, as a pager would.
    void sendRootMessage(xcb_window_t window, const char* type, std::vector<std::uint32_t> data);
    xcb_atom_t atom(const char* name) const;
    /// Waits until the predicate holds, polling; false after the time.
    template <typename F> bool waitFor(F predicate, int milliseconds = 5000) const;

private:
    QString display_;
    QString configDir_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<pid_t> children_;
    std::vector<int> outputs_;
};

template <typename F> bool XDesktop::waitFor(F predicate, int milliseconds) const {
    for (int waited = 0; waited <= milliseconds; waited += 10) {
        if (predicate())
            return true;
        ::usleep(10 * 1000);
    }
    return false;
}

} // namespace kaleidra::test

/// main() for a test that needs a desktop: the desktop starts before the application
/// connects to it, and stops after the application has gone.
#define KALEIDRA_X11_TEST_MAIN(TestClass, ...)                                                     \
    int main(int argc, char** argv) {                                                              \
        kaleidra::test::XDesktop desktop;                                                          \
        QString error;                                                                             \
        if (!desktop.start(&error, ##__VA_ARGS__)) {                                               \
            std::fprintf(stderr, "no test desktop: %s\n", qPrintable(error));                      \
            return 1;                                                                              \
        }                                                                                          \
        qputenv("QT_QPA_PLATFORM", "xcb");                                                         \
        int status = 0;                                                                            \
        {                                                                                          \
            QGuiApplication app(argc, argv);                                                       \
            TestClass test(desktop);                                                               \
            status = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        return status;                                                                             \
    }
