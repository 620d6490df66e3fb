#include "../RunProgram.h"
#include "Children.h"
#include "XDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using kaleidra::test::Run;
using kaleidra::test::XDesktop;

namespace {
constexpr uid_t kNobody = 65534;

/// Connects to a Unix socket without waiting; -1 when it cannot.
int connectTo(const QString& path) {
    sockaddr_un address{};
    const QByteArray name = QFile::encodeName(path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Connections to a socket that say nothing, held until it ends; this process may hold more
/// than its usual limit of descriptors meanwhile.
class Flood {
public:
    Flood(const QString& path, int count) {
        ::getrlimit(RLIMIT_NOFILE, &own_);
        const rlimit raised{std::max<rlim_t>(own_.rlim_cur, 4096),
                            std::max<rlim_t>(own_.rlim_max, 4096)};
        ::setrlimit(RLIMIT_NOFILE, &raised);
        for (int i = 0; i < count; ++i)
            if (const int fd = connectTo(path); fd >= 0)
                fds_.push_back(fd);
    }
    ~Flood() {
        for (int fd : fds_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &own_);
    }
    std::size_t size() const { return fds_.size(); }

private:
    rlimit own_{};
    std::vector<int> fds_;
};

/// At most this many connections are open in Kaleidra at once.
constexpr int kConnectionCap = 64;

int openDescriptors(pid_t pid) {
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)
                   .size());
}
} // namespace

/// One Kaleidra per user and display, on a machine other users share: its socket and lock
/// where no one else can stand in for them, whatever the display is called, through a
/// flood of connections and a burst of commands. The real program on a real desktop; a
/// second user is `nobody`, as the suite runs as root.
class TestInstance : public QObject {
    Q_OBJECT

    XDesktop desktop_;
    QTemporaryDir home_;
    QTemporaryDir runtime_; // the session's runtime folder (0700)
    pid_t app_ = 0;
    QString errors_;       // Kaleidra's standard error goes here
    QTemporaryDir shared_; // where the other user may write
    pid_t squatter_ = 0;

    /// The name in the shared /tmp that Kaleidra's socket once had on this display.
    QString oldName() const {
        return QStringLiteral("/tmp/kaleidra-%1-%2").arg(::getuid()).arg(desktop_.display().mid(1));
    }

    static bool asRoot() { return ::geteuid() == 0; }
    static int step() {
        return qEnvironmentVariableIsSet("TSAN_OPTIONS") ||
                       qEnvironmentVariableIsSet("ASAN_OPTIONS")
                   ? 4
                   : 1;
    }

