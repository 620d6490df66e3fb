#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kaleidra {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

QString SingleInstance::lockPath() {
    // Where QLocalServer puts the socket of a plain name.
    return QDir::tempPath() + QLatin1Char('/') + serverName() + QStringLiteral(".lock");
}

bool SingleInstance::claim(int waitMs) {
    if (lockFd_ < 0) {
        // Never through a link someone else placed in the shared folder.
        lockFd_ = ::open(QFile::encodeName(lockPath()).constData(),
                         O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lockFd_ < 0) {
            std::fprintf(stderr, "kaleidra: cannot open the instance lock %s: %s\n",
                         qPrintable(lockPath()), std::strerror(errno));
            return false;
        }
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (clock.elapsed() >= waitMs)
            return false;
        QThread::msleep(20);
    }
}

QString SingleInstance::displayName() {
    // Sway's Wayland display; else the X display (also Xwayland's under another compositor).
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return qEnvironmentVariable("WAYLAND_DISPLAY");
    return qEnvironmentVariable("DISPLAY");
}

QString SingleInstance::serverName() {
    // Per user and per display: two desktops of one user each get their own switcher. X
    // displays are numbered for the whole machine; a Wayland display is named within its
    // runtime folder, which the name therefore includes, as a short hash.
    QString display;
    for (const QChar c : displayName())
        if (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.')
            display += c;
    if (!qEnvironmentVariableIsEmpty("SWAYSOCK") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        display += QLatin1Char('-') +
                   QString::fromLatin1(QCryptographicHash::hash((qgetenv("XDG_RUNTIME_DIR") + '/' +
                                                                 qgetenv("WAYLAND_DISPLAY")),
                                                                QCryptographicHash::Sha1)
                                           .toHex()
                                           .left(8));
    return QStringLiteral("kaleidra-%1-%2").arg(::getuid()).arg(display.right(64));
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

bool SingleInstance::sendLine(const QByteArray& line, int waitMs) {
    // The holder may have taken the lock a moment ago and not be listening yet.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(500)) {
            socket.write(line);
            socket.waitForBytesWritten(500);
            return true;
        }
        if (clock.elapsed() >= waitMs)
            return false;
        QThread::msleep(50);
    }
}

bool SingleInstance::handOverToRunning(int waitMs) { return sendLine("show\n", waitMs); }

bool SingleInstance::sendToRunning(RemoteCommand command, int waitMs) {
    return sendLine(QByteArray(kCommandGreeting) + ' ' + remoteCommandWord(command) + '\n', waitMs);
}

bool SingleInstance::listen(std::function<void()> onHandOver, ExtensionHandler onExtension,
                            CommandHandler onCommand) {
    onHandOver_ = std::move(onHandOver);
    onExtension_ = std::move(onExtension);
    onCommand_ = std::move(onCommand);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder listens, so a name already there was left by a crash.
    QLocalServer::removeServer(serverName());
    if (!server_->listen(serverName()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Nothing said in time ends it.
            QTimer::singleShot(5000, socket, [socket] {
                if (!socket->property("greeted").toBool())
                    socket->abort();
            });
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { greet(socket); });
        }
    });
    return true;
}

void SingleInstance::greet(QLocalSocket* socket) {
    // The first line says who calls: "show" (a later start), "switcher" and a command
    // (kaleidra --next …), or a native messaging host with its browser's process id.
    // Anything else ends it.
    if (socket->property("greeted").toBool())
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 64)
            socket->abort();
        return;
    }
    socket->setProperty("greeted", true);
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
        QObject::disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
        QObject::disconnect(socket, &QLocalSocket::disconnected, nullptr, nullptr);
        onExtension_(socket, pid);
        return;
    }
    socket->abort();
}

} // namespace kaleidra
