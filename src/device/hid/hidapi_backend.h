#pragma once
// The backend for real hardware on Linux: hidapi (hidraw flavour) lists the devices on a scan
// thread, each open device node gets its own reader thread and (when writable) its own writer
// thread, and a udev monitor says when to look again. Nothing that waits for a device or for the
// system's device list runs on the thread that owns the backend, except closing a device while a
// write to it is stuck in the system (up to the system's USB time-out).
#include <QString>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "device/hid_backend.h"
#include "device/hid/hidraw_system.h"

class QTimer;

namespace dravo {

class HidrawReader;
class HidrawWriter;
class UdevMonitor;

class HidapiBackend : public HidBackend {
    Q_OBJECT
public:
    struct Options {
        int debounceMs = 200;        // quiet time after a hot-plug event before scanning
        int pollIntervalMs = 2000;   // periodic scan where no hot-plug monitor is available
        bool watchUdev = true;       // false: always scan periodically
    };

    explicit HidapiBackend(QObject* parent = nullptr);
    HidapiBackend(std::unique_ptr<HidrawSystem> system, Options options, QObject* parent = nullptr);
    ~HidapiBackend() override;

    // Devices of every vendor are reported. Only devices of the accepted vendor are opened for a
    // look at their access rights and read for their report descriptor; others are reported with
    // their identity alone (readWrite false, report lengths 0).
    // Scans on the scan thread; the result is reported from the event loop. A scan asked for
    // while one runs runs once more after it.
    void start() override;
    void enumerate() override;
    bool open(const QString& id) override;
    // Waits for a write in progress to end; writes still queued finish with false.
    void close(const QString& id) override;
    void write(const QString& id, const QByteArray& report, quint64 ticket) override;

    bool isOpen(const QString& id) const { return open_.count(id) != 0; }
    // True once start() found a working hot-plug monitor; false while scanning periodically.
    bool isWatchingHotplug() const { return monitor_ != nullptr; }
    // True from enumerate() until its result, and that of any scan asked for meanwhile, is reported.
    bool isScanning() const { return scanning_; }
    // Scans whose result has been reported (arrivals and removals emitted): once it is not 0, every
    // device present at start() has arrived.
    int scansReported() const { return scansReported_; }

private:
    struct Known {
        HidDeviceInfo info;
        bool numbered = true;  // reports start with their id (assumed when the descriptor is unknown)
    };
    struct Gate;
    struct OpenDevice {
        int fd = -1;
        quint64 serial = 0;  // tells reports of this opening from those of an earlier one
        std::shared_ptr<Gate> gate;
        std::unique_ptr<HidrawReader> reader;
        std::unique_ptr<HidrawWriter> writer;  // none when the node was opened read-only
    };

    // Scan thread: the nodes present now, described afresh unless `known` already describes them.
    static std::vector<Known> Scan(HidrawSystem& system, const std::vector<Known>& known);
    static Known Describe(HidrawSystem& system, const HidrawNode& node);
    void applyScan(const std::vector<Known>& scanned);
    Known* findKnown(const QString& id);
    void scheduleScan();
    void closeDevice(const QString& id);
    // Posts writeFinished to the owner thread; callable from any thread.
    void postFinished(const QString& id, quint64 ticket, bool ok);
    void deliver(const QString& id, quint64 serial, quint8 reportId, const QByteArray& data);
    void readerEnded(const QString& id, quint64 serial);

    std::unique_ptr<HidrawSystem> system_;
    Options options_;
    bool started_ = false;
    bool scanning_ = false;
    bool rescanWanted_ = false;
    int scansReported_ = 0;
    std::thread scanThread_;  // the last scan; joined before the next one starts
    std::vector<Known> known_;  // in the order the devices arrived
    std::map<QString, OpenDevice> open_;
    quint64 nextSerial_ = 1;
    QTimer* debounce_ = nullptr;
    QTimer* poll_ = nullptr;
    UdevMonitor* monitor_ = nullptr;
};

}  // namespace dravo