    QProcessEnvironment environment(const QString& display, const QString& runtime) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("QT_QPA_PLATFORM"));
        e.insert(QStringLiteral("DISPLAY"), display);
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
        e.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
        return e;
    }
    /// Kaleidra with these arguments, to its end.
    Run run(const QStringList& arguments, const QString& display = {}, QString runtime = {}) {
        return kaleidra::test::runProgram(
            QStringLiteral(KALEIDRA_APP), arguments,
            environment(display.isEmpty() ? desktop_.display() : display,
                        runtime.isEmpty() ? runtime_.path() : runtime),
            60000);
    }
    /// Kaleidra running on the desktop with its errors in a file; its pid once launched.
    pid_t start(const QString& runtime, const QString& errors) {
        std::vector<std::string> env;
        const QProcessEnvironment e = environment(desktop_.display(), runtime);
        for (const QString& key : e.keys())
            env.push_back((key + QLatin1Char('=') + e.value(key)).toStdString());
        int out = -1;
        const pid_t pid = kaleidra::test::spawnChild(
            {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" 2>\"$1\""), QStringLiteral(KALEIDRA_APP), errors},
            env, &out);
        if (pid <= 0)
            return 0;
        QByteArray seen;
        const bool launched = desktop_.waitFor(
            [&] { return kaleidra::test::outputHolds(out, seen, "launched successfully"); },
            30000 * step());
        kaleidra::test::closeFd(out);
        if (!launched) {
            ::kill(pid, SIGKILL);
            kaleidra::test::waitForChild(pid, 5000);
            return 0;
        }
        return pid;
    }
    void stop(pid_t& pid) {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            if (!kaleidra::test::waitForChild(pid, 10000)) {
                ::kill(pid, SIGKILL);
                kaleidra::test::waitForChild(pid, 5000);
            }
        }
        pid = 0;
    }
    static QString readText(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString errorsSoFar() const { return readText(errors_); }
    /// A program run as the other user, `nobody`; its pid.
    pid_t asNobody(const QStringList& argv) {
        QStringList full{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                         QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                         QStringLiteral("--")};
        full << argv;
        return kaleidra::test::spawnChild(full, kaleidra::test::environmentWithout({}), nullptr);
    }
    QString socketPath() const {
        return runtime_.path() + QStringLiteral("/kaleidra-x11-") + desktop_.display().mid(1);
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(desktop_.start(&error), qPrintable(error));
        errors_ = home_.path() + QStringLiteral("/errors.txt");
        ::chmod(QFile::encodeName(shared_.path()).constData(), 0777);
        if (asRoot()) {
            // Another user took the names Kaleidra once used in the shared /tmp before it
            // started: a listening socket and a held lock.
            const QString ready = shared_.path() + QStringLiteral("/ready");
            // Whatever an earlier Kaleidra left under those names goes first.
            QFile::remove(oldName());
            QFile::remove(oldName() + QStringLiteral(".lock"));
            const char* squatter = R"(
import fcntl, os, socket, sys
name, heard, ready = sys.argv[1:4]
lock = open(name + ".lock", "w"); fcntl.flock(lock, fcntl.LOCK_EX)
s = socket.socket(socket.AF_UNIX); s.bind(name); os.chmod(name, 0o777); s.listen(64)
open(ready, "w").close()
while True:
    c, _ = s.accept(); data = c.recv(65536)
    with open(heard, "ab") as f: f.write(data + b"\n")
    c.close()
)";
            squatter_ = asNobody({QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                                  QString::fromLatin1(squatter), oldName(),
                                  shared_.path() + QStringLiteral("/heard"), ready});
            QVERIFY(squatter_ > 0);
            QVERIFY(desktop_.waitFor([&] { return QFile::exists(ready); }, 10000));
        }
        app_ = start(runtime_.path(), errors_);
        QVERIFY2(app_ > 0, qPrintable(errorsSoFar()));
    }

    void cleanup() {
        if (QTest::currentTestFailed())
            qInfo("Kaleidra said: %s", qPrintable(errorsSoFar()));
    }

    void cleanupTestCase() {
        stop(app_);
        if (squatter_ > 0) {
            ::kill(squatter_, SIGKILL);
            kaleidra::test::waitForChild(squatter_, 5000);
            QFile::remove(oldName());
            QFile::remove(oldName() + QStringLiteral(".lock"));
        }
    }

    void theSocketAndLockAreTheUsersAlone() {
        // Its socket and lock are in the session's own folder, for this user only.
        QFileInfo socket(socketPath());
        QVERIFY2(socket.exists(), qPrintable(socketPath()));
        QCOMPARE(int(socket.permissions() &
                     (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup)),
                 0);
        QVERIFY(QFileInfo::exists(socketPath() + QStringLiteral(".lock")));
        // Commands reach it, and nothing reaches the other user who took the old names.
        for (const char* command : {"--show", "--dismiss"}) {
            const Run r = run({QString::fromLatin1(command)});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
        if (squatter_ <= 0)
            QSKIP("acting as a second user needs root");
        QVERIFY(!QFile::exists(shared_.path() + QStringLiteral("/heard")));
    }

    void aStrangersConnectionIsClosed() {
        // Were the folder opened to others, another user's connection is still refused.
        if (!asRoot())
            QSKIP("acting as a second user needs root");
        QVERIFY(app_ > 0);
        const QByteArray folder = QFile::encodeName(runtime_.path());
        ::chmod(folder.constData(), 0711);
        ::chmod(QFile::encodeName(socketPath()).constData(), 0777);
        auto restore = qScopeGuard([&] {
            ::chmod(QFile::encodeName(socketPath()).constData(), 0600);
            ::chmod(folder.constData(), 0700);
        });
        QTemporaryDir shared;
        ::chmod(QFile::encodeName(shared.path()).constData(), 0777);
        const QString told = shared.path() + QStringLiteral("/told");
        const char* stranger = R"(
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(10)
try:
    s.sendall(b"show\n"); left = s.recv(1) == b""
except (BrokenPipeError, ConnectionResetError):
    left = True
open(sys.argv[2], "w").write("closed" if left else "open")
)";
        const pid_t other = asNobody({QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                                      QString::fromLatin1(stranger), socketPath(), told});
        QVERIFY(kaleidra::test::waitForChild(other, 15000));
        QFile answer(told);
        QVERIFY(answer.open(QIODevice::ReadOnly));
        QCOMPARE(answer.readAll(), QByteArray("closed"));
        QTRY_VERIFY_WITH_TIMEOUT(errorsSoFar().contains(QStringLiteral(
                                     "refused a connection to the instance socket from user "
                                     "65534")),
                                 5000);
        // Not heard: no Studio came up for it.
        QTest::qWait(500 * step());
        for (xcb_window_t w : desktop_.managedClients())
            QVERIFY(desktop_.windowName(w) != QLatin1String("Kaleidra"));
    }

    void aFolderNotTheUsersAloneIsRefused_data() {
        QTest::addColumn<int>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("says");
        QTest::newRow("another user's") << int(kNobody) << 0700 << "belongs to user 65534";
        QTest::newRow("open to others") << int(::getuid()) << 0755 << "other users may enter";
    }

    void aFolderNotTheUsersAloneIsRefused() {
        QFETCH(int, owner);
        QFETCH(int, mode);
        QFETCH(QString, says);
        if (owner != int(::getuid()) && !asRoot())
            QSKIP("a folder of another user needs root");
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.path());
        QCOMPARE(::chown(path.constData(), uid_t(owner), gid_t(-1)), 0);
        QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
        // Neither a start nor a command uses it, and each says why.
        for (const QStringList& arguments : {QStringList{}, QStringList{"--next"}}) {
            const Run r = run(arguments, {}, folder.path());
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains(says) && r.err.contains(folder.path()) &&
                         r.err.contains(QStringLiteral("a folder of yours alone")),
                     qPrintable(r.err));
        }
        QVERIFY(QDir(folder.path()).isEmpty());
        ::chown(path.constData(), ::getuid(), gid_t(-1));
    }

    void oneKaleidraPerDisplayWhateverItsName_data() {
        QTest::addColumn<QString>("display");
        const QString number = desktop_.display().mid(1);
        QTest::newRow(":N.0") << QStringLiteral(":%1.0").arg(number);
        QTest::newRow("unix:N") << QStringLiteral("unix:%1").arg(number);
    }

    void oneKaleidraPerDisplayWhateverItsName() {
        QFETCH(QString, display);
        QVERIFY(app_ > 0);
        const Run second = run({}, display);
        QCOMPARE(second.code, 0);
        QVERIFY2(second.out.contains(QStringLiteral("already running: showing its Studio")),
                 qPrintable(second.out + second.err));
        const Run command = run({QStringLiteral("--dismiss")}, display);
        QVERIFY2(command.code == 0, qPrintable(command.err));
    }

    void anotherKaleidraHoldingTheTriggerIsNamed() {
        // A second Kaleidra that does not see the first's lock (another runtime folder) finds
        // Alt+Tab taken, and says by whom.
        QVERIFY(app_ > 0);
        QTemporaryDir otherRuntime;
        const QString otherErrors = home_.path() + QStringLiteral("/other-errors.txt");
        pid_t other = start(otherRuntime.path(), otherErrors);
        QVERIFY(other > 0);
        auto end = qScopeGuard([&] { stop(other); });
        const QString expected =
            QStringLiteral("another Kaleidra (process %1) holds Alt+Tab").arg(app_);
        QTRY_VERIFY2_WITH_TIMEOUT(readText(otherErrors).contains(expected),
                                  qPrintable(readText(otherErrors)), 10000 * step());
    }

    void theListenerOutlivesRunningOutOfDescriptors() {
        // Kaleidra left a few descriptors, then a flood of connections: it waits for
        // descriptors and goes on listening, and its socket stays where it is.
        QVERIFY(app_ > 0);
        if (qEnvironmentVariableIsSet("ASAN_OPTIONS"))
            QSKIP("UBSan's own checks need descriptors: out of them, it reports any virtual call");
        rlimit original{};
        QCOMPARE(::prlimit(app_, RLIMIT_NOFILE, nullptr, &original), 0);
        const rlimit tight{rlim_t(openDescriptors(app_) + 8), original.rlim_max};
        QCOMPARE(::prlimit(app_, RLIMIT_NOFILE, &tight, nullptr), 0);
        auto restore = qScopeGuard([&] { ::prlimit(app_, RLIMIT_NOFILE, &original, nullptr); });
        {
            Flood flood(socketPath(), 300);
            QVERIFY(flood.size() > 100);
            QTRY_VERIFY_WITH_TIMEOUT(errorsSoFar().contains(QStringLiteral(
                                         "cannot take a connection on the instance socket")),
                                     5000 * step());
            QTest::qWait(1500);
            QVERIFY(QFileInfo::exists(socketPath()));
        }
        ::prlimit(app_, RLIMIT_NOFILE, &original, nullptr);
        for (const char* command : {"--show", "--dismiss"}) {
            const Run r = run({QString::fromLatin1(command)});
            QVERIFY2(r.code == 0, qPrintable(r.err));
        }
    }

    void idleConnectionsAreBounded() {
        // With descriptors to spare, a flood of connections that say nothing is bounded.
        QVERIFY(app_ > 0);
        const int inUse = openDescriptors(app_);
        {
            Flood flood(socketPath(), 300);
            QTest::qWait(2500 * step());
            QVERIFY2(openDescriptors(app_) <= inUse + kConnectionCap + 8,
                     qPrintable(QString::number(openDescriptors(app_))));
        }
        QVERIFY(QFileInfo::exists(socketPath()));
        const Run after = run({QStringLiteral("--dismiss")});
        QVERIFY2(after.code == 0, qPrintable(after.err));
    }

    void commandsAtOnce() {
        // Many commands started at the same moment each reach the Kaleidra that runs, also
        // while it is too busy to take them for a moment (here: stopped for a second and a
        // half, as a loaded machine may hold it).
        QVERIFY(app_ > 0);
        ::kill(app_, SIGSTOP);
        auto resume = qScopeGuard([&] { ::kill(app_, SIGCONT); });
        const int count = step() > 1 ? 50 : 200;
        const QProcessEnvironment e = environment(desktop_.display(), runtime_.path());
        std::vector<std::string> env;
        for (const QString& key : e.keys())
            env.push_back((key + QLatin1Char('=') + e.value(key)).toStdString());
        std::vector<pid_t> commands;
        for (int i = 0; i < count; ++i)
            commands.push_back(kaleidra::test::spawnChild(
                {QStringLiteral(KALEIDRA_APP), QStringLiteral("--next")}, env, nullptr));
        QTest::qWait(1500);
        ::kill(app_, SIGCONT);
        int reached = 0;
        for (pid_t pid : commands) {
            int status = 0;
            if (pid > 0 && kaleidra::test::waitForChild(pid, 60000, &status) && WIFEXITED(status) &&
                WEXITSTATUS(status) == 0)
                ++reached;
        }
        QCOMPARE(reached, count);
        const Run r = run({QStringLiteral("--dismiss")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(::waitpid(app_, nullptr, WNOHANG), 0); // still running
    }
};

QTEST_GUILESS_MAIN(TestInstance)
#include "tst_instance.moc"
