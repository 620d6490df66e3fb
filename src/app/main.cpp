/*
 * Starts Kaleidra. The command line is read before Qt exists, so help, version, a bad arrangement
 * or a remote command can end without a display, and a remote command is sent over the running
 * instance's socket and ends. Otherwise it picks sway or X11 (or the made-up demo desktop), tells
 * Qt which platform to use, and claims the per-display lock, handing over to the holder when
 * another Kaleidra has it. The chosen backend is installed as the current platform before the
 * shared window and hotkey managers and the AppDelegate use it. Only then does the instance listen
 * for later starts, commands and browser connections.
 */
#include "app/AppDelegate.h"
#include "app/NativeMessagingHost.h"
#include "app/SingleInstance.h"
#include "input/HotkeyManager.h"
#include "login/LaunchAtLoginManager.h"
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "platform/sway/SwayBackend.h"
#include "platform/x11/X11Backend.h"
#include "platform/xdg/NativeHosts.h"
#include "switcher/SwitcherStyle.h"
#include "switcher/SwitcherViewModel.h"
#include "windows/WindowManager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QtQml/qqmlextensionplugin.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace {
// Category for warnings while starting up; here it reports that the browsers cannot be given a way
// to reach Kaleidra.
Q_LOGGING_CATEGORY(lcStart, "kaleidra.install")
} // namespace

// Imports the statically linked QML plugin named KaleidraPlugin, so that its QML module can be
// found when the QML is loaded.
Q_IMPORT_QML_PLUGIN(KaleidraPlugin)

using namespace kaleidra;

