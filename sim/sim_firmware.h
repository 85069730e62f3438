#pragma once
// What every simulated firmware offers the simulated bus: it takes output reports written to one
// of its interfaces and sends input reports (answers and unasked traffic) through a signal.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <optional>
#include <span>

namespace dravo::sim {

// A command report as the firmware reads it (report id 20 layout).
struct Command {
    uint8_t slot = 0;
    uint8_t code = 0;
    uint8_t dataType = 0;
    uint8_t requestId = 0;
    uint8_t object = 0;
    QByteArray payload;      // payload-length bytes from offset 8
    bool checkByteOk = true; // payload[0] ^ key == the byte after the payload (true without payload)
};

// Reads a command report. Nullopt when the report is not a command (wrong report id), is shorter
// than its header, or its length bytes disagree with each other or with the report's size.
std::optional<Command> ParseCommand(const QByteArray& report);

// The bytes after the report id of a response (report id 65): [lead...] data type, request id,
// payload, zero-padded to dataLength. Payload bytes that do not fit are cut off.
QByteArray BuildResponse(uint8_t dataType, uint8_t requestId, std::span<const uint8_t> payload, int dataLength,
                         int leadingBytes = 0);

// Zero-pads (or cuts) bytes to exactly dataLength.
QByteArray Padded(std::span<const uint8_t> bytes, int dataLength);

class Firmware : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Firmware() override = default;

    // Number of HID interfaces the device shows; interface 0 takes the commands.
    virtual int interfaceCount() const = 0;
    // An output report written to one interface, report id first.
    virtual void receive(int interfaceIndex, const QByteArray& report) = 0;
    // The device was plugged in (again): firmware starts from power-on state where it has one.
    virtual void powerOn() {}
    // Unasked reports per second (0 = off); the meaning of one "report" is the model's.
    virtual void setRate(int hz) = 0;

signals:
    // One input report. answer is true for reports sent because a command asked for them
    // (the bus's "no answer" and "late answer" faults apply to those only).
    void reportOut(int interfaceIndex, quint8 reportId, const QByteArray& data, bool answer);
    // The device asks to be unplugged and plugged in again after delayMs (a USB re-enumeration).
    void restartRequested(int delayMs);
};

// Paces unasked traffic: at `hz` reports per second, a tick of a precise timer emits every report
// that is due since the stream started, so a late tick catches up (bounded, so a long stall does
// not end in a burst of thousands).
class RateClock : public QObject {
    Q_OBJECT
public:
    explicit RateClock(QObject* parent = nullptr);
    void setRate(int hz);  // 0 stops; clamped to 1000
    int rate() const { return hz_; }

signals:
    // `count` reports are due now.
    void due(int count);

private:
    void tick();

    QTimer timer_;
    QElapsedTimer clock_;
    int hz_ = 0;
    qint64 sent_ = 0;
};

}  // namespace dravo::sim
