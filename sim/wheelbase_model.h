#pragma once
// Firmware of the simulated wheel base: five profile slots (6..10) holding a force configuration
// and a user effect configuration each, the device-wide records of slot 11, an active
// configuration, the command set, and unasked joystick and telemetry reports.
#include <QList>
#include <array>

#include "sim_firmware.h"
#include "wheelbase/records.h"

namespace dravo::sim {

// Coefficients of a second-order low-pass filter, normalised so that
//   y[n] = a0 x[n] + a1 x[n-1] + a2 x[n-2] - b1 y[n-1] - b2 y[n-2].
struct BiquadCoefficients {
    double a0 = 1, a1 = 0, a2 = 0, b1 = 0, b2 = 0;
};

// The bilinear-transform low-pass biquad (audio EQ cookbook form) for cut-off fc and quality q at
// sample rate fs, all in consistent units. A filter that cannot be built (fc <= 0, fc >= fs / 2,
// q <= 0, fs <= 0 or a value that is not finite) passes its input unchanged: a0 = 1, the rest 0.
BiquadCoefficients LowPassBiquad(double fc, double q, double fs);

// Where the simulated wheel base keeps its flash: beside the custom profiles' folder.
QString WheelBaseStoreFile(const QString& profilesDir);

class WheelBaseModel : public Firmware {
    Q_OBJECT
public:
    static constexpr int kFirstProfileSlot = 6;
    static constexpr int kLastProfileSlot = 10;
    static constexpr int kDeviceSlot = 11;
    static constexpr int kCommandInterface = 0;
    static constexpr int kDataInterface = 1;
    static constexpr int kReportData = 63;      // bytes after the report id, command interface
    static constexpr int kDataReportData = 64;  // bytes after the report id, data interface

    explicit WheelBaseModel(QObject* parent = nullptr);

    int interfaceCount() const override { return 2; }
    void receive(int interfaceIndex, const QByteArray& report) override;
    void powerOn() override;
    // Reports per second; half of them joystick reports, the other half telemetry in turn
    // (encoder, PWM, calculated data, one biquad filter, FFB).
    void setRate(int hz) override;

    // --- stored records (profile slots 6..10; other slots read as defaults, writes ignored) ---
    TWheelBaseConfig wheelBaseConfig(int slot) const;
    TUserEffectConfig userEffectConfig(int slot) const;
    void setWheelBaseConfig(int slot, const TWheelBaseConfig& config);
    void setUserEffectConfig(int slot, const TUserEffectConfig& config);
    // The configuration in force and the slot it was last loaded from.
    TWheelBaseConfig activeWheelBaseConfig() const { return activeWheelBase_; }
    TUserEffectConfig activeUserEffectConfig() const { return activeUserEffect_; }
    int activeSlot() const { return activeSlot_; }

    // --- device-wide records (slot 11) ---
    TJoystickConfig joystickConfig() const { return joystick_; }
    TMotorConfig motorConfig() const { return motor_; }
    TGeneralConfig generalConfig() const { return general_; }
    TFirmwareVersion firmwareVersion() const { return firmware_; }
    void setJoystickConfig(const TJoystickConfig& c) { joystick_ = c; }
    void setMotorConfig(const TMotorConfig& c) { motor_ = c; }
    void setGeneralConfig(const TGeneralConfig& c) { general_ = c; }
    void setFirmwareVersion(const TFirmwareVersion& v) { firmware_ = v; }

    // --- flash: kept across program runs ---
    // The file where the saved slots and the device-wide records live, as a real wheel base
    // keeps them in its flash: read now (a missing or damaged file leaves the factory values)
    // and written after every save. Empty: nothing is kept.
    void setStoreFile(const QString& path);

    // --- what the firmware went through ---
    int calibrations() const { return calibrations_; }
    int centrings() const { return centrings_; }
    int restarts() const { return restarts_; }
    int savesInto(int slot) const;
    // Write commands ignored because of a wrong check byte or a payload of the wrong size.
    int rejectedWrites() const { return rejectedWrites_; }
    QList<uint8_t> acknowledged() const { return acks_; }

    // --- behaviour ---
    void setRestartDelay(int ms) { restartDelayMs_ = ms; }
    int restartDelay() const { return restartDelayMs_; }
    // Send the unasked telemetry responses on the data interface (with its leading byte) instead
    // of the command interface.
    void setTelemetryOnDataInterface(bool on) { telemetryOnData_ = on; }
    // A load is answered only when asked for: its answer carries data type 0, which the
    // program would read as a firmware version, and the program needs no answer to a load.
    void setAnswerLoads(bool on) { answerLoads_ = on; }
    // Whether a profile save (request id 253) is answered; the hardware save always is.
    void setAnswerProfileSaves(bool on) { answerProfileSaves_ = on; }
    // The simulated wheel angle in degrees (0 = centre); it sweeps slowly while traffic runs.
    double wheelAngle() const { return angle_; }
    // The biquad report of filter 0..3 as the firmware computes it from the active configuration.
    TBiquadReport biquadReport(int filter) const;

private:
    static bool isProfileSlot(int slot) { return slot >= kFirstProfileSlot && slot <= kLastProfileSlot; }
    void answer(uint8_t dataType, uint8_t requestId, std::span<const uint8_t> payload);
    void handleRead(const Command& c);
    void handleWrite(const Command& c);
    void sendUnasked(int count);
    void sendTelemetry(uint8_t dataType, std::span<const uint8_t> payload);
    void advanceWheel();
    QByteArray telemetryPayload() const;
    void readStore();
    void writeStore() const;

    static constexpr int kProfileSlots = kLastProfileSlot - kFirstProfileSlot + 1;
    std::array<TWheelBaseConfig, kProfileSlots> wheelBase_{};
    std::array<TUserEffectConfig, kProfileSlots> userEffect_{};
    std::array<int, kDeviceSlot + 1> saves_{};
    TWheelBaseConfig activeWheelBase_;
    TUserEffectConfig activeUserEffect_;
    int activeSlot_ = kFirstProfileSlot;
    TJoystickConfig joystick_;
    TMotorConfig motor_;
    TGeneralConfig general_{.forceMultiplier = 1.0f};  // a base as it leaves the factory
    TFirmwareVersion firmware_{2, 1, 0, 7};

    QString storeFile_;
    int calibrations_ = 0;
    int centrings_ = 0;
    int restarts_ = 0;
    int rejectedWrites_ = 0;
    QList<uint8_t> acks_;
    int restartDelayMs_ = 500;
    bool telemetryOnData_ = false;
    bool answerLoads_ = false;
    bool answerProfileSaves_ = true;

    RateClock clock_;
    quint64 sample_ = 0;       // unasked reports sent since the sweep started
    double angle_ = 0;         // degrees
    double lastAngle_ = 0;
    double speed_ = 0;         // degrees per second
    float maxSpeed_ = 0;
    int telemetryTurn_ = 0;
    int biquadTurn_ = 0;
    std::array<std::array<double, 2>, 4> filterState_{};  // z1, z2 of each filter
};

}  // namespace dravo::sim