namespace {

/// A few made-up windows for the demo desktop (--demo).
void populateDemoDesktop(platform::fake::FakePlatform& fake) {
    fake.addAppWindow(2101, QStringLiteral("Terminal"), 0x400001, QStringLiteral("~/src — zsh"),
                      {80, 60, 1100, 700});
    fake.addAppWindow(2102, QStringLiteral("Files"), 0x500001, QStringLiteral("Downloads"),
                      {200, 140, 1000, 680});
    fake.addAppWindow(2103, QStringLiteral("Editor"), 0x600001,
                      QStringLiteral("WindowManager.cpp — kaleidra"), {120, 90, 1400, 900});
    fake.addAppWindow(2104, QStringLiteral("Browser"), 0x700001,
                      QStringLiteral("Release notes — Browser"), {60, 40, 1280, 800});
}

/// The command line, read before Qt starts (so that --help and a refusal need no display).
struct Options {
    QCommandLineParser parser;
    // Registers every option up front. parse() later only fills them, so isSet and value must be
    // asked only for names registered here.
    Options() {
        parser.setApplicationDescription(QStringLiteral(
            "Kaleidra: hold Alt and press Tab for your windows as cards in 3D arrangements."));
        // The help and version options only parse and show in the help text: parse() does not act
        // on them, so main prints the help and the version itself.
        parser.addHelpOption();
        parser.addVersionOption();
        // --background is accepted so that a login start that passes it does not fail to parse;
        // nothing reads it.
        parser.addOption(
            {QStringLiteral("background"), QStringLiteral("Started at login (no effect).")});
        parser.addOption({QStringLiteral("after-restart"),
                          QStringLiteral("Wait for the previous Kaleidra to end.")});
        parser.addOption(
            {QStringLiteral("screenshots"),
             QStringLiteral("Save a picture of the overlay into <folder> whenever it opens."),
             QStringLiteral("folder")});
        parser.addOption(
            {QStringLiteral("once"), QStringLiteral("List the windows once and end.")});
        parser.addOption({QStringLiteral("arrangement"),
                          QStringLiteral("Start with the arrangement <name>."),
                          QStringLiteral("name")});
        parser.addOption({QStringLiteral("native-messaging-host"),
                          QStringLiteral("Relay for the Kaleidra browser extension (browsers "
                                         "start it so).")});
        // The switcher driven from outside: a window manager's key bindings run these.
        const std::pair<RemoteCommand, const char*> remote[] = {
            {RemoteCommand::Show, "Open the running Kaleidra's switcher."},
            {RemoteCommand::Next, "Open it, or move its selection one card on."},
            {RemoteCommand::Previous, "Open it, or move its selection one card back."},
            {RemoteCommand::Commit, "Bring the selected window or tab to the front, and close it."},
            {RemoteCommand::Dismiss, "Close it; the focus stays where it was."}};
        // Each remote command becomes a flag named by its word, so --next on the command line and
        // the word sent on the instance socket are the same text.
        for (const auto& [command, text] : remote)
            parser.addOption(
                {QString::fromLatin1(remoteCommandWord(command)), QString::fromLatin1(text)});
        parser.addOption({QStringLiteral("demo"),
                          QStringLiteral("Run on a made-up desktop with a few sample windows "
                                         "instead of the real one.")});
    }
    // Options are looked up by the Latin-1 long names registered above.
    bool isSet(const char* name) const { return parser.isSet(QString::fromLatin1(name)); }
    QString value(const char* name) const { return parser.value(QString::fromLatin1(name)); }
};

/// Whether a program listens on this Unix socket.
bool answers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // sun_path must hold the name and its terminating zero, which the zeroed address supplies. An
    // empty name, or one that fills the whole array, cannot be connected to, so the answer is
    // false.
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    // A throwaway stream socket: whether connect succeeds is the whole answer, and the socket is
    // closed at once without anything being sent.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

/// The desktops Kaleidra serves.
enum class Session { X11, Sway };

/// The desktop Kaleidra runs on here, or why it cannot serve this session, in one line.
std::optional<Session> chooseSession(QString* why) {
    const QByteArray qpa = qgetenv("QT_QPA_PLATFORM");
    // Wayland counts as present when any of three hints says so: a WAYLAND_DISPLAY, the session
    // type, or a Qt platform that asks for Wayland.
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qgetenv("XDG_SESSION_TYPE") == "wayland" || qpa.startsWith("wayland");
    // Sway lets a program see and switch the windows: on its Wayland session, Kaleidra runs
    // there (QT_QPA_PLATFORM=xcb asks for X11 knowingly: then Xwayland's windows are what it
    // sees).
    if (wayland && !qEnvironmentVariableIsEmpty("SWAYSOCK") &&
        (qpa.isEmpty() || qpa.startsWith("wayland"))) {
        const QString swaySocket = qEnvironmentVariable("SWAYSOCK");
        QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
        // A relative WAYLAND_DISPLAY names a socket inside XDG_RUNTIME_DIR: wayland-1 becomes
        // $XDG_RUNTIME_DIR/wayland-1. An absolute path is used as it is.
        if (!display.isEmpty() && !display.startsWith(QLatin1Char('/')))
            display = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + display;
        // Both sway's IPC socket and the Wayland display must accept a connection. A SWAYSOCK that
        // points at a socket nobody listens on ends here, with its own message.
        if (!answers(swaySocket)) {
            *why =
                QStringLiteral("sway does not answer on its socket %1 (SWAYSOCK).").arg(swaySocket);
            return std::nullopt;
        }
        if (display.isEmpty() || !answers(display)) {
            *why = QStringLiteral("sway's Wayland display does not answer (WAYLAND_DISPLAY is "
                                  "\"%1\").")
                       .arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
            return std::nullopt;
        }
        return Session::Sway;
    }
    const QString needs = QStringLiteral(
        "Kaleidra needs an X11 session or sway: under other Wayland compositors it cannot see or "
        "switch other applications' windows.");
    // Any platform other than xcb or empty is refused and its value is named; for example,
    // QT_QPA_PLATFORM=wayland without SWAYSOCK reaches this line.
    if (!qpa.isEmpty() && !qpa.startsWith("xcb")) {
        *why = needs +
               QStringLiteral(" (QT_QPA_PLATFORM is \"%1\".)").arg(QString::fromLocal8Bit(qpa));
        return std::nullopt;
    }
    // Wayland without sway and no explicit platform is refused and the user is pointed to an X11
    // login. With QT_QPA_PLATFORM=xcb the checks go on to DISPLAY below.
    if (wayland && qpa.isEmpty()) {
        *why = needs + QStringLiteral(" Choose an X11 session (\"on Xorg\") when you log in.");
        return std::nullopt;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        *why = needs + QStringLiteral(" DISPLAY is not set.");
        return std::nullopt;
    }
    // xcb_connect with null reads DISPLAY. On failure it returns a connection flagged with an
    // error rather than null, and xcb_disconnect still frees that connection.
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const bool reachable = !xcb_connection_has_error(probe);
    xcb_disconnect(probe);
    if (!reachable) {
        *why = needs + QStringLiteral(" The X display %1 does not answer.")
                           .arg(qEnvironmentVariable("DISPLAY"));
        return std::nullopt;
    }
    return Session::X11;
}

} // namespace

