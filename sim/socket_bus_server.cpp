/*
 * Puts a SimulatedBus behind a local socket so that other processes can use its devices. The
 * constructor ties the bus signals to the server: each arrival opens the device, is recorded in
 * plugged_ and order_, and is broadcast as a line; removals are broadcast and forgotten; every
 * input report goes to every client. Client bytes are split into lines and parsed, and only output
 * events for a plugged device reach bus_->write, each under a fresh ticket. The ticket is held in
 * writes_ until writeFinished reports its result. Rejected lines pass through each client's
 * ProblemFilter before a problem is emitted.
 */
#include "socket_bus_server.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "simulated_bus.h"

namespace dravo::sim {

using devsocket::Event;
using devsocket::LineError;

namespace {

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// True when something accepts connections at the Unix socket path.
bool SomeoneListens(const QByteArray& path) {
    sockaddr_un addr{};
    // sun_path needs room for the terminating zero that the zeroed addr provides after the copy,
    // so a path that does not fit is treated as one nobody listens at.
    if (path.size() >= static_cast<qsizetype>(sizeof(addr.sun_path))) return false;
    addr.sun_family = AF_UNIX;
    std::copy(path.begin(), path.end(), addr.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // Connecting works only while some process accepts at the path; a socket file left by a gone
    // process refuses.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool ClearStaleSocket(const QString& path, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // lstat examines the path itself, so a symbolic link at the path is not followed and then
    // fails the socket test below.
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT) return true;
        SetError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (!S_ISSOCK(st.st_mode)) {
        SetError(error, QStringLiteral("%1 exists and is not a socket; it was left alone").arg(path));
        return false;
    }
    if (SomeoneListens(native)) {
        SetError(error, QStringLiteral("%1 is in use by another process").arg(path));
        return false;
    }
    // ENOENT is tolerated because the file may vanish between the checks and the unlink.
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        SetError(error, QStringLiteral("cannot remove the stale socket %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

SocketBusServer::SocketBusServer(SimulatedBus* bus, QObject* parent)
    : QObject(parent), bus_(bus), server_(new QLocalServer(this)) {
    connect(server_, &QLocalServer::newConnection, this, &SocketBusServer::onNewConnection);
    connect(bus_, &HidBackend::deviceArrived, this, &SocketBusServer::onArrived);
    connect(bus_, &HidBackend::deviceRemoved, this, &SocketBusServer::onRemoved);
    connect(bus_, &HidBackend::inputReport, this, [this](const QString& id, quint8 reportId, const QByteArray& data) {
        broadcast(devsocket::FormatInput(id, reportId, data));
    });
    connect(bus_, &HidBackend::writeFinished, this, [this](const QString& id, quint64 ticket, bool ok) {
        // remove() is false for tickets this server did not issue, so results of other writers are
        // ignored; for its own writes, success only clears the ticket.
        if (!writes_.remove(ticket) || ok) return;
        emit problem(QStringLiteral("Device %1 did not take an output report.").arg(id));
    });
    // Devices the bus reported before this server existed.
    for (const HidDeviceInfo& info : bus_->reportedDevices()) onArrived(info);
}

SocketBusServer::~SocketBusServer() { close(); }

bool SocketBusServer::listen(const QString& path, QString* error) {
    if (server_->isListening()) {
        SetError(error, QStringLiteral("already listening at %1").arg(server_->fullServerName()));
        return false;
    }
    if (!ClearStaleSocket(path, error)) return false;
    // UserAccessOption limits connecting to the user who runs this process.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        SetError(error, QStringLiteral("cannot listen at %1: %2").arg(path, server_->errorString()));
        return false;
    }
    // The bus starts only after listening succeeded, so a failed listen leaves the bus unstarted.
    bus_->start();
    return true;
}

bool SocketBusServer::isListening() const { return server_->isListening(); }

void SocketBusServer::close() {
    server_->close();
    // The keys are copied before clearing, and each socket is disconnected from this server before
    // abort(), so the disconnected handler neither emits clientDisconnected nor schedules a second
    // deleteLater.
    const auto sockets = clients_.keys();
    clients_.clear();
    for (QLocalSocket* s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

void SocketBusServer::onNewConnection() {
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        clients_.insert(s, Client{});
        connect(s, &QLocalSocket::readyRead, this, [this, s] { onReadyRead(s); });
        connect(s, &QLocalSocket::disconnected, this, [this, s] {
            if (clients_.remove(s)) emit clientDisconnected();
            s->deleteLater();
        });
        // The new client first learns the devices plugged now, in arrival order, before it sees
        // any later broadcast.
        for (const QString& id : order_) s->write(devsocket::FormatArrival(plugged_.value(id)));
        emit clientConnected();
    }
}

void SocketBusServer::onReadyRead(QLocalSocket* socket) {
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    int overlong = 0;
    // feed() returns only complete lines and counts the ones that were too long; each of those
    // becomes its own LineTooLong rejection.
    const auto lines = it->splitter.feed(socket->readAll(), &overlong);
    for (int i = 0; i < overlong; ++i) reject(socket, LineError::LineTooLong);
    for (const QByteArray& line : lines) {
        if (!clients_.contains(socket)) return;  // a handler dropped the client
        handleLine(socket, line);
    }
}

void SocketBusServer::reject(QLocalSocket* socket, LineError error, const QByteArray& line) {
    // The counter grows even when the client is already gone.
    ++rejected_;
    auto it = clients_.find(socket);
    if (it == clients_.end()) return;
    // The filter reports the first rejection of a kind, reports the limit once, and after that
    // stays silent.
    switch (it->problems.take(error)) {
        case devsocket::ProblemFilter::Verdict::Report:
            emit problem(QStringLiteral("Client: ") + devsocket::RejectedLineText(error, line));
            break;
        case devsocket::ProblemFilter::Verdict::ReportLimit:
            emit problem(QStringLiteral("Client: too many bad lines; further ones are skipped without a message"));
            break;
        case devsocket::ProblemFilter::Verdict::Silent:
            break;
    }
}

void SocketBusServer::handleLine(QLocalSocket* socket, const QByteArray& line) {
    const devsocket::ParseResult r = devsocket::ParseLine(line);
    // The checks run in order: a parse error, then a non-output event, then an unknown device; the
    // first that fails is the one reported.
    if (!r.message) return reject(socket, r.error, line);
    if (r.message->event != Event::Output) return reject(socket, LineError::UnexpectedEvent, line);
    if (!plugged_.contains(r.message->device)) return reject(socket, LineError::UnknownDevice, line);
    // Tickets start at 1 and only grow, so each client write has its own ticket.
    const quint64 ticket = nextTicket_++;
    writes_.insert(ticket);
    bus_->write(r.message->device, r.message->data, ticket);
}

void SocketBusServer::broadcast(const QByteArray& line) {
    for (auto it = clients_.cbegin(); it != clients_.cend(); ++it) it.key()->write(line);
}

void SocketBusServer::onArrived(const HidDeviceInfo& info) {
    // The device is opened even when it is already known, before the duplicate check; a repeated
    // arrival is not broadcast again, which keeps devices from the constructor's catch-up loop
    // from being listed twice.
    bus_->open(info.id);
    if (plugged_.contains(info.id)) return;
    order_.append(info.id);
    plugged_.insert(info.id, info);
    broadcast(devsocket::FormatArrival(info));
}

void SocketBusServer::onRemoved(const QString& id) {
    // A removal of a device this server never recorded sends nothing.
    if (!plugged_.remove(id)) return;
    order_.removeAll(id);
    broadcast(devsocket::FormatRemoval(id));
}

}  // namespace dravo::sim
