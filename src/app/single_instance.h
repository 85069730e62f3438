#pragma once
// At most one instance per user: the first holds a lock file and listens on a local socket, both
// in a folder of the user's own (cli::InstanceFolder()); a second start finds the lock taken,
// asks the first to raise its window (only when this user's process listens on the socket) and
// ends. Without such a folder no instance starts, and problem() says why.
//
// Besides "raise", a connection may carry one command of dravoctl (cli/window_channel.h): taken
// only from a process of this user (the socket's peer credentials), of at most
// cli::kMaxRequestBytes, handed to the command handler and answered on the same connection.
//
// A connection that sends no whole request within silentTimeout() is dropped. The first instance checks
// every listenCheckInterval() that its server still listens (a server that fails, for example
// when the process runs out of file descriptors, closes and removes its socket) and listens
// again when it does not.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

#include "cli/window_channel.h"

namespace dravo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSilentTimeout{2000};
    static constexpr std::chrono::milliseconds kListenCheckInterval{2000};

    // name: the instance's key (the lock file and the socket are made from it).
    explicit SingleInstance(const QString& name = QStringLiteral("DravoWheelConfig"), QObject* parent = nullptr);
    // True for the first instance (it now listens); false when another instance runs and was
    // asked to come to the front, or when problem() says why this one may not run.
    bool acquire();
    // Why acquire() answered false without asking a running instance to come forward (no folder
    // of the user's own, or another user's process on the socket); empty otherwise.
    QString problem() const { return problem_; }

    // The local socket the first instance listens on (empty without a folder of the user's own).
    QString socketPath() const;

    std::chrono::milliseconds silentTimeout() const { return silentTimeout_; }
    void setSilentTimeout(std::chrono::milliseconds timeout) { silentTimeout_ = timeout; }
    std::chrono::milliseconds listenCheckInterval() const;
    void setListenCheckInterval(std::chrono::milliseconds interval);

    // Runs a command a connection brought; `reply` sends its answer (once; a connection gone
    // meanwhile is not answered). Without a handler a command is refused as the window starts.
    using Reply = std::function<void(const cli::WindowAnswer& answer)>;
    using CommandHandler = std::function<void(const cli::WindowRequest& request, Reply reply)>;
    void setCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
    // The peer check, replaceable by tests (true: the peer runs as this user).
    void setPeerCheck(std::function<bool(qintptr descriptor)> check) { peerCheck_ = std::move(check); }

signals:
    void raiseRequested();

private:
    void acceptConnections_();
    // The bytes a connection sent so far: "raise", a whole request line, or more to wait for.
    void read_(QLocalSocket* socket);
    void listen_();

    QString name_;
    QString folder_;  // the user's own, or empty
    QString lockPath_;
    QString problem_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    QTimer listenCheck_;
    std::chrono::milliseconds silentTimeout_ = kSilentTimeout;
    CommandHandler commandHandler_;
    std::function<bool(qintptr)> peerCheck_ = cli::PeerIsSameUser;
};

}  // namespace dravo
