/*
 * Turns logind's PrepareForSleep signal on a D-Bus connection into PowerEvent ids, and holds a
 * sleep delay lock while the system is awake. Start checks the bus and the service, subscribes to
 * the signal, then asks for the lock. Before sleep the slot emits the suspending id and drops the
 * lock; after waking it emits the resumed id and asks for a new lock.
 */
#include "app/power_events.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace dravo {

namespace {
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
}  // namespace

LogindPowerEvents::LogindPowerEvents(QObject* parent)
    : QObject(parent), bus_(QStringLiteral("dravo-unconnected")) {}

bool LogindPowerEvents::Start() { return Start(QDBusConnection::systemBus(), kLogind); }

bool LogindPowerEvents::Start(const QDBusConnection& bus, const QString& service) {
    bus_ = bus;
    service_ = service;
    if (!bus_.isConnected()) {
        problem_ = QStringLiteral("no system bus");
        return false;
    }
    QDBusConnectionInterface* names = bus_.interface();
    // A missing bus interface or a failed query counts the same as an absent service.
    if (!names || !names->isServiceRegistered(service_).value()) {
        problem_ = service_ + QStringLiteral(" is not on the system bus");
        return false;
    }
    if (!bus_.connect(service_, kPath, kManager, QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)))) {
        problem_ = bus_.lastError().message();
        return false;
    }
    TakeLock();
    return true;
}

void LogindPowerEvents::PrepareForSleep(bool start) {
    if (start) {
        emit PowerEvent(kSuspending);  // handled here and now: the devices are released
        lock_ = QDBusUnixFileDescriptor();  // closing the lock lets the system sleep
    } else {
        emit PowerEvent(kResumed);
        TakeLock();
    }
}

void LogindPowerEvents::TakeLock() {
    // With no connection, or with a lock already held, nothing is asked.
    if (!bus_.isConnected() || lock_.isValid()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(service_, kPath, kManager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("DravoWheelConfig")
         << QStringLiteral("Releases the wheel base before the system sleeps") << QStringLiteral("delay");
    // Asked without waiting: the window never blocks on the bus.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        // An error reply leaves the lock invalid, so HoldsDelayLock stays false until the next
        // wake asks again.
        if (reply.isValid()) lock_ = reply.value();
    });
}

}  // namespace dravo
