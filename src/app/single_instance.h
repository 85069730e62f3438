#pragma once
// At most one instance per user: the first holds a lock file and listens on a local socket
// (reachable by the same user only); a second start finds the lock taken, asks the first to
// raise its window and ends.
//
// A connection that sends nothing is dropped after silentTimeout(). The first instance checks
// every listenCheckInterval() that its server still listens (a server that fails, for example
// when the process runs out of file descriptors, closes and removes its socket) and listens
// again when it does not.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace dravo {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSilentTimeout{2000};
    static constexpr std::chrono::milliseconds kListenCheckInterval{2000};

    // name: the instance's key (the lock file and the socket are made from it).
    explicit SingleInstance(const QString& name = QStringLiteral("DravoWheelConfig"), QObject* parent = nullptr);
    // True for the first instance (it now listens); false when another instance runs and was
    // asked to come to the front.
    bool acquire();

    // The local socket the first instance listens on.
    QString socketPath() const;

    std::chrono::milliseconds silentTimeout() const { return silentTimeout_; }
    void setSilentTimeout(std::chrono::milliseconds timeout) { silentTimeout_ = timeout; }
    std::chrono::milliseconds listenCheckInterval() const;
    void setListenCheckInterval(std::chrono::milliseconds interval);

signals:
    void raiseRequested();

private:
    void acceptConnections_();
    void listen_();

    QString name_;
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    QTimer listenCheck_;
    std::chrono::milliseconds silentTimeout_ = kSilentTimeout;
};

}  // namespace dravo
