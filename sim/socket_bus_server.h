#pragma once
// Serves a SimulatedBus on a local socket (the format of docs/device-socket.md): every client is
// told of the plugged devices when it connects and of each plug change, gets every input report,
// and may write output reports.
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include "device/hid/socket_backend.h"

class QLocalServer;
class QLocalSocket;

namespace dravo::sim {

class SimulatedBus;

class SocketBusServer : public QObject {
    Q_OBJECT
public:
    // The server opens every device of the bus to hear its reports, and starts the bus when it
    // starts listening.
    explicit SocketBusServer(SimulatedBus* bus, QObject* parent = nullptr);
    ~SocketBusServer() override;

    // Listens at path. A socket file left behind at path by a process that is gone is removed
    // first; anything else there (a live socket, a regular file, a folder) makes this fail with
    // the reason in *error.
    bool listen(const QString& path, QString* error = nullptr);
    // Stops listening and drops every client (their devices are removed on their side).
    void close();
    bool isListening() const;
    int clientCount() const { return static_cast<int>(clients_.size()); }
    // Lines rejected from clients since the server started.
    int rejectedLines() const { return rejected_; }

signals:
    // A client sent a line that was not taken (once per error class and client), or a write
    // the bus refused.
    void problem(const QString& message);
    void clientConnected();
    void clientDisconnected();

private:
    struct Client {
        devsocket::LineSplitter splitter;
        devsocket::ProblemFilter problems;
    };

    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void handleLine(QLocalSocket* socket, const QByteArray& line);
    void reject(QLocalSocket* socket, devsocket::LineError error, const QByteArray& line = {});
    void broadcast(const QByteArray& line);
    void onArrived(const HidDeviceInfo& info);
    void onRemoved(const QString& id);

    SimulatedBus* bus_;
    QLocalServer* server_;
    QHash<QLocalSocket*, Client> clients_;
    QHash<QString, HidDeviceInfo> plugged_;
    QStringList order_;  // plugged devices in arrival order
    int rejected_ = 0;
    QSet<quint64> writes_;  // tickets of the clients' writes whose result has not come yet
    quint64 nextTicket_ = 1;
};

// Removes a socket file left at path by a process that no longer listens. True when nothing is
// in the way of listening at path afterwards; false (with the reason) when something is.
bool ClearStaleSocket(const QString& path, QString* error);

}  // namespace dravo::sim
