#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {
Q_LOGGING_CATEGORY(lcInstance, "kaleidra.instance")
} // namespace

namespace kaleidra {

namespace {
constexpr int kGreetingMs = 5000; ///< a connection that says nothing for this long ends
constexpr int kIdleMs = 1000;     ///< past the cap, one quiet this long may be dropped
constexpr int kPauseMs = 200;     ///< a listener out of descriptors waits this long

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString errorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool onSway() {
    return !qEnvironmentVariableIsEmpty("SWAYSOCK") &&
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString shortHash(const QByteArray& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(12));
}

/// Whether the folder is this user's alone: a real folder (no link), owned by the user, that
/// no one else may enter. Else why not.
bool isPrivateFolder(const QString& path, QString* why) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        *why = QStringLiteral("cannot use the folder %1: %2").arg(path, errorText());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *why =
            QStringLiteral("the folder %1 belongs to user %2, not to you").arg(path).arg(st.st_uid);
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        *why = QStringLiteral("other users may enter the folder %1 (mode %2; chmod 700 it)")
                   .arg(path)
                   .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
        return false;
    }
    return true;
}

/// Puts the text in `why` when the caller asked for a reason.
void explain(QString* why, const QString& text) {
    if (why)
        *why = text;
}

/// The Unix socket address of this path; false, with why, when the path is too long for one.
bool unixAddress(const QString& path, sockaddr_un* address, QString* why) {
    const QByteArray name = QFile::encodeName(path);
    *address = {};
    if (name.isEmpty() || std::size_t(name.size()) >= sizeof(address->sun_path)) {
        explain(
            why,
            QStringLiteral("the socket path %1 is longer than a socket's name may be").arg(path));
        return false;
    }
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, name.constData(), std::size_t(name.size()));
    return true;
}

bool lockFree(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true; // no lock file: no Kaleidra has run here
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return free;
}
} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    for (QLocalSocket* socket : connections_.keys())
        socket->disconnect(this);
    if (listenFd_ >= 0) {
        // Still ours, since we still hold the lock: the next Kaleidra finds no stale name.
        ::unlink(QFile::encodeName(socketPath_).constData());
        ::close(listenFd_);
    }
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::displayName() {
    // Sway's Wayland display; else the X display (also Xwayland's under another compositor).
    if (onSway())
        return qEnvironmentVariable("WAYLAND_DISPLAY");
    return qEnvironmentVariable("DISPLAY");
}

QString SingleInstance::instanceKey() {
    if (onSway()) {
        // A Wayland display is a socket, named within its runtime folder unless absolute.
        QString path = qEnvironmentVariable("WAYLAND_DISPLAY");
        if (!path.startsWith(QLatin1Char('/')))
            path = qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + path;
        return QStringLiteral("wayland-") + shortHash(QDir::cleanPath(path).toUtf8());
    }
    // [host]:display[.screen]; the screen is one of the display's, the same desktop.
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("x11-none");
    static const QRegularExpression form(
        QStringLiteral(R"(^([A-Za-z0-9._-]{0,64}):0*(\d{1,9})(?:\.\d{1,9})?$)"));
    const QRegularExpressionMatch m = form.match(display);
    if (!m.hasMatch())
        return QStringLiteral("x11-") + shortHash(display.toUtf8());
    QString host = m.captured(1).toLower();
    if (host == QLatin1String("unix"))
        host.clear(); // unix:0 is :0's socket
    const QString number = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    return host.isEmpty() ? QStringLiteral("x11-") + number
                          : QStringLiteral("x11-%1-%2").arg(host, number);
}

std::optional<QString> SingleInstance::folder(QString* why) {
    QString reason;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        if (!QDir::isAbsolutePath(runtime))
            reason = QStringLiteral("XDG_RUNTIME_DIR (%1) is not an absolute path").arg(runtime);
        else if (isPrivateFolder(runtime, &reason))
            return QDir::cleanPath(runtime);
        explain(why, reason + QStringLiteral(": Kaleidra keeps its socket and lock only in a "
                                             "folder of yours alone"));
        return std::nullopt;
    }
    // No session runtime folder (a start outside a login session): one of the user's own
    // under their cache folder, per machine, since a home folder may be shared by several.
    // The home is the account's, not $HOME, so that every program of the user finds the same
    // one (a browser may run its native messaging host with a home of its own).
    const passwd* account = ::getpwuid(::getuid());
    const QString home = account && account->pw_dir && *account->pw_dir
                             ? QFile::decodeName(account->pw_dir)
                             : QDir::homePath();
    const QString cache = home + QStringLiteral("/.cache");
    QString host = QSysInfo::machineHostName();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString path = QDir::cleanPath(cache + QStringLiteral("/kaleidra-") + host.left(64));
    QDir().mkpath(cache);
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        explain(why, QStringLiteral("cannot make the folder %1 for Kaleidra's socket and lock: %2")
                         .arg(path, errorText()));
        return std::nullopt;
    }
    if (!isPrivateFolder(path, &reason)) {
        explain(why, reason + QStringLiteral(": Kaleidra keeps its socket and lock only in a "
                                             "folder of yours alone"));
        return std::nullopt;
    }
    return path;
}

