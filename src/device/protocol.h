#pragma once
// The command report and response envelope spoken with the wheel base and the shifter.
// Shared by the program and the simulated firmware.
#include <array>
#include <cstdint>
#include <span>

#include "common/device_slots.h"

namespace dravo::protocol {

inline constexpr uint16_t kVendorId = 0x6699;
inline constexpr uint16_t kWheelBaseProductId = 0x6000;
inline constexpr std::array<uint16_t, 3> kShifterProductIds{0x7000, 0x7001, 0x7002};

inline constexpr uint8_t kCommandReportId = 20;
inline constexpr uint8_t kResponseReportId = 65;
inline constexpr uint8_t kJoystickReportId = 1;    // wheel base joystick input report
inline constexpr uint8_t kShifterButtonReportId = 1;
inline constexpr int kCommandHeaderLength = 8;      // report id .. payload length
inline constexpr int kCommandBaseLength = 9;        // header + check byte
inline constexpr int kWheelBaseOutputReportLength = 64;

// The one-byte constant the firmware shares: check byte = first payload byte XOR this.
inline constexpr uint8_t kCheckByteKey = 0xA7;

enum Command : uint8_t {
    CmdRead = 0,
    CmdWrite = 1,
    CmdLoad = 2,
    CmdSave = 3,
    CmdFactoryReset = 4,
    CmdCentre = 5,
    CmdCalibrate = 6,
    CmdCalibrationDone = 7,
    CmdReload = 8,
    CmdAck = 144,
    CmdRestart = 255,
};

enum RequestId : uint8_t {
    RqNone = 0,
    RqFirmware = 224,
    RqJoystick = 225,
    RqMotor = 226,
    RqWheelBase = 227,
    RqUserEffect = 228,
    RqTelemetry = 229,
    RqGeneralConfig = 230,
    RqShifter = 241,
    RqProfileSave = 253,
    RqLoadOrHardwareSave = 254,
    RqUnasked = 255,
};

// Data type and object bytes of the commands that are not one record's: Load and Save act on a
// whole slot; telemetry is read as data type 4, object 4; the general configuration is read as
// object 3 (and written as its record's object).
inline constexpr uint8_t kLoadDataType = 0;
inline constexpr uint8_t kSaveDataType = 7;
inline constexpr uint8_t kWholeSlot = 255;
inline constexpr uint8_t kTelemetryObject = 4;
inline constexpr uint8_t kGeneralConfigReadObject = 3;

inline constexpr uint8_t CheckByte(uint8_t firstPayloadByte) { return firstPayloadByte ^ kCheckByteKey; }

// A command as the program builds it: the first `length` bytes of the output report.
struct CommandBytes {
    std::array<uint8_t, 64> bytes{};
    uint8_t length = 0;
};

// A command without payload: 20, 9, slot, code, dataType, requestId, object, 0, 0.
CommandBytes BuildCommand(uint8_t slot, uint8_t code, uint8_t dataType, uint8_t requestId, uint8_t object);
// A write (code 1) carrying a record: header, payload, check byte of the first payload byte.
CommandBytes BuildWrite(uint8_t slot, uint8_t dataType, uint8_t object, std::span<const uint8_t> payload);

}  // namespace dravo::protocol
