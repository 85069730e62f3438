#pragma once
// Firmware of a simulated gear shifter: a two-axis lever sensor that wanders slowly through the
// gates, one switch per gear, a stored configuration and the calibration procedure.
#include <QList>
#include <QPoint>

#include "shifter/shifter_records.h"
#include "sim_firmware.h"

namespace dravo::sim {

class ShifterModel : public Firmware {
    Q_OBJECT
public:
    static constexpr int kReportData = 63;  // bytes after the report id
    static constexpr uint16_t kSensorMax = 4095;

    explicit ShifterModel(quint16 productId, QObject* parent = nullptr);

    // H-pattern gates at x 1000/2000/3000 and y 1300/2800, LEDs on, analog sensor, full range.
    static TShifterConfig defaultConfig();

    int interfaceCount() const override { return 1; }
    void receive(int interfaceIndex, const QByteArray& report) override;
    void powerOn() override;
    // Per tick of the rate: one button report, and a position response once positions were asked
    // for, until an acknowledgement of that request ends the stream.
    void setRate(int hz) override;

    quint16 productId() const { return productId_; }
    TFirmwareVersion firmwareVersion() const;  // what the firmware answers
    void setFirmwareVersion(const TFirmwareVersion& v) { firmware_ = v; }
    // Answers 1.1.4.2, a first-generation firmware the program does not support.
    void setIncompatibleFirmware(bool on) { incompatible_ = on; }

    TShifterConfig config() const { return config_; }
    void setConfig(const TShifterConfig& c) { config_ = c; }

    // The lever. While it is not held it follows its path through the gates as traffic runs.
    QPoint lever() const { return lever_; }
    void holdLever(QPoint rawPosition);  // stop wandering and sit here (clamped to 0..4095)
    void releaseLever();
    // Button word of the gear the lever is in (0 in neutral).
    uint16_t buttons() const;
    TShifterPositionReport positionReport() const;

    bool calibrating() const { return calibrating_; }
    bool streamingPositions() const { return streaming_; }
    int factoryResets() const { return factoryResets_; }
    int reloads() const { return reloads_; }
    int rejectedWrites() const { return rejectedWrites_; }
    QList<uint8_t> acknowledged() const { return acks_; }

private:
    void answer(uint8_t dataType, uint8_t requestId, std::span<const uint8_t> payload, bool asked = true);
    void sendConfig(uint8_t requestId, bool asked);
    void tick(int count);
    void moveLever(QPoint p);
    QPoint pathPoint(double seconds) const;

    quint16 productId_;
    TFirmwareVersion firmware_{2, 0, 1, 3};
    bool incompatible_ = false;
    TShifterConfig config_;
    QPoint lever_{2048, 2048};
    bool held_ = false;
    bool calibrating_ = false;
    uint16_t calXmin_ = 0, calXmax_ = 0, calYmin_ = 0, calYmax_ = 0;
    bool streaming_ = false;
    uint8_t streamRequestId_ = 0;
    int factoryResets_ = 0;
    int reloads_ = 0;
    int rejectedWrites_ = 0;
    QList<uint8_t> acks_;
    RateClock clock_;
    quint64 sample_ = 0;
};

}  // namespace dravo::sim