QString SingleInstance::socketPathIn(const QString& folder) {
    return folder + QStringLiteral("/kaleidra-") + instanceKey();
}

QString SingleInstance::socketPath() {
    const auto dir = folder();
    return dir ? socketPathIn(*dir) : QString();
}

QString SingleInstance::lockPath() {
    const QString socket = socketPath();
    return socket.isEmpty() ? QString() : socket + QStringLiteral(".lock");
}

bool SingleInstance::claim(int waitMs, QString* why) {
    if (lockFd_ < 0) {
        const auto dir = folder(why);
        if (!dir)
            return false;
        socketPath_ = socketPathIn(*dir);
        const QString path = socketPath_ + QStringLiteral(".lock");
        lockFd_ = ::open(QFile::encodeName(path).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ < 0) {
            explain(why,
                    QStringLiteral("cannot open the instance lock %1: %2").arg(path, errorText()));
            return false;
        }
        struct stat st {};
        if (::fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
            explain(why, QStringLiteral("the instance lock %1 is not a file of yours (it belongs "
                                        "to user %2); it was left alone")
                             .arg(path)
                             .arg(st.st_uid));
            ::close(lockFd_);
            lockFd_ = -1;
            return false;
        }
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            explain(why, QStringLiteral("cannot take the instance lock %1.lock: %2")
                             .arg(socketPath_, errorText()));
            return false;
        }
        if (clock.elapsed() >= waitMs)
            return false; // another Kaleidra holds it: `why` stays empty
        QThread::msleep(20);
    }
}

QByteArray remoteCommandWord(RemoteCommand command) {
    switch (command) {
    case RemoteCommand::Show:
        return "show";
    case RemoteCommand::Next:
        return "next";
    case RemoteCommand::Previous:
        return "previous";
    case RemoteCommand::Commit:
        return "commit";
    case RemoteCommand::Dismiss:
        return "dismiss";
    }
    return {};
}

std::optional<RemoteCommand> remoteCommandFromWord(const QByteArray& word) {
    for (RemoteCommand command : kAllRemoteCommands)
        if (remoteCommandWord(command) == word)
            return command;
    return std::nullopt;
}

int SingleInstance::connectToRunning(Reached* failure, QString* why) {
    const auto dir = folder(why);
    const QString path = dir ? socketPathIn(*dir) : QString();
    sockaddr_un address{};
    if (!dir || !unixAddress(path, &address, why)) {
        *failure = Reached::NotTrusted;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *failure = Reached::NoAnswer;
        explain(why, QStringLiteral("cannot make a socket: %1").arg(errorText()));
        return -1;
    }
    // A busy listener's queue makes connect wait for room, this long at most; so do writes.
    const timeval patience{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    int connected = -1;
    do
        connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        ::close(fd);
        // Whether one runs, the lock says.
        *failure = lockFree(path + QStringLiteral(".lock")) ? Reached::NoneRuns : Reached::NoAnswer;
        return -1;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        *failure = Reached::NotTrusted;
        explain(why, QStringLiteral("the socket %1 is served by user %2's process %3, not by "
                                    "yours: nothing was sent to it")
                         .arg(path)
                         .arg(peer.uid)
                         .arg(peer.pid));
        return -1;
    }
    return fd;
}

SingleInstance::Reached SingleInstance::sendLine(const QByteArray& line, int waitMs, QString* why) {
    // The holder may have taken the lock a moment ago and not be listening yet, or be busy
    // with many connections at once: while one runs, it is asked again.
    const QString display = displayName().isEmpty() ? QStringLiteral("none") : displayName();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        Reached failure = Reached::NoneRuns;
        const int fd = connectToRunning(&failure, why);
        if (fd >= 0) {
            qsizetype sent = 0;
            while (sent < line.size()) {
                const ssize_t n =
                    ::write(fd, line.constData() + sent, std::size_t(line.size() - sent));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(fd);
            if (sent == line.size())
                return Reached::Yes;
            failure = Reached::NoAnswer;
        }
        if (failure == Reached::NotTrusted)
            return failure;
        // None running is final soon: one may be starting this moment, but not for long.
        const qint64 patience = failure == Reached::NoneRuns ? std::min(waitMs, 1000) : waitMs;
        if (clock.elapsed() >= patience) {
            explain(why, failure == Reached::NoneRuns
                             ? QStringLiteral("no Kaleidra runs on this display (%1); start it "
                                              "first.")
                                   .arg(display)
                             : QStringLiteral("a Kaleidra runs on this display (%1) but did not "
                                              "answer in time.")
                                   .arg(display));
            return failure;
        }
        QThread::msleep(50);
    }
}

SingleInstance::Reached SingleInstance::handOverToRunning(int waitMs, QString* why) {
    return sendLine("show\n", waitMs, why);
}

SingleInstance::Reached SingleInstance::sendToRunning(RemoteCommand command, int waitMs,
                                                      QString* why) {
    return sendLine(QByteArray(kCommandGreeting) + ' ' + remoteCommandWord(command) + '\n', waitMs,
                    why);
}

