#pragma once
// A HID backend whose devices are in-process firmware models: a wheel base (command interface and
// data interface) and any number of shifters. Tests and the --simulate mode drive it; fault
// switches make a device misbehave the ways real ones do.
#include <QHash>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

#include "device/hid_backend.h"

namespace dravo::sim {

class Firmware;
class WheelBaseModel;
class ShifterModel;

// Per-device fault switches. All off by default.
struct SimFaults {
    bool noAnswer = false;             // commands are taken, answers are never sent (unasked traffic goes on)
    int answerDelayMs = 0;             // answers arrive this much later (unasked traffic is not delayed)
    bool shortReports = false;         // every input report is cut to shortReportLength data bytes
    int shortReportLength = 2;
    bool readOnly = false;             // announced with readWrite false, writes fail (from the next arrival)
    bool incompatibleFirmware = false; // a shifter answers firmware 1.1.x.x
    bool garbage = false;              // a random report (random id, length and bytes) before every real one
    int stallWritesMs = 0;             // the device takes each output report only after this many ms
    bool silent = false;               // unasked traffic stops (answers still come)
    int dropAnswers = 0;               // the next this many answers are lost, then answers come again
};

// The two interfaces of one simulated wheel base.
struct WheelBaseIds {
    QString command;  // read/write, 64-byte output and input reports
    QString data;     // read-only, 65-byte input reports with one extra leading byte
};

class SimulatedBus : public HidBackend {
    Q_OBJECT
public:
    static constexpr int kWheelBaseReportLength = 64;
    static constexpr int kDataInterfaceInputLength = 65;
    static constexpr int kShifterReportLength = 64;

    explicit SimulatedBus(QObject* parent = nullptr);
    ~SimulatedBus() override;

    // --- building the bench (devices start plugged in) -------------------------------
    WheelBaseIds addWheelBase();
    // productName empty: the model's usual name ("Dravo H-Shifter" for 0x7000,
    // "Dravo Sequential Shifter" for 0x7001, "Dravo Shifter Pro" for 0x7002). serialNumber empty:
    // the shifter reports none.
    QString addShifter(quint16 productId = 0x7000, const QString& productName = QString(),
                       const QString& serialNumber = QString());

    QStringList deviceIds() const;
    std::optional<HidDeviceInfo> info(const QString& id) const;
    // The model behind a device (either interface of a wheel base); nullptr for other devices.
    WheelBaseModel* wheelBase(const QString& id) const;
    ShifterModel* shifter(const QString& id) const;

    // --- plugging ---------------------------------------------------------------------
    void plug(const QString& id);
    void unplug(const QString& id);  // also the "unplug now" fault
    // Every interface of the physical device that id belongs to.
    void plugDevice(const QString& id);
    void unplugDevice(const QString& id);
    bool isPlugged(const QString& id) const;
    bool isOpen(const QString& id) const;
    // Devices whose arrival was reported and whose removal was not (yet), in the order added:
    // what a listener that comes late has missed.
    QList<HidDeviceInfo> reportedDevices() const;

    // --- faults and traffic -------------------------------------------------------------
    void setFaults(const QString& id, const SimFaults& faults);
    SimFaults faults(const QString& id) const;
    // Unasked traffic of every model, reports per second (0 = off, at most 1000).
    void setRate(int hz);
    // Seed of the garbage generator, for repeatable runs.
    void setSeed(quint32 seed) { random_.seed(seed); }

    // --- what the devices saw -----------------------------------------------------------
    // Every output report a device took, whole, in order.
    QList<QByteArray> outputReports(const QString& id) const;
    // Those of them that carry command `code` (the byte after the report id, slot and length).
    QList<QByteArray> commands(const QString& id, quint8 code) const;
    // Request ids of the acknowledgements (command 144) a device took, in order.
    QList<quint8> acknowledgements(const QString& id) const;
    void clearLogs();

    // --- HidBackend -------------------------------------------------------------------
    void start() override;
    void enumerate() override;
    bool open(const QString& id) override;
    // Writes still waiting for a stalled device finish with false.
    void close(const QString& id) override;
    // The device takes the report (it shows in outputReports) and its firmware gets it right
    // after writeFinished was queued, so the result comes before any answer. With stallWritesMs
    // each report waits that long, by a timer, and later ones wait behind it.
    void write(const QString& id, const QByteArray& report, quint64 ticket) override;

private:
    struct Device {
        HidDeviceInfo info;
        Firmware* firmware = nullptr;
        int interfaceIndex = 0;
        bool plugged = true;
        bool announced = false;  // arrival queued or reported, removal not queued
        bool reported = false;   // arrival reported, removal not reported
        bool open = false;
        quint64 generation = 0;  // bumped by every unplug: late answers of an earlier plug are dropped
        SimFaults faults;
        int answersToDrop = 0;  // what is left of faults.dropAnswers
        QList<QByteArray> outputs;
        QList<quint8> acks;
        struct Write {
            QByteArray report;
            quint64 ticket = 0;
        };
        std::deque<Write> stalled;  // writes waiting for a stalled device, oldest first
        quint64 writeEpoch = 0;     // bumped when the stalled writes are dropped: their timer is void
    };
    enum class Kind { Arrival, Removal, Input, WriteDone };
    struct Pending {
        Kind kind;
        QString id;
        quint8 reportId = 0;
        QByteArray data;
        quint64 ticket = 0;  // WriteDone
        bool ok = false;     // WriteDone
    };

    QString addDevice(HidDeviceInfo info, Firmware* firmware, int interfaceIndex);
    void attach(Firmware* firmware);
    void onReport(Firmware* firmware, int interfaceIndex, quint8 reportId, const QByteArray& data, bool answer);
    void deliver(const QString& id, quint64 generation, quint8 reportId, QByteArray data);
    void onRestart(Firmware* firmware, int delayMs);
    QStringList interfacesOf(const QString& id) const;
    void announce(Device& d);
    // The device takes one report: logged, its result queued, then handed to the firmware.
    void take(const QString& id, const QByteArray& report, quint64 ticket);
    void finishWrite(const QString& id, quint64 ticket, bool ok);
    // Starts the stall timer of the oldest waiting write.
    void stallNext(const QString& id);
    void takeStalled(const QString& id, quint64 epoch);
    // Fails every write still waiting for the device.
    void dropStalled(Device& d);
    void enqueue(Pending p);
    void flush();

    QHash<QString, Device> devices_;
    QStringList order_;  // devices in the order they were added
    QList<Firmware*> firmwares_;
    std::deque<Pending> queue_;
    bool flushScheduled_ = false;
    bool started_ = false;
    int wheelBases_ = 0;
    int shifters_ = 0;
    int rate_ = 0;
    QRandomGenerator random_{0x5eed};
};

}  // namespace dravo::sim
