/*
 * Lends the devices of one backend out to callers and turns the backend's signals into controller
 * events. devices_ holds the plugged-in devices, open_ holds the checked-out ones for the input
 * path, and pending_ holds every write by ticket until finish() runs its callback once. CheckOut
 * opens the device through the backend before marking it held. release closes it and queues
 * failures for the writes still outstanding, so results the backend already posted are delivered
 * first.
 */
#include "device/hid_controller.h"

#include <QTimer>
#include <algorithm>

namespace dravo {

HidController::HidController(std::unique_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    qRegisterMetaType<dravo::HidDeviceInfo>();
    qRegisterMetaType<dravo::HidDeviceRef>();
    connect(backend_.get(), &HidBackend::deviceArrived, this, &HidController::onDeviceArrived);
    connect(backend_.get(), &HidBackend::deviceRemoved, this, &HidController::onDeviceRemoved);
    connect(backend_.get(), &HidBackend::inputReport, this, &HidController::onInputReport);
    connect(backend_.get(), &HidBackend::writeFinished, this, &HidController::onWriteFinished);
    connect(backend_.get(), &HidBackend::problem, this, &HidController::Problem);
}

HidController::~HidController() {
    pending_.clear();  // nobody is told any more
    // Each device still held is closed at the backend. pending_ was emptied first, so no write
    // callback runs during teardown.
    for (auto& dev : devices_) {
        if (dev->held_) backend_->close(dev->Id());
        dev->held_ = false;
    }
    open_.clear();
}

void HidController::Start() { backend_->start(); }

bool HidController::CheckOut(HidDeviceRef& handle, const HidDeviceRef& device) {
    // These refusals happen before the backend is asked. A failed open returns before held_, open_
    // or handle change.
    if (!device || !device->plugged_ || device->held_) return false;
    if (!backend_->open(device->Id())) return false;
    device->held_ = true;
    open_.insert(device->Id(), device);
    handle = device;
    return true;
}

bool HidController::CheckOutByID(HidDeviceRef& handle, quint16 vendorId, quint16 productId) {
    for (const auto& dev : devices_) {
        if (dev->VendorID() == vendorId && dev->ProductID() == productId && !dev->held_) {
            // A match whose open fails is skipped and the search goes on. If none succeeds, the
            // handle is reset, unlike CheckOut, which leaves it untouched.
            if (CheckOut(handle, dev)) return true;
        }
    }
    handle.reset();
    return false;
}

void HidController::CheckIn(HidDeviceRef& handle) {
    if (!handle) return;
    if (handle->held_) release(handle);
    handle.reset();
}

void HidController::release(const HidDeviceRef& device) {
    backend_->close(device->Id());
    device->held_ = false;
    open_.remove(device->Id());
    // Results the backend had already given are delivered first (they were posted before);
    // whatever is still outstanding for this device fails after them.
    std::vector<quint64> outstanding;
    for (const auto& [ticket, write] : pending_)
        if (write.deviceId == device->Id()) outstanding.push_back(ticket);
    if (!outstanding.empty()) failLater(std::move(outstanding));
}

void HidController::Enumerate() {
    // Only devices known before the scan are re-announced here; devices new to this scan are
    // reported through onDeviceArrived.
    const std::vector<HidDeviceRef> known = devices_;
    backend_->enumerate();
    for (const auto& dev : known) {
        if (!dev->plugged_) continue;
        // Reported from the event loop, like every other arrival.
        QTimer::singleShot(0, this, [this, dev] {
            // Checked again because a removal handled before this queued call clears plugged_.
            if (dev->plugged_) emit Arrival(dev);
        });
    }
}

void HidController::Write(const HidDeviceRef& device, const QByteArray& report, QObject* context, WriteDone done) {
    // Tickets only grow, so pending_, which is ordered by ticket, keeps writes oldest first, and
    // release fails them in call order.
    const quint64 ticket = nextTicket_++;
    pending_.emplace(ticket,
                     PendingWrite{device ? device->Id() : QString(), context, context != nullptr, std::move(done)});
    // The id must map to this very object. A stale handle kept from an earlier plug of the same id
    // is a different HidDevice, so its write fails.
    const bool held = device && device->plugged_ && device->held_ && open_.value(device->Id()) == device;
    if (held)
        backend_->write(device->Id(), report, ticket);
    else
        failLater({ticket});
}

void HidController::failLater(std::vector<quint64> tickets) {
    QMetaObject::invokeMethod(
        this,
        [this, tickets = std::move(tickets)] {
            // Tickets whose result already came are no longer in pending_, so finish ignores them.
            for (const quint64 ticket : tickets) finish(ticket, false);
        },
        Qt::QueuedConnection);
}

void HidController::onWriteFinished(const QString&, quint64 ticket, bool ok) { finish(ticket, ok); }

void HidController::finish(quint64 ticket, bool ok) {
    const auto it = pending_.find(ticket);
    if (it == pending_.end()) return;  // already finished (a device given back before its result came)
    PendingWrite write = std::move(it->second);
    pending_.erase(it);
    // When a context was given and has since been destroyed, the callback is dropped. With no
    // context, the callback still runs.
    if (write.guarded && !write.context) return;
    if (write.done) write.done(ok);
}

void HidController::onDeviceArrived(const HidDeviceInfo& info) {
    auto existing =
        std::find_if(devices_.begin(), devices_.end(), [&](const HidDeviceRef& d) { return d->Id() == info.id; });
    if (existing != devices_.end()) return;  // already known: reported once per plug
    auto dev = std::make_shared<HidDevice>(info);
    devices_.push_back(dev);
    emit Arrival(dev);
}

void HidController::onDeviceRemoved(const QString& id) {
    auto it = std::find_if(devices_.begin(), devices_.end(), [&](const HidDeviceRef& d) { return d->Id() == id; });
    if (it == devices_.end()) return;
    HidDeviceRef dev = *it;
    devices_.erase(it);
    // Cleared before release, so a Write through any remaining handle fails from now on.
    dev->plugged_ = false;
    if (dev->held_) {
        release(dev);
        emit DeviceUnplug(dev);  // only devices somebody held are reported
    }
}

void HidController::onInputReport(const QString& id, quint8 reportId, const QByteArray& data) {
    const auto it = open_.constFind(id);
    if (it == open_.constEnd()) return;
    // A handler may give the device back (a refused shifter): the reference it was handed must
    // not point into the table that entry is removed from.
    const HidDeviceRef dev = it.value();
    emit DeviceData(dev, reportId, data);
}

}  // namespace dravo
