#pragma once
// The HID device controller of the main window: keeps the list of known devices of one
// backend, lends them out (check out / check in), queues output reports and raises the
// arrival, removal and input data events on the user-interface thread.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "device/hid_backend.h"

namespace dravo {

class HidController;

// A handle on one HID interface. Handles stay valid (shared) after the device has gone;
// IsPluggedIn() then answers false.
class HidDevice {
public:
    explicit HidDevice(HidDeviceInfo info) : info_(std::move(info)) {}

    const QString& Id() const { return info_.id; }
    quint16 VendorID() const { return info_.vendorId; }
    quint16 ProductID() const { return info_.productId; }
    const QString& ProductName() const { return info_.productName; }
    bool HasReadWriteAccess() const { return info_.readWrite; }
    int OutputReportLength() const { return info_.outputReportLength; }
    int InputReportLength() const { return info_.inputReportLength; }
    bool IsPluggedIn() const { return plugged_; }
    bool IsCheckedOut() const { return held_; }
    // Everything the backend reported of it (access included).
    const HidDeviceInfo& Info() const { return info_; }

private:
    friend class HidController;
    HidDeviceInfo info_;
    bool plugged_ = true;
    bool held_ = false;
};

using HidDeviceRef = std::shared_ptr<HidDevice>;

class HidController : public QObject {
    Q_OBJECT
public:
    explicit HidController(std::unique_ptr<HidBackend> backend, QObject* parent = nullptr);
    ~HidController() override;

    // Starts the backend; devices already present arrive from the event loop afterwards.
    void Start();
    // Takes `device` for the caller: opens it and starts delivering its input reports.
    // False (handle untouched) when it is gone, already held, or cannot be opened.
    bool CheckOut(HidDeviceRef& handle, const HidDeviceRef& device);
    // Takes the first known device with these ids that nobody holds; none when there is none.
    bool CheckOutByID(HidDeviceRef& handle, quint16 vendorId, quint16 productId);
    // Closes the device, gives it back and sets the handle to none.
    void CheckIn(HidDeviceRef& handle);
    // Scans again and reports every known, plugged-in device once more as an arrival.
    void Enumerate();
    using WriteDone = std::function<void(bool ok)>;
    // Queues one output report (report id first). `done` runs from the event loop once the device
    // took the report (true) or refused it / is gone / is not held (false); it never runs inside
    // Write, and not at all once `context` has been destroyed (a null context ties it to the
    // controller alone). Writes to one device finish in call order, and before any input report
    // the device sent after taking them. Checking a device in or losing it finishes its writes
    // still outstanding with false, from the event loop and in order. Callbacks still outstanding
    // when the controller is destroyed never run.
    void Write(const HidDeviceRef& device, const QByteArray& report, QObject* context, WriteDone done);
    // Writes queued or running whose result has not been delivered yet (all devices).
    int PendingWrites() const { return static_cast<int>(pending_.size()); }

    const std::vector<HidDeviceRef>& Devices() const { return devices_; }
    HidBackend* Backend() const { return backend_.get(); }

signals:
    void Arrival(const dravo::HidDeviceRef& device);
    void DeviceUnplug(const dravo::HidDeviceRef& device);
    void DeviceData(const dravo::HidDeviceRef& device, quint8 reportId, const QByteArray& data);
    void Problem(const QString& message);

private:
    void onDeviceArrived(const HidDeviceInfo& info);
    void onDeviceRemoved(const QString& id);
    void onInputReport(const QString& id, quint8 reportId, const QByteArray& data);
    void onWriteFinished(const QString& id, quint64 ticket, bool ok);
    void finish(quint64 ticket, bool ok);
    // Finishes the given writes with false from the event loop, unless their result came first.
    void failLater(std::vector<quint64> tickets);
    // Closes a held device and fails its outstanding writes.
    void release(const HidDeviceRef& device);

    struct PendingWrite {
        QString deviceId;
        QPointer<QObject> context;
        bool guarded = false;  // a context was given: the callback dies with it
        WriteDone done;
    };

    std::unique_ptr<HidBackend> backend_;
    std::vector<HidDeviceRef> devices_;        // known, plugged-in devices in arrival order
    QHash<QString, HidDeviceRef> open_;        // open devices by id, for the input path
    std::map<quint64, PendingWrite> pending_;  // by ticket, oldest first
    quint64 nextTicket_ = 1;
};

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::HidDeviceRef)
