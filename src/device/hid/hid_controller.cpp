/*
 * Wraps a HidBackend and keeps one shared HidDevice for each plugged device in devices_. Backend
 * signals become Arrival, DeviceUnplug and DeviceData. CheckOut opens a device for a single holder
 * and records it in open_, and CheckIn closes it again. Only devices in open_ have their input
 * reports forwarded, and only held devices have their unplugging announced. Write hands its result
 * back later from the event loop, not during the call.
 */
#include "device/hid/hid_controller.h"

#include <QTimer>
#include <algorithm>

namespace dravo {

HidController::HidController(std::unique_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    // The types are registered so they can travel through queued signal connections.
    qRegisterMetaType<dravo::HidDeviceInfo>();
    qRegisterMetaType<dravo::HidDeviceRef>();
    connect(backend_.get(), &HidBackend::deviceArrived, this, &HidController::onDeviceArrived);
    connect(backend_.get(), &HidBackend::deviceRemoved, this, &HidController::onDeviceRemoved);
    connect(backend_.get(), &HidBackend::inputReport, this, &HidController::onInputReport);
    connect(backend_.get(), &HidBackend::problem, this, &HidController::Problem);
}

HidController::~HidController() {
    for (auto& dev : devices_) {
        if (dev->held_) backend_->close(dev->Id());
        dev->held_ = false;
    }
    open_.clear();
}

void HidController::Start() { backend_->start(); }

bool HidController::CheckOut(HidDeviceRef& handle, const HidDeviceRef& device) {
    // A device that is null, unplugged or already held cannot be checked out, so each device has
    // at most one holder.
    if (!device || !device->plugged_ || device->held_) return false;
    // If the backend fails to open the device, nothing changes.
    if (!backend_->open(device->Id())) return false;
    device->held_ = true;
    open_.insert(device->Id(), device);
    handle = device;
    return true;
}

bool HidController::CheckOutByID(HidDeviceRef& handle, quint16 vendorId, quint16 productId) {
    for (const auto& dev : devices_) {
        // Held devices are skipped. With two identical devices where the first is held, the second
        // one is taken.
        if (dev->VendorID() == vendorId && dev->ProductID() == productId && !dev->held_) {
            if (CheckOut(handle, dev)) return true;
        }
    }
    handle.reset();
    return false;
}

void HidController::CheckIn(HidDeviceRef& handle) {
    if (!handle) return;
    // After an unplug, held_ is already false, so the backend is not asked to close the device a
    // second time.
    if (handle->held_) {
        backend_->close(handle->Id());
        handle->held_ = false;
        open_.remove(handle->Id());
    }
    handle.reset();
}

void HidController::Enumerate() {
    // The loop runs over a copy, so a change to devices_ during enumerate() cannot invalidate it.
    const std::vector<HidDeviceRef> known = devices_;
    backend_->enumerate();
    for (const auto& dev : known) {
        if (!dev->plugged_) continue;
        // Reported from the event loop, like every other arrival.
        QTimer::singleShot(0, this, [this, dev] {
            // The device is checked again because it may have been unplugged before the timer
            // fired.
            if (dev->plugged_) emit Arrival(dev);
        });
    }
}

void HidController::Write(const HidDeviceRef& device, const QByteArray& report, QObject* context, WriteDone done) {
    // Short-circuiting means the backend is not called when the device is null, unplugged or the
    // report is empty.
    const bool ok = device && device->plugged_ && !report.isEmpty() && backend_->write(device->Id(), report);
    // done always runs later from the event loop, even on an immediate failure, and it does not
    // run if context is destroyed first.
    QTimer::singleShot(0, context, [ok, done = std::move(done)] {
        if (done) done(ok);
    });
}

void HidController::onDeviceArrived(const HidDeviceInfo& info) {
    auto existing = std::find_if(devices_.begin(), devices_.end(),
                                 [&](const HidDeviceRef& d) { return d->Id() == info.id; });
    // A second arrival with a known id is ignored.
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
    // Clearing plugged_ makes any deferred Arrival, and any later Write or CheckOut, treat the
    // device as gone.
    dev->plugged_ = false;
    if (dev->held_) {
        backend_->close(id);
        dev->held_ = false;
        open_.remove(id);
        emit DeviceUnplug(dev);  // only devices somebody held are reported
    }
}

void HidController::onInputReport(const QString& id, quint8 reportId, const QByteArray& data) {
    const auto it = open_.constFind(id);
    // Reports from devices that no one holds are dropped.
    if (it == open_.constEnd()) return;
    emit DeviceData(it.value(), reportId, data);
}

}  // namespace dravo
