#include "app/single_instance.h"

#include <QLocalSocket>
#include <QPointer>

#include "cli/command_run.h"

namespace dravo {

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {
    const cli::InstanceFolderInfo folder = cli::InstanceFolder();
    folder_ = folder.path;
    problem_ = folder.error;
    if (!folder_.isEmpty()) lockPath_ = folder_ + QLatin1Char('/') + name_ + QStringLiteral(".lock");
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections_);
    listenCheck_.setInterval(kListenCheckInterval);
    connect(&listenCheck_, &QTimer::timeout, this, [this] {
        if (!server_.isListening()) listen_();
    });
}

QString SingleInstance::socketPath() const {
    return folder_.isEmpty() ? QString() : folder_ + QLatin1Char('/') + name_ + QStringLiteral(".sock");
}

std::chrono::milliseconds SingleInstance::listenCheckInterval() const { return listenCheck_.intervalAsDuration(); }

void SingleInstance::setListenCheckInterval(std::chrono::milliseconds interval) { listenCheck_.setInterval(interval); }

namespace {
// What a connection has said so far, and whether it brought a command (then it is not silent).
const char* const kBuffer = "dravoBuffer";
const char* const kTaken = "dravoCommandTaken";
}  // namespace

void SingleInstance::acceptConnections_() {
    while (QLocalSocket* s = server_.nextPendingConnection()) {
        connect(s, &QLocalSocket::readyRead, this, [this, s] { read_(s); });
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        // A connection that says nothing, or not a whole request, gives its descriptor back; one
        // whose command runs is answered within the command's own bound.
        QTimer::singleShot(silentTimeout_, s, [s] {
            if (s->property(kTaken).toBool()) return;
            s->abort();
            s->deleteLater();
        });
    }
}

void SingleInstance::read_(QLocalSocket* s) {
    if (s->property(kTaken).toBool()) {
        s->readAll();  // one command a connection: anything after it is ignored
        return;
    }
    QByteArray buffer = s->property(kBuffer).toByteArray() + s->read(cli::kMaxRequestBytes + 1);
    if (buffer.startsWith("raise")) {
        emit raiseRequested();
        s->disconnectFromServer();
        return;
    }
    if (QByteArrayLiteral("raise").startsWith(buffer)) {  // the rest of it is on its way
        s->setProperty(kBuffer, buffer);
        return;
    }
    const qsizetype end = buffer.indexOf('\n');
    // Not a request, or a request larger than any: the connection is dropped unanswered.
    if (!buffer.isEmpty() && !buffer.startsWith('{')) return s->abort();
    if (end < 0) {
        if (buffer.size() > cli::kMaxRequestBytes) return s->abort();
        s->setProperty(kBuffer, buffer);
        return;
    }
    // Only a process of this user may command the window.
    if (!peerCheck_ || !peerCheck_(s->socketDescriptor())) return s->abort();
    const std::optional<cli::WindowRequest> request = cli::DecodeRequest(QByteArrayView(buffer).first(end));
    if (!request) return s->abort();
    s->setProperty(kTaken, true);
    s->setProperty(kBuffer, QVariant());
    s->write(cli::EncodeAccepted());
    QPointer<QLocalSocket> socket(s);
    const Reply reply = [socket](const cli::WindowAnswer& answer) {
        if (!socket || socket->state() != QLocalSocket::ConnectedState) return;
        socket->write(cli::EncodeAnswer(answer));
        socket->disconnectFromServer();
    };
    if (!commandHandler_) {
        reply({cli::kExitNoAnswer,
               {},
               QStringLiteral("dravoctl: The window is starting; run the command again in a moment.\n")});
        return;
    }
    commandHandler_(*request, reply);
}

void SingleInstance::listen_() {
    const QString path = socketPath();
    QLocalServer::removeServer(path);  // we hold the lock, so any socket there is stale
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    server_.listen(path);
}

bool SingleInstance::acquire() {
    if (folder_.isEmpty()) return false;  // problem_ says why
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);  // a lock left by a crashed instance is found stale by its pid
    if (!lock_->tryLock(100)) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(1000)) {
            // Only this user's instance is asked, as it only takes this user's requests.
            if (!cli::PeerIsSameUser(socket.socketDescriptor())) {
                socket.abort();
                problem_ = QStringLiteral(
                               "The socket \"%1\" belongs to another user, not to your running "
                               "window; it was not asked to come forward.")
                               .arg(socketPath());
                return false;
            }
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