bool SingleInstance::listen(std::function<void()> onHandOver, ExtensionHandler onExtension,
                            CommandHandler onCommand, QString* why) {
    onHandOver_ = std::move(onHandOver);
    onExtension_ = std::move(onExtension);
    onCommand_ = std::move(onCommand);
    if (lockFd_ < 0) {
        explain(why, QStringLiteral("the instance lock is not held"));
        return false;
    }
    const QString& path = socketPath_;
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (!unixAddress(path, &address, why))
        return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        if (st.st_uid != ::getuid()) {
            explain(why, QStringLiteral("%1 belongs to user %2, not to you; it was left alone")
                             .arg(path)
                             .arg(st.st_uid));
            return false;
        }
        // Only the lock's holder listens, so a name already there was left by a crash.
        ::unlink(name.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(name.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        explain(why, QStringLiteral("cannot listen on %1: %2").arg(path, errorText()));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    listenFd_ = fd;
    notifier_ = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    resume_ = new QTimer(this);
    resume_->setSingleShot(true);
    connect(resume_, &QTimer::timeout, this, [this] {
        notifier_->setEnabled(true);
        acceptPending();
    });
    return true;
}

void SingleInstance::acceptPending() {
    auto pause = [this](int ms) {
        notifier_->setEnabled(false);
        resume_->start(ms);
    };
    // A few at a time, so that a flood of connections leaves room for everything else.
    for (int i = 0; i < 16; ++i) {
        if (connections_.size() >= kMaxConnections && !dropIdlest()) {
            // Every one busy: the rest wait in the queue.
            pause(kPauseMs / 4);
            return;
        }
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors (or memory): the connections wait in the queue until some
            // are free again; listening goes on.
            if (!toldOfLimit_)
                qCWarning(lcInstance,
                          "cannot take a connection on the instance socket now (%s); it waits.",
                          std::strerror(errno));
            toldOfLimit_ = true;
            dropIdlest();
            pause(kPauseMs);
            return;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != ::getuid()) {
            if (!toldOfStranger_)
                qCWarning(lcInstance,
                          "refused a connection to the instance socket from user %u (process "
                          "%d): only your own programs are heard.",
                          unsigned(peer.uid), int(peer.pid));
            toldOfStranger_ = true;
            ::close(fd);
            continue;
        }
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd)) {
            ::close(fd);
            delete socket;
            continue;
        }
        connections_.insert(socket, Connection{nowMs(), false, false});
        connect(socket, &QObject::destroyed, this, [this, socket] { connections_.remove(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            // Ours until greeted as a browser's; the extensions' hub ends its own.
            if (connections_.contains(socket) && !connections_[socket].handedOver)
                socket->deleteLater();
            forget(socket);
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            auto it = connections_.find(socket);
            if (it == connections_.end())
                return;
            it->lastHeardMs = nowMs();
            if (!it->greeted)
                greet(socket);
        });
        QTimer::singleShot(kGreetingMs, socket, [this, socket] {
            if (connections_.contains(socket) && !connections_[socket].greeted)
                socket->abort();
        });
    }
}

bool SingleInstance::dropIdlest() {
    const qint64 now = nowMs();
    // Only one quiet for a while: a new one may not have been read yet. One that has not
    // said who it is goes before a browser's that is merely quiet.
    QLocalSocket* idlest = nullptr;
    std::pair<bool, qint64> quietest{false, kIdleMs - 1};
    for (auto it = connections_.cbegin(); it != connections_.cend(); ++it) {
        const qint64 quiet = now - it->lastHeardMs;
        const std::pair<bool, qint64> rank{!it->greeted, quiet};
        if (quiet >= kIdleMs && rank > quietest) {
            quietest = rank;
            idlest = it.key();
        }
    }
    if (!idlest)
        return false;
    const bool ours = !connections_[idlest].handedOver;
    connections_.remove(idlest);
    idlest->abort();
    if (ours)
        idlest->deleteLater();
    return true;
}

void SingleInstance::forget(QLocalSocket* socket) { connections_.remove(socket); }

void SingleInstance::greet(QLocalSocket* socket) {
    // The first line says who calls: "show" (a later start), "switcher" and a command
    // (kaleidra --next …), or a native messaging host with its browser's process id.
    // Anything else ends it.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64)
            socket->abort();
        return;
    }
    connections_[socket].greeted = true;
    const QByteArray line = socket->readLine(65).trimmed();
    const QList<QByteArray> words = line.split(' ');
    if (line == "show") {
        if (onHandOver_)
            onHandOver_();
        socket->disconnectFromServer();
        return;
    }
    if (words.size() == 2 && words.front() == kCommandGreeting) {
        const auto command = remoteCommandFromWord(words[1]);
        if (command && onCommand_)
            onCommand_(*command);
        socket->disconnectFromServer();
        return;
    }
    bool ok = false;
    const qint64 pid = words.size() == 2 ? words[1].toLongLong(&ok) : 0;
    if (words.front() == kExtensionGreeting && ok && pid > 0 && onExtension_) {
        connections_[socket].handedOver = true;
        onExtension_(socket, pid);
        return;
    }
    socket->abort();
}

} // namespace kaleidra
