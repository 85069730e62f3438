#pragma once
// The one transport seam: everything above it (the HID controller and the main window) cannot
// tell real hardware, the in-process simulation and the virtual device socket apart.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace dravo {

// What a backend knows of one HID interface before anybody opens it for use.
struct HidDeviceInfo {
    QString id;  // unique within the backend (hidraw path, simulated or socket id)
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString productName;         // empty when the device's strings could not be read
    QString serialNumber;        // the USB serial number; empty when the device has none or it is unreadable
    bool readWrite = false;      // the device can be opened for writing
    bool accessible = true;      // false: present, but it cannot even be opened for reading
    int outputReportLength = 0;  // bytes of one output report, report id byte included
    int inputReportLength = 0;   // bytes of one input report, report id byte included
};

class HidBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HidBackend() override = default;

    // Starts discovery. The first scan is reported from the event loop, never from inside start().
    virtual void start() = 0;
    // Scans again: devices not reported yet arrive, devices that are gone are removed.
    virtual void enumerate() = 0;
    // Opens the device (read/write when it allows it, else read-only) and starts delivering its
    // input reports through inputReport. False when it cannot be opened.
    virtual bool open(const QString& id) = 0;
    // Stops delivering input reports and closes the device. Unknown or closed ids are ignored.
    virtual void close(const QString& id) = 0;
    // Queues one whole output report (report id first, already padded) for writing to an open
    // device. The result arrives as writeFinished(id, ticket, ok) from the event loop, never from
    // inside this call; ok is true once the device took the whole report. Reports to one device are
    // written in the order they were queued. For one device, writeFinished of a write is emitted
    // before any input report the device sent after taking it. A write to an unknown, closed or
    // read-only id, or of an empty report, finishes with ok false; closing a device finishes the
    // writes still queued for it with ok false. Every write finishes exactly once.
    virtual void write(const QString& id, const QByteArray& report, quint64 ticket) = 0;

signals:
    void deviceArrived(const dravo::HidDeviceInfo& info);
    void deviceRemoved(const QString& id);
    // One input report of an open device, delivered on the thread that owns the backend
    // (the user-interface thread). data holds the bytes after the report id.
    void inputReport(const QString& id, quint8 reportId, const QByteArray& data);
    // The result of write(id, report, ticket), on the thread that owns the backend.
    void writeFinished(const QString& id, quint64 ticket, bool ok);
    // Something the user should know (a device that cannot be opened and how to fix it).
    void problem(const QString& message);
};

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::HidDeviceInfo)
