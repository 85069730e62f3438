#pragma once
// Sleep and wake of a Linux system, as systemd-logind announces them on the system bus
// (PrepareForSleep), given as the power event ids the main window handles: 4 before the system
// sleeps, 7 after it woke. While awake a delay lock is held, so the system waits (a few seconds
// at most) until the suspend event has been handled and the devices are released.
#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace dravo {

class LogindPowerEvents : public QObject {
    Q_OBJECT
public:
    static constexpr int kSuspending = 4;
    static constexpr int kResumed = 7;

    explicit LogindPowerEvents(QObject* parent = nullptr);

    // Listens on the system bus; false when there is no bus or no logind on it (Problem() says
    // why). `bus` and `service` are for tests.
    bool Start();
    bool Start(const QDBusConnection& bus, const QString& service);
    QString Problem() const { return problem_; }
    bool HoldsDelayLock() const { return lock_.isValid(); }

public slots:
    // The signal's argument: true before sleep, false after waking.
    void PrepareForSleep(bool start);

signals:
    void PowerEvent(int id);

private:
    void TakeLock();

    QDBusConnection bus_;
    QString service_;
    QString problem_;
    QDBusUnixFileDescriptor lock_;
};

}  // namespace dravo
