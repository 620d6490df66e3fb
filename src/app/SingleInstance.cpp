#include "app/SingleInstance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace kaleidra {

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}
SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName() {
    // Per user and per display: two desktops of one user each get their own switcher.
    return QStringLiteral("kaleidra-%1-%2")
        .arg(::getuid())
        .arg(QString::fromLocal8Bit(qgetenv("DISPLAY")).remove(QLatin1Char(':')));
}

bool SingleInstance::handOverToRunning() {
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(500))
        return false;
    socket.write("show\n");
    socket.waitForBytesWritten(500);
    return true;
}

void SingleInstance::waitUntilAlone(int waitMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < waitMs) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (!socket.waitForConnected(100))
            return;
        socket.abort();
        QThread::msleep(100);
    }
}

bool SingleInstance::listen(std::function<void()> onHandOver) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(serverName()); // a stale name left by a crash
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
