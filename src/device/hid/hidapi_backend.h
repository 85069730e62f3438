#pragma once
// The backend for real hardware on Linux: hidapi (hidraw flavour) lists the devices, each open
// device node gets its own reader thread, and a udev monitor says when to look again.
#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "device/hid/hid_backend.h"
#include "device/hid/hidraw_system.h"

class QTimer;

namespace dravo {

class HidrawReader;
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
    void start() override;
    void enumerate() override;
    bool open(const QString& id) override;
    void close(const QString& id) override;
    bool write(const QString& id, const QByteArray& report) override;

    bool isOpen(const QString& id) const { return open_.count(id) != 0; }
    // True once start() found a working hot-plug monitor; false while scanning periodically.
    bool isWatchingHotplug() const { return monitor_ != nullptr; }

private:
    struct Known {
        HidDeviceInfo info;
        bool numbered = true;  // reports start with their id (assumed when the descriptor is unknown)
    };
    struct OpenDevice {
        int fd = -1;
        bool readWrite = false;
        quint64 serial = 0;  // tells reports of this opening from those of an earlier one
        std::unique_ptr<HidrawReader> reader;
    };

    Known describe(const HidrawNode& node);
    Known* findKnown(const QString& id);
    void scheduleScan();
    void closeDevice(const QString& id);
    void deliver(const QString& id, quint64 serial, quint8 reportId, const QByteArray& data);
    void readerEnded(const QString& id, quint64 serial);

    std::unique_ptr<HidrawSystem> system_;
    Options options_;
    bool started_ = false;
    bool scanning_ = false;
    bool rescanWanted_ = false;
    std::vector<Known> known_;  // in the order the devices arrived
    std::map<QString, OpenDevice> open_;
    quint64 nextSerial_ = 1;
    QTimer* debounce_ = nullptr;
    QTimer* poll_ = nullptr;
    UdevMonitor* monitor_ = nullptr;
};

}  // namespace dravo
