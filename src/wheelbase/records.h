#pragma once
// The records exchanged with the wheel base. Each is a plain value; encode() and decode()
// write and read its packed little-endian layout (no padding, fields may start at odd offsets).
//
// decode() returns nullopt when given fewer than kSize bytes and ignores any extra bytes.
// A Boolean byte decodes as true when non-zero and encodes as 0 or 1.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dravo {

// Data type codes: byte 4 of a command, byte 0 of a wheel base response.
enum DataType : uint8_t {
    DtFirmwareVersion = 0,
    DtJoystickConfig = 1,
    DtMotorConfig = 2,
    DtWheelBaseConfig = 3,
    DtTelemetry = 4,  // acknowledged, never decoded
    DtUserEffectConfig = 5,
    DtGeneralConfig = 6,
    DtEncoderReport = 160,
    DtPWMReport = 161,
    DtCalculatedData = 175,
    DtBiquadReport = 176,
    DtFFBReport = 254,
};

// Force and effect settings of one profile. Gains are hundredths of a percent.
struct TWheelBaseConfig {
    static constexpr size_t kSize = 50;
    static constexpr uint8_t kDataType = DtWheelBaseConfig;
    static constexpr uint8_t kObject = 0;

    float qFactor = 0.7071f;
    float peakGain = 0;
    uint16_t steeringAngle = 900;
    uint16_t stopForce = 1500;
    uint16_t minForce = 0;
    uint16_t overAllFilter = 0;
    uint16_t damperFilter = 200;
    uint16_t inertiaFilter = 200;
    uint16_t frictionFilter = 200;
    uint16_t totalForceGain = 3000;
    uint16_t constantGain = 10000;
    uint16_t rampGain = 10000;
    uint16_t squareGain = 10000;
    uint16_t sineGain = 10000;
    uint16_t triangleGain = 10000;
    uint16_t sawtoothUpGain = 10000;
    uint16_t sawtoothDownGain = 10000;
    uint16_t springGain = 10000;
    uint16_t damperGain = 10000;
    uint16_t inertiaGain = 10000;
    uint16_t frictionGain = 10000;
    bool enableTelemetryFfb = false;
    uint16_t maxForce = 10000;  // offset 47
    bool reverseForce = false;  // offset 49

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TWheelBaseConfig> decode(std::span<const uint8_t> bytes);
    bool operator==(const TWheelBaseConfig&) const = default;
};

// Always-on user effects. The flags are in the order damper, inertia, friction, spring.
struct TUserEffectConfig {
    static constexpr size_t kSize = 28;
    static constexpr uint8_t kDataType = DtUserEffectConfig;
    static constexpr uint8_t kObject = 3;

    uint16_t damperForce = 10000;
    uint16_t damperGain = 10000;
    uint16_t frictionForce = 10000;
    uint16_t frictionGain = 10000;
    uint16_t inertiaForce = 10000;
    uint16_t inertiaGain = 10000;
    uint16_t springForce = 10000;
    uint16_t springGain = 10000;
    uint16_t eOffset = 0;
    uint16_t eGain = 10000;
    uint16_t eSaturation = 10000;
    uint16_t eCoefficent = 10000;
    bool enableDamper = true;
    bool enableInertia = true;
    bool enableFriction = true;
    bool enableSpring = true;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TUserEffectConfig> decode(std::span<const uint8_t> bytes);
    bool operator==(const TUserEffectConfig&) const = default;
};

struct TMotorConfig {
    static constexpr size_t kSize = 33;
    static constexpr uint8_t kDataType = DtMotorConfig;
    static constexpr uint8_t kObject = 2;

    uint8_t pwmMode = 0;
    uint16_t pwmFreq = 16800;  // offset 1
    bool absEncoder = false;
    bool zIndex = true;
    bool reverseEncoder = false;
    uint32_t PPR = 1000;
    uint8_t pidMode = 0;
    uint8_t ctrlDirection = 1;
    float Kp = 30;
    float Ki = 10;
    float Kd = 1;
    uint32_t sampleTime = 1;
    uint16_t ffbFreq = 2500;
    uint8_t controller = 1;
    uint16_t pwmPeriod = 9999;  // offset 31

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TMotorConfig> decode(std::span<const uint8_t> bytes);
    bool operator==(const TMotorConfig&) const = default;
};

// An axis counts as enabled when its maximum is not 0.
struct TJoystickConfig {
    static constexpr size_t kSize = 48;
    static constexpr uint8_t kDataType = DtJoystickConfig;
    static constexpr uint8_t kObject = 1;

