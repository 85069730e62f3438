#pragma once
// The records exchanged with the gear shifter: packed, little-endian, same encode/decode shape
// as the wheel base records. The shifter's data type codes differ between a request (command
// byte 4) and its response (response byte 0).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "wheelbase/records.h"  // TFirmwareVersion

namespace dravo {

// Requests (command byte 4) and the data type of their responses (response byte 0).
inline constexpr uint8_t kShifterAskFirmware = 0;
inline constexpr uint8_t kShifterAskConfig = 1;
inline constexpr uint8_t kShifterAskPosition = 2;
inline constexpr uint8_t kShifterPositionDataType = 21;
inline constexpr uint8_t kShifterConfigDataType = 22;
inline constexpr uint8_t kShifterFirmwareDataType = 25;  // payload: TFirmwareVersion

// The button word: the first two data bytes of input report 1. Bit set = gear engaged.
struct TShifter {
    static constexpr size_t kSize = 2;

    uint16_t buttons = 0;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TShifter> decode(std::span<const uint8_t> bytes);
    bool operator==(const TShifter&) const = default;
};

// Calibration lines (raw sensor counts 0..4095) and options. Written with data type 0,
// object 6; read back as response data type 22.
struct TShifterConfig {
    static constexpr size_t kSize = 32;
    static constexpr uint8_t kDataType = 0;
    static constexpr uint8_t kObject = 6;
    static constexpr uint8_t kResponseDataType = kShifterConfigDataType;

    uint8_t mode = 0;  // 0 H-pattern, non-zero sequential
    uint16_t x1 = 0;   // offset 1
    uint16_t x2 = 0;
    uint16_t x3 = 0;
    uint16_t y1 = 0;
    uint16_t y2 = 0;
    bool enableLED = false;
    uint32_t LEDEffects = 0;  // offset 12; bits 22..31, one per effect
    bool analogMode = false;
    uint16_t ASxmin = 0;  // offset 17
    uint16_t ASxmax = 0;
    uint16_t ASymin = 0;
    uint16_t ASymax = 0;
    uint8_t inversionMode = 0;
    uint8_t filterFactor = 0;
    int32_t fadeColor = 0;  // offset 27, 0x00BBGGRR
    bool modeChanged = false;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TShifterConfig> decode(std::span<const uint8_t> bytes);
    bool operator==(const TShifterConfig&) const = default;
};

// Current raw sensor position and the range the shifter has found (response data type 21).
struct TShifterPositionReport {
    static constexpr size_t kSize = 12;
    static constexpr uint8_t kResponseDataType = kShifterPositionDataType;

    uint16_t X = 0;
    uint16_t Y = 0;
    uint16_t ASXmin = 0;
    uint16_t ASXmax = 0;
    uint16_t ASYmin = 0;
    uint16_t ASYmax = 0;

    std::array<uint8_t, kSize> encode() const;
    static std::optional<TShifterPositionReport> decode(std::span<const uint8_t> bytes);
    bool operator==(const TShifterPositionReport&) const = default;
};

// False for firmware that answers b0 < 2 and b1 < 2 (1.1.x.x, 1.0.x.x, 0.9.x.x).
bool ShifterFirmwareCompatible(const TFirmwareVersion& version);

// One-line JSON objects, written as the wheel base records are (see wheelbase/record_json.h).
std::string ToJsonLine(const TShifter& r);
std::string ToJsonLine(const TShifterConfig& r);
std::string ToJsonLine(const TShifterPositionReport& r);

}  // namespace dravo
