#pragma once
// Termination signals (SIGTERM, SIGHUP, SIGINT) turned into a Qt signal on the main thread, so
// that the program can close the normal way: the handler only writes the signal number into a
// pipe, which the event loop reads. One object at a time; the handlers that were installed before
// are put back when it goes.
#include <QObject>
#include <csignal>

class QSocketNotifier;

namespace dravo {

class UnixSignals : public QObject {
    Q_OBJECT
public:
    explicit UnixSignals(QObject* parent = nullptr);
    ~UnixSignals() override;
    bool Installed() const { return notifier_ != nullptr; }

signals:
    void Terminate(int signo);

private:
    void Read();

    QSocketNotifier* notifier_ = nullptr;
    struct sigaction old_[3] = {};
};

}  // namespace dravo
