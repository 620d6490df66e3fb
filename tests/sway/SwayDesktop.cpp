/*
 * Runs a private headless sway for one test run and starts programs on it, keeping each started
 * pid in children_ so that stop, the destructor, stopChild and waitForExit can end and reap them.
 * start writes a configuration into the temporary runtime folder and launches sway under a
 * watching shell, dropped to nobody when the test runs as root. It then polls that folder until
 * both sway's IPC socket and a Wayland socket appear, and records their names in socket_ and
 * display_. spawn, startFoot and startKaleidra hand those names to their children, so they only
 * reach sway after start has returned true.
 */
#include "SwayDesktop.h"

#include "Children.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kaleidra::test {

namespace {
// The uid and gid that get sway's runtime folder and configuration when the test runs as root; the
// setpriv arguments below pass the same number as text.
constexpr uid_t kNobody = 65534;
}

// Ends whatever is still tracked, so a test that fails or throws leaves neither sway nor its
// clients running.
SwayDesktop::~SwayDesktop() { stop(); }

bool SwayDesktop::start(QString* error, QSize output, const QString& config) {
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder for the runtime folder");
        return false;
    }
    // Running as root decides two later steps: the change of owner and the setpriv wrapper,
    // because sway refuses to run as root.
    const bool root = ::geteuid() == 0;
    QFile conf(dir_.filePath(QStringLiteral("config")));
    // The output line comes first and the caller's lines follow it; the default size, for example,
    // writes "output HEADLESS-1 resolution 1280x800" and then an empty line.
    if (!conf.open(QIODevice::WriteOnly) ||
        conf.write(QStringLiteral("output HEADLESS-1 resolution %1x%2\n%3\n")
                       .arg(output.width())
                       .arg(output.height())
                       .arg(config)
                       .toUtf8()) < 0) {
        *error = QStringLiteral("cannot write sway's configuration");
        return false;
    }
    conf.close();
    // The runtime folder is sway's own, as a login would make it.
    const QByteArray path = QFile::encodeName(dir_.path());
    // As nobody, sway must own its runtime folder to create sockets there and must own its
    // configuration to read it; either chown failing ends start before anything is spawned.
    if (root && (::chown(path.constData(), kNobody, kNobody) != 0 ||
                 ::chown(QFile::encodeName(conf.fileName()).constData(), kNobody, kNobody) != 0)) {
        *error = QStringLiteral("cannot give the runtime folder to nobody");
        return false;
    }
    ::chmod(path.constData(), 0700);

    // The environment is built from nothing, so the test's own display variables cannot leak into
    // sway; the headless backend with the pixman software renderer and no input devices needs no
    // screen, GPU or seat.
    std::vector<std::string> env{"PATH=/usr/local/bin:/usr/bin:/bin",
                                 "HOME=" + dir_.path().toStdString(),
                                 "XDG_RUNTIME_DIR=" + dir_.path().toStdString(),
                                 "WLR_BACKENDS=headless",
                                 "WLR_RENDERER=pixman",
                                 "WLR_LIBINPUT_NO_DEVICES=1"};
    // Sway ends with this process even when a test is killed: as another user it would not
    // get the parent's death signal, so a shell beside it watches this process (gone, or a
    // zombie nobody has reaped yet).
    const QString watch =
        QStringLiteral("sway -c \"$1\" & s=$!; trap 'kill $s; wait $s; exit 0' TERM INT; "
                       "while [ -e /proc/$2/status ] && ! grep -q '^State:.*Z' /proc/$2/status && "
                       "kill -0 $s 2>/dev/null; do sleep 0.5; done; "
                       "kill $s 2>/dev/null; wait $s");
    // The watch script gets the configuration path as $1 and this process's pid as $2; the second
    // "sh" only fills $0.
    QStringList argv{QStringLiteral("sh"), QStringLiteral("-c"), watch,
                     QStringLiteral("sh"), conf.fileName(),      QString::number(::getpid())};
    if (root)
        argv = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                           QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} +
               argv;
    // No stdoutFd is passed, so sway's output is not read.
    const pid_t pid = spawnChild(argv, env);
    if (pid <= 0) {
        *error = QStringLiteral("cannot start sway");
        return false;
    }
    // Pushed first, so the reverse loops in stop signal and reap sway after every client.
    children_.push_back(pid);
    // Up once its IPC socket and its Wayland socket are there.
    const QDir dir(dir_.path());
    const bool up = waitFor(
        [&] {
            // Sockets are not regular files, so QDir::System is needed to list them at all.
            const auto sockets = dir.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
            const auto displays =
                dir.entryList({QStringLiteral("wayland-*")}, QDir::System | QDir::Files);
            // The Wayland name list also matches its lock file, so the first name without ".lock"
            // is taken as the display.
            auto display = std::find_if(displays.begin(), displays.end(), [](const QString& n) {
                return !n.endsWith(QLatin1String(".lock"));
            });
            if (sockets.isEmpty() || display == displays.end())
                return false;
            // Written from inside the poll, so both members hold the names from the pass that
            // succeeded.
            socket_ = dir.filePath(sockets.first());
            display_ = *display;
            return true;
        },
        15000);
    if (!up) {
        *error = QStringLiteral("sway did not come up");
        // sway is already in children_, so stop ends it and its watching shell.
        stop();
        return false;
    }
    return true;
}

