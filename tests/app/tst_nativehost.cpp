#include "Children.h"
#include "app/SingleInstance.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using kaleidra::SingleInstance;

namespace {
/// A frame as a browser writes it: the length in the machine's byte order, then the bytes.
QByteArray frame(qsizetype size, char seed) {
    QByteArray body(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        body[i] = char(seed + i % 251);
    const quint32 length = quint32(size);
    QByteArray out(4, Qt::Uninitialized);
    std::memcpy(out.data(), &length, 4);
    return out + body;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
} // namespace

/// The relay a browser starts for the extension (kaleidra --native-messaging-host), as the
/// built program: this test is both its browser (its standard input and output) and the
/// Kaleidra it relays to (the instance socket).
class TestNativeHost : public QObject {
    Q_OBJECT

    QTemporaryDir runtime_;
    int listener_ = -1;
    int kaleidra_ = -1; // the host's connection, as Kaleidra holds it
    int toHost_ = -1;   // the host's standard input
    int fromHost_ = -1; // its standard output
    pid_t host_ = 0;

    void listenAsKaleidra() {
        const QByteArray path = QFile::encodeName(SingleInstance::socketPath());
        QVERIFY(!path.isEmpty());
        ::unlink(path.constData());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                0);
        QVERIFY(::listen(listener_, 8) == 0);
    }
    void stopListening() {
        if (kaleidra_ >= 0)
            ::close(kaleidra_);
        if (listener_ >= 0)
            ::close(listener_);
        kaleidra_ = listener_ = -1;
        ::unlink(QFile::encodeName(SingleInstance::socketPath()).constData());
    }
    /// Takes the host's connection and its greeting line.
    QByteArray acceptHost(int ms) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, ms) != 1)
            return {};
        kaleidra_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (kaleidra_ < 0)
            return {};
        QByteArray line;
        char c = 0;
        while (::read(kaleidra_, &c, 1) == 1 && c != '\n')
            line += c;
        setNonBlocking(kaleidra_);
        return line;
    }

    /// Writes `data` into `in` while reading `out` slowly (a little at a time, with pauses),
    /// until as many bytes as were written have come out or nothing moves for 10 seconds.
    static QByteArray pushThrough(int in, int out, const QByteArray& data) {
        QByteArray received;
        qsizetype sent = 0;
        QElapsedTimer still;
        still.start();
        char buffer[16384];
        while (received.size() < data.size() && still.elapsed() < 10000) {
            pollfd fds[2] = {{in, short(sent < data.size() ? POLLOUT : 0), 0}, {out, POLLIN, 0}};
            ::poll(fds, 2, 100);
            if (fds[0].revents & POLLOUT) {
                const ssize_t n =
                    ::write(in, data.constData() + sent,
                            std::size_t(std::min<qsizetype>(data.size() - sent, 1 << 20)));
                if (n > 0) {
                    sent += n;
                    still.restart();
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = ::read(out, buffer, sizeof buffer);
                if (n > 0) {
                    received.append(buffer, n);
                    still.restart();
                } else if (n == 0) {
                    break;
                }
                ::usleep(300); // the slow reader
            }
        }
        return received;
    }

private slots:
    void initTestCase() {
        QVERIFY(runtime_.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
        qputenv("DISPLAY", ":95");
        qunsetenv("WAYLAND_DISPLAY");
        std::signal(SIGPIPE, SIG_IGN);
        listenAsKaleidra();
        int in[2], out[2];
        QVERIFY(::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0);
        const pid_t parent = ::getpid();
        host_ = ::fork();
        if (host_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execl(KALEIDRA_APP, KALEIDRA_APP, "--native-messaging-host",
                    "chrome-extension://test/", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toHost_ = in[1];
        fromHost_ = out[0];
        setNonBlocking(toHost_);
        setNonBlocking(fromHost_);
        QCOMPARE(acceptHost(10000),
                 QByteArray("native-messaging ") + QByteArray::number(::getpid()));
    }

    void cleanupTestCase() {
        if (host_ > 0) {
            ::kill(host_, SIGKILL);
            ::waitpid(host_, nullptr, 0);
        }
        stopListening();
    }

    void bigFramesPassWholeThroughSlowReaders() {
        // Up to the largest frame Kaleidra accepts, each way, with a reader that lags behind.
        const QByteArray fromBrowser =
            frame(1 << 20, 'a') + frame(2 << 20, 'b') + frame(4 << 20, 'c');
        QVERIFY(pushThrough(toHost_, kaleidra_, fromBrowser) == fromBrowser);
        const QByteArray fromKaleidra = frame(1 << 20, 'd') + frame(4 << 20, 'e');
        QVERIFY(pushThrough(kaleidra_, fromHost_, fromKaleidra) == fromKaleidra);
        QCOMPARE(::waitpid(host_, nullptr, WNOHANG), 0);
    }

    void aRestartedKaleidraIsReachedAgainAtOnce() {
        // Kaleidra goes away in the middle of a frame from the browser, and comes back.
        const QByteArray stale = frame(1000, 's');
        QVERIFY(::write(toHost_, stale.constData(), 500) == 500);
        QTest::qWait(100);
        stopListening();
        QVERIFY(::write(toHost_, stale.constData() + 500, std::size_t(stale.size() - 500)) > 0);
        QTest::qWait(300);
        QCOMPARE(::waitpid(host_, nullptr, WNOHANG), 0); // the host waits for it
        listenAsKaleidra();
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(acceptHost(5000),
                 QByteArray("native-messaging ") + QByteArray::number(::getpid()));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        // The stale frame stayed behind; the next comes whole, both ways.
        const QByteArray fresh = frame(3000, 'f');
        QVERIFY(pushThrough(toHost_, kaleidra_, fresh) == fresh);
        const QByteArray hello = frame(20, 'h');
        QVERIFY(pushThrough(kaleidra_, fromHost_, hello) == hello);
    }

    void theBrowsersEndIsTheHosts() {
        ::close(toHost_);
        toHost_ = -1;
        int status = 0;
        QVERIFY(kaleidra::test::waitForChild(host_, 5000, &status));
        host_ = 0;
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestNativeHost)
#include "tst_nativehost.moc"
