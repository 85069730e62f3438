#include "app/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace dravo {

namespace {
QString RuntimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}
}  // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {
    lockPath_ = RuntimeFolder() + QLatin1Char('/') + name_ + QStringLiteral(".lock");
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_.nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().startsWith("raise")) emit raiseRequested();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

bool SingleInstance::acquire() {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);  // a lock left by a crashed instance is found stale by its pid
    if (!lock_->tryLock(100)) {
        QLocalSocket socket;
        socket.connectToServer(RuntimeFolder() + QLatin1Char('/') + name_ + QStringLiteral(".sock"));
        if (socket.waitForConnected(1000)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
        }
        return false;
    }
    const QString socketPath = RuntimeFolder() + QLatin1Char('/') + name_ + QStringLiteral(".sock");
    QLocalServer::removeServer(socketPath);  // we hold the lock, so any socket there is stale
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(socketPath);
    return true;
}

}  // namespace dravo