// SIGTERM goes to every child, newest first, before any wait, so they end in parallel. Each then
// gets up to 5 s before SIGKILL and another wait, so stop can take at most 10 s per child.
void SwayDesktop::stop() {
    // Clients first, sway last.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        ::kill(*it, SIGTERM);
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if (!waitForChild(*it, 5000)) {
            ::kill(*it, SIGKILL);
            waitForChild(*it, 5000);
        }
    children_.clear();
}

pid_t SwayDesktop::spawn(const QStringList& argv, int* stdoutFd) {
    // Drops the test's own display and runtime variables, so the child can reach only this sway.
    auto env = environmentWithout(
        {"WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=", "SWAYSOCK=", "DISPLAY=", "QT_QPA_PLATFORM="});
    // As root, the child keeps root's own runtime folder clientDir_ and reaches sway's Wayland
    // socket by its full path; otherwise it shares sway's folder and the bare socket name is
    // enough.
    if (::geteuid() == 0) {
        env.push_back("WAYLAND_DISPLAY=" + dir_.filePath(display_).toStdString());
        env.push_back("XDG_RUNTIME_DIR=" + clientDir_.path().toStdString());
    } else {
        env.push_back("WAYLAND_DISPLAY=" + display_.toStdString());
        env.push_back("XDG_RUNTIME_DIR=" + dir_.path().toStdString());
    }
    env.push_back("SWAYSOCK=" + socket_.toStdString());
    const pid_t pid = spawnChild(argv, env, stdoutFd);
    // Only a started child is tracked; a failed start returns -1 and leaves children_ unchanged.
    if (pid > 0)
        children_.push_back(pid);
    return pid;
}

pid_t SwayDesktop::startFoot(const QString& title) {
    return spawn({QStringLiteral("foot"), QStringLiteral("--title"), title, QStringLiteral("sleep"),
                  QStringLiteral("3600")});
}

// The stop callback is stopChild, so a Kaleidra that never says it has started is ended and also
// dropped from children_.
pid_t SwayDesktop::startKaleidra(const QString& path, const QString& home, int milliseconds) {
    return test::startKaleidra(
        path, home, milliseconds,
        [this](const QStringList& argv, int* out) { return spawn(argv, out); },
        [this](auto predicate, int ms) { return waitFor(predicate, ms); },
        [this](pid_t pid) { stopChild(pid); });
}

// A pid leaves children_ only once it has been reaped, so stop never signals or waits on a pid
// that is already gone.
bool SwayDesktop::waitForExit(pid_t pid, int milliseconds, int* status) {
    if (!waitForChild(pid, milliseconds, status))
        return false;
    std::erase(children_, pid);
    return true;
}

// If the child has not ended within 5 s, its pid stays in children_ and stop later sends it
// SIGKILL.
void SwayDesktop::stopChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    waitForExit(pid, 5000);
}

} // namespace kaleidra::test