    int32_t xAxisMin = -100000;
    int32_t xAxisMax = 100000;
    int32_t yAxisMin = 0;
    int32_t yAxisMax = 0;
    int32_t zAxisMin = 0;
    int32_t zAxisMax = 0;
    int32_t rxAxisMin = 0;
    int32_t rxAxisMax = 0;
    int32_t ryAxisMin = 0;
    int32_t ryAxisMax = 0;
    int32_t rzAxisMin = 0;
    int32_t rzAxisMax = 0;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TJoystickConfig> decode(std::span<const uint8_t> bytes);
    bool operator==(const TJoystickConfig&) const = default;
};

struct TGeneralConfig {
    static constexpr size_t kSize = 6;
    static constexpr uint8_t kDataType = DtGeneralConfig;
    static constexpr uint8_t kObject = 5;

    float forceMultiplier = 0;
    bool enableEncoderPosFix = false;
    bool enableDebug = false;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TGeneralConfig> decode(std::span<const uint8_t> bytes);
    bool operator==(const TGeneralConfig&) const = default;
};

struct TEncoderReport {
    static constexpr size_t kSize = 36;
    static constexpr uint8_t kDataType = DtEncoderReport;

    int32_t CurrentPos = 0;
    int32_t MaxPos = 0;
    float Speed = 0;
    float maxSpeed = 0;
    float maxAcceleration = 0;
    int32_t zPositivePos = 0;
    int32_t zNegativePos = 0;
    int32_t PPR = 0;
    int32_t CPR = 0;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TEncoderReport> decode(std::span<const uint8_t> bytes);
    bool operator==(const TEncoderReport&) const = default;
};

struct TPWMReport {
    static constexpr size_t kSize = 5;
    static constexpr uint8_t kDataType = DtPWMReport;

    uint8_t mode = 0;
    uint16_t freq = 0;   // offset 1
    int16_t period = 0;  // offset 3

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TPWMReport> decode(std::span<const uint8_t> bytes);
    bool operator==(const TPWMReport&) const = default;
};

struct TCalculatedData {
    static constexpr size_t kSize = 16;
    static constexpr uint8_t kDataType = DtCalculatedData;

    float totalForce = 0;
    float stopForce = 0;
    float totalForceGain = 0;
    float userForce = 0;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TCalculatedData> decode(std::span<const uint8_t> bytes);
    bool operator==(const TCalculatedData&) const = default;
};

// Coefficients and state of one of the four low-pass filters (filter 0..3; other values are
// not a filter). unused1 and unused2 belong to the device and are carried unchanged.
struct TBiquadReport {
    static constexpr size_t kSize = 45;
    static constexpr uint8_t kDataType = DtBiquadReport;

    uint8_t filter = 0;
    float unused1 = 0;  // offset 1
    float a0 = 0;
    float a1 = 0;
    float a2 = 0;
    float b1 = 0;
    float b2 = 0;
    float Fc = 0;
    float Q = 0;
    float unused2 = 0;  // offset 33
    float z1 = 0;
    float z2 = 0;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TBiquadReport> decode(std::span<const uint8_t> bytes);
    bool operator==(const TBiquadReport&) const = default;
};

struct TFFBReport {
    static constexpr size_t kSize = 48;
    static constexpr uint8_t kDataType = DtFFBReport;

    float constantForce = 0;
    float rampForce = 0;
    float springForce = 0;
    float damperForce = 0;
    float inertiaForce = 0;
    float frictionForce = 0;
    float squareForce = 0;
    float triangleForce = 0;
    float sineForce = 0;
    float sawUpForce = 0;
    float sawDownForce = 0;
    float totalForce = 0;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TFFBReport> decode(std::span<const uint8_t> bytes);
    bool operator==(const TFFBReport&) const = default;
};

// Four version bytes, shown in byte order: bytes 1, 0, 3, 12 read "1.0.3.12".
// The shifter answers with the same four bytes (under its own data type).
struct TFirmwareVersion {
    static constexpr size_t kSize = 4;
    static constexpr uint8_t kDataType = DtFirmwareVersion;
    static constexpr uint8_t kObject = 255;

    uint8_t b0 = 0;
    uint8_t b1 = 0;
    uint8_t b2 = 0;
    uint8_t b3 = 0;

    std::string text() const;
    std::array<uint8_t, kSize> encode() const;
    static std::optional<TFirmwareVersion> decode(std::span<const uint8_t> bytes);
    bool operator==(const TFirmwareVersion&) const = default;
};

// The wheel base joystick input report, as the bytes after the report id: bytes 0-3 are not
// read (written as zeros), then the six axes X, Y, Z, RX, RY, RZ at offsets 4, 8, ..., 24.
struct TJoystickReport {
    static constexpr size_t kSize = 28;

    int32_t X = 0;
    int32_t Y = 0;
    int32_t Z = 0;
    int32_t RX = 0;
    int32_t RY = 0;
    int32_t RZ = 0;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TJoystickReport> decode(std::span<const uint8_t> bytes);
    bool operator==(const TJoystickReport&) const = default;
};

}  // namespace dravo
