#include "app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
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

QString SingleInstance::serverName() {
    // Per user and per display: two desktops of one user each get their own switcher.
    return QStringLiteral("kaleidra-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")).remove(QLatin1Char(':')));
}

bool SingleInstance::handOverToRunning(int waitMs) {
    // The holder may have taken the lock a moment ago and not be listening yet.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(500)) {
            socket.write("show\n");
            socket.waitForBytesWritten(500);
            return true;
        }
        if (clock.elapsed() >= waitMs)
            return false;
        QThread::msleep(50);
    }
}

bool SingleInstance::listen(std::function<void()> onHandOver) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder listens, so a name already there was left by a crash.
    QLocalServer::removeServer(serverName());
    if (!server_->listen(serverName()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this, onHandOver] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (onHandOver)
                onHandOver();
        }
    });
    return true;
}

} // namespace kaleidra