int main(int argc, char** argv) {
    // A write to an X server that has gone away must fail, not kill the process, so that the
    // connection's error is noticed and the application ends with its message.
    std::signal(SIGPIPE, SIG_IGN);
    // The threaded render loop can stall on software OpenGL (a virtual display).
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    // A frame as soon as one is asked for, not 5 ms later (Qt's default idle time).
    if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QCoreApplication::setApplicationName(QStringLiteral("Kaleidra"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kaleidra"));
    // KALEIDRA_VERSION is a build-time macro; the same string is printed for --version and in the
    // start line.
    QCoreApplication::setApplicationVersion(QStringLiteral(KALEIDRA_VERSION));

    // A browser starts the host with arguments of its own (the extension's origin, or its
    // manifest and id), which are no options of ours.
    if (argc >= 2 && qstrcmp(argv[1], "--native-messaging-host") == 0)
        return runNativeMessagingHost();

    Options options;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // parse() is used rather than process(): an unknown option is reported here with exit code 2,
    // and no QCoreApplication exists yet.
    if (!options.parser.parse(arguments)) {
        std::fprintf(stderr, "kaleidra: %s\nTry kaleidra --help.\n",
                     qPrintable(options.parser.errorText()));
        return 2;
    }
    if (options.isSet("help")) {
        std::printf("%s", qPrintable(options.parser.helpText()));
        std::printf("\nAlt+Tab opens the switcher, Alt+` on the current application's windows "
                    "(the Preferences\nchoose both). While the overlay shows: Tab and Shift+Tab, "
                    "the arrow keys or the wheel\nmove, Return or releasing Alt brings the chosen "
                    "window to the front, Escape dismisses,\nW or Delete closes it, typing "
                    "filters the cards.\n");
        return 0;
    }
    if (options.isSet("version")) {
        std::printf("kaleidra %s\n", KALEIDRA_VERSION);
        return 0;
    }
    // An unknown arrangement is refused before any display is touched. The message lists every
    // rawValue from kAllSwitcherStyles, joined by commas.
    if (options.isSet("arrangement") && !switcherStyleFromRawValue(options.value("arrangement"))) {
        QStringList names;
        for (auto style : kAllSwitcherStyles)
            names << rawValue(style);
        std::fprintf(stderr,
                     "kaleidra: there is no arrangement \"%s\"; the arrangements are: %s.\n",
                     qPrintable(options.value("arrangement")), qPrintable(names.join(", ")));
        return 2;
    }
    // A command for the running Kaleidra: sent over its socket, nothing else started.
    std::optional<RemoteCommand> remote;
    // At most one remote flag may be set: a second one ends with exit code 2 before anything is
    // sent, so --next --previous sends neither.
    for (RemoteCommand command : kAllRemoteCommands) {
        if (!options.isSet(remoteCommandWord(command).constData()))
            continue;
        if (remote) {
            std::fprintf(stderr, "kaleidra: give one of --show, --next, --previous, --commit "
                                 "and --dismiss at a time.\n");
            return 2;
        }
        remote = command;
    }
    if (remote) {
        QString why;
        // Exits 0 only when the running instance took the command; any other Reached value prints
        // why and exits 1.
        if (SingleInstance::sendToRunning(*remote, 3000, &why) == SingleInstance::Reached::Yes)
            return 0;
        std::fprintf(stderr, "kaleidra: %s\n", qPrintable(why));
        return 1;
    }
    const bool demoDesktop = options.isSet("demo");
    std::optional<Session> session;
    // The demo skips choosing a session. With no display variable at all it renders offscreen.
    if (!demoDesktop) {
        QString why;
        session = chooseSession(&why);
        if (!session) {
            std::fprintf(stderr, "kaleidra: %s\n", qPrintable(why));
            return 1;
        }
        // The choice is forced on Qt so that Qt and the backend agree: sway gets the Wayland
        // platform and X11 gets xcb.
        qputenv("QT_QPA_PLATFORM", session == Session::Sway ? "wayland" : "xcb");
    } else if (qEnvironmentVariableIsEmpty("DISPLAY") &&
               qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
               qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen"); // pictures only, with --screenshots
    }
    QApplication app(argc, argv);
    // Closing the last window does not quit: the overlay and the Studio come and go while the
    // process keeps listening for the trigger.
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kaleidra.Kaleidra"));

    // One Kaleidra per session, also when several start at the same moment: the lock
    // decides, and every other start hands over and ends. A restart waits for the Kaleidra
    // that started it to end.
    SingleInstance single;
    QString why;
    // A failed claim with an empty why means another live Kaleidra holds the lock, and only that
    // case hands over. A non-empty why (the folder or lock cannot be trusted or made) ends with
    // the message. --after-restart waits up to 5000 ms for the previous process to let go; a
    // normal start does not wait.
    if (!single.claim(options.isSet("after-restart") ? 5000 : 0, &why)) {
        if (why.isEmpty() &&
            SingleInstance::handOverToRunning(10000, &why) == SingleInstance::Reached::Yes) {
            std::printf("Kaleidra is already running: showing its Studio.\n");
            return 0;
        }
        std::fprintf(stderr, "kaleidra: %s\n", qPrintable(why));
        return 1;
    }

    // Exactly one backend is made: the fake platform with real threading for --demo, sway's over
    // its IPC socket, or else X11. A failed create exits with 1 before anything uses the platform.
    std::unique_ptr<platform::Backend> backend;
    if (demoDesktop) {
        auto demo = std::make_unique<platform::fake::FakePlatform>(
            platform::fake::FakePlatform::Threading::Real);
        populateDemoDesktop(*demo);
        backend = std::move(demo);
    } else if (session == Session::Sway) {
        QString error;
        backend = platform::sway::SwayBackend::create(qEnvironmentVariable("SWAYSOCK"), &error);
        if (!backend) {
            std::fprintf(stderr, "kaleidra: %s.\n", qPrintable(error));
            return 1;
        }
    } else {
        backend = platform::x11::X11Backend::create();
        if (!backend) {
            std::fprintf(stderr, "kaleidra: the X server lacks what Kaleidra needs "
                                 "(a window manager's client list, Composite).\n");
            return 1;
        }
    }
    // Installed before HotkeyManager::shared() and the delegate below ask for Platform::current().
    platform::Platform::install(backend->platform());
    std::printf("Kaleidra %s on %s.\n", KALEIDRA_VERSION, qPrintable(backend->session()));
    if (!demoDesktop) {
        // Installed by the package: the browsers it gives no system-wide manifest reach
        // Kaleidra through this user's own.
        namespace hosts = platform::xdg::nativehosts;
        // An empty host means nothing was found for this program's path, and the browser setup is
        // skipped. A failure only logs a warning: the switcher runs without the browsers.
        const QString host = hosts::systemHost(QCoreApplication::applicationFilePath());
        if (!host.isEmpty())
            if (auto error = hosts::reachOtherBrowsers(
                    host,
                    hosts::userFolders(QDir::homePath(), qEnvironmentVariable("XDG_CONFIG_HOME"))))
                qCWarning(lcStart, "the browsers cannot reach Kaleidra: %s", qPrintable(*error));
    }
    // Flushes the start line before the event loop, so it shows at once even when stdout is a
    // fully buffered pipe.
    std::fflush(stdout);

    auto& windows = WindowManager::shared();
    // --once runs the event loop only until the first scan ends. The handler ignores the change
    // that starts a scan, then prints every window's app name and title and quits.
    if (options.isSet("once")) {
        QObject::connect(&windows, &WindowManager::isScanningChanged, &app, [&] {
            if (windows.isScanning())
                return;
            std::printf("Windows, most recent first:\n");
            for (const auto& item : windows.windows())
                std::printf("  %-10s %s\n", qPrintable(item.appName()),
                            qPrintable(item.windowTitle()));
            std::fflush(stdout);
            app.quit();
        });
        const int code = app.exec();
        // Background work is awaited while the backend is still alive; the backend is destroyed
        // with main's locals on return.
        backend->waitForBackgroundWork();
        return code;
    }

    // The arrangement was checked above, so only a known name, or an empty string when none was
    // given, arrives here.
    SwitcherViewModel::shared().setCurrentStyleText(options.value("arrangement"));
    AppDelegate delegate(platform::Platform::current(), windows, HotkeyManager::shared());
    if (options.isSet("screenshots"))
        delegate.setScreenshotFolder(options.value("screenshots"));
    // The delegate is started before the instance listens, so a handover or remote command finds
    // it running.
    delegate.start();
    // Only makes the shared LaunchAtLoginManager; its return value is not used here.
    LaunchAtLoginManager::shared();
    // When the backend has no browser-extension hub, the handler stays empty and SingleInstance
    // closes such connections.
    SingleInstance::ExtensionHandler extensions;
    if (auto* browsers = backend->browserExtensions())
        extensions = [browsers](QLocalSocket* socket, qint64 pid) {
            browsers->accept(socket, pid);
        };
    // Failing to listen is reported but not fatal: this Kaleidra keeps running, it just cannot be
    // reached from outside.
    if (!single.listen(
            [&delegate] { delegate.showMainWindow(); }, extensions,
            [&delegate](RemoteCommand command) { delegate.performRemoteCommand(command); }, &why))
        std::fprintf(stderr,
                     "kaleidra: %s; kaleidra --next and the others, a second start and "
                     "the browsers' tabs do not reach this Kaleidra.\n",
                     qPrintable(why));

    const int code = app.exec();
    // After the loop ends, the keyboard is released first; then background work is awaited.
    platform::Platform::current().keyboard->releaseKeyboard();
    backend->waitForBackgroundWork();
    return code;
}
