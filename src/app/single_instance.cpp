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
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections_);
    listenCheck_.setInterval(kListenCheckInterval);
    connect(&listenCheck_, &QTimer::timeout, this, [this] {
        if (!server_.isListening()) listen_();
    });
}

QString SingleInstance::socketPath() const { return RuntimeFolder() + QLatin1Char('/') + name_ + QStringLiteral(".sock"); }

std::chrono::milliseconds SingleInstance::listenCheckInterval() const { return listenCheck_.intervalAsDuration(); }

void SingleInstance::setListenCheckInterval(std::chrono::milliseconds interval) { listenCheck_.setInterval(interval); }

void SingleInstance::acceptConnections_() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (s->readAll().startsWith("raise")) emit raiseRequested();
            s->disconnectFromServer();
        });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // A connection that says nothing gives its descriptor back.
        QTimer::singleShot(silentTimeout_, s, [s] {
            s->abort();
            s->deleteLater();
        });
    }
}

void SingleInstance::listen_() {
    const QString path = socketPath();
    QLocalServer::removeServer(path);  // we hold the lock, so any socket there is stale
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(path);
}

bool SingleInstance::acquire() {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);  // a lock left by a crashed instance is found stale by its pid
    if (!lock_->tryLock(100)) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(1000)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
        }
        return false;
    }
    listen_();
    listenCheck_.start();
    return true;
}

}  // namespace dravo
