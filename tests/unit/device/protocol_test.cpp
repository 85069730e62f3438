// Every command of the protocol, byte for byte, as the program builds it.
#include "device/protocol.h"

#include <gtest/gtest.h>
#include <vector>

#include "device/name_value_list.h"
#include "device/response.h"
#include "shifter/shifter_records.h"
#include "wheelbase/records.h"

namespace dravo {
namespace {

using namespace protocol;

// Copies only the first length bytes into ints, so each case compares against a brace list and a
// failure prints numbers rather than raw characters.
std::vector<int> Bytes(const CommandBytes& c) { return std::vector<int>(c.bytes.begin(), c.bytes.begin() + c.length); }

// Each read is nine bytes: 20, the length 9, the slot, the command, the data type, the request id,
// the last argument, then two zeros; Firmware's RqFirmware, for example, lands at byte 5 as 224
// and its 255 at byte 6.
TEST(Commands, ReadsAndCommandsWithoutPayload) {
    struct Case {
        const char* identifier;
        CommandBytes command;
        std::vector<int> expected;
    };
    // The three shifter reads share request id RqShifter, 241, and differ only in the data type at
    // byte 4: 0 for the firmware, 1 for the configuration and 2 for the position.
    const Case cases[] = {
        {"Firmware", BuildCommand(11, CmdRead, 0, RqFirmware, 255), {20, 9, 11, 0, 0, 224, 255, 0, 0}},
        {"LoadJoy", BuildCommand(11, CmdRead, 1, RqJoystick, 1), {20, 9, 11, 0, 1, 225, 1, 0, 0}},
        {"LoadMotor", BuildCommand(11, CmdRead, 2, RqMotor, 2), {20, 9, 11, 0, 2, 226, 2, 0, 0}},
        {"LoadWheelBase", BuildCommand(7, CmdRead, 3, RqWheelBase, 0), {20, 9, 7, 0, 3, 227, 0, 0, 0}},
        {"LoadUserEffect", BuildCommand(7, CmdRead, 5, RqUserEffect, 3), {20, 9, 7, 0, 5, 228, 3, 0, 0}},
        {"LoadTelemetry", BuildCommand(7, CmdRead, 4, RqTelemetry, 4), {20, 9, 7, 0, 4, 229, 4, 0, 0}},
        {"LoadGeneralConfig", BuildCommand(6, CmdRead, 6, RqGeneralConfig, 3), {20, 9, 6, 0, 6, 230, 3, 0, 0}},
        {"Load-9", BuildCommand(9, CmdLoad, 0, RqLoadOrHardwareSave, 255), {20, 9, 9, 2, 0, 254, 255, 0, 0}},
        {"Save-10", BuildCommand(10, CmdSave, 7, RqProfileSave, 255), {20, 9, 10, 3, 7, 253, 255, 0, 0}},
        {"Calibrate", BuildCommand(6, CmdCalibrate, 0, 0, 0), {20, 9, 6, 6, 0, 0, 0, 0, 0}},
        {"Centerize", BuildCommand(6, CmdCentre, 0, 0, 0), {20, 9, 6, 5, 0, 0, 0, 0, 0}},
        {"Restart", BuildCommand(6, CmdRestart, 0, 0, 0), {20, 9, 6, 255, 0, 0, 0, 0, 0}},
        {"Ack-0xF1", BuildCommand(8, CmdAck, CmdAck, RqShifter, CmdAck), {20, 9, 8, 144, 144, 241, 144, 0, 0}},
        {"LoadShifterFWVersion", BuildCommand(0, CmdRead, 0, RqShifter, 0), {20, 9, 0, 0, 0, 241, 0, 0, 0}},
        {"LoadShifterConfig", BuildCommand(0, CmdRead, 1, RqShifter, 0), {20, 9, 0, 0, 1, 241, 0, 0, 0}},
        {"LoadShifterPos", BuildCommand(0, CmdRead, 2, RqShifter, 0), {20, 9, 0, 0, 2, 241, 0, 0, 0}},
        {"ShifterCalibrate", BuildCommand(0, CmdCalibrate, 0, 0, 0), {20, 9, 0, 6, 0, 0, 0, 0, 0}},
        {"ShifterDoneCalibrate", BuildCommand(0, CmdCalibrationDone, 0, 0, 0), {20, 9, 0, 7, 0, 0, 0, 0, 0}},
        {"ShifterReload", BuildCommand(0, CmdReload, 0, 0, 0), {20, 9, 0, 8, 0, 0, 0, 0, 0}},
        {"FactoryReset", BuildCommand(0, CmdFactoryReset, 0, 0, 0), {20, 9, 0, 4, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Bytes(c.command), c.expected) << c.identifier;
        // Everything after the command is zero, up to the 64 bytes of a report.
        for (size_t i = c.command.length; i < c.command.bytes.size(); ++i) ASSERT_EQ(c.command.bytes[i], 0) << c.identifier;
    }
}

// Checks the layout of a write: an eight-byte head {20, n + 9, slot, 1, data type, 0, object, n},
// then the n payload bytes, one check byte and zeros; the object goes to byte 6 and byte 5 stays
// 0.
template <typename Record>
void ExpectWrite(const char* identifier, uint8_t slot, uint8_t dataType, uint8_t object, const Record& record) {
    const auto payload = record.encode();
    const CommandBytes c = BuildWrite(slot, dataType, object, payload);
    const size_t n = payload.size();
    // This is asserted first because the checks below index up to byte 8 + n, and those positions
    // only hold when the whole record fit.
    ASSERT_EQ(c.length, n + 9) << identifier;
    EXPECT_EQ(std::vector<int>(c.bytes.begin(), c.bytes.begin() + 8),
              (std::vector<int>{20, static_cast<int>(n + 9), slot, 1, dataType, 0, object, static_cast<int>(n)}))
        << identifier;
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), c.bytes.begin() + 8)) << identifier;
    // The check byte depends on the first payload byte alone, XORed with kCheckByteKey, so the
    // record must encode to at least one byte.
    EXPECT_EQ(c.bytes[8 + n], payload[0] ^ kCheckByteKey) << identifier;
    for (size_t i = 9 + n; i < c.bytes.size(); ++i) ASSERT_EQ(c.bytes[i], 0) << identifier;
}

TEST(Commands, WritesCarryTheRecordAndTheCheckByte) {
    TWheelBaseConfig wheel;
    wheel.qFactor = 2.0f;
    ExpectWrite("Wheelbase", 6, 3, 0, wheel);
    ExpectWrite("User effect", 7, 5, 3, TUserEffectConfig{});
    ExpectWrite("Joystick", 11, 1, 1, TJoystickConfig{});
    ExpectWrite("Motor", 11, 2, 2, TMotorConfig{});
    TGeneralConfig general;
    general.forceMultiplier = 1.0f;
    general.enableDebug = true;
    ExpectWrite("GeneralConfig", 6, 6, 5, general);
    ExpectWrite("Shifter", 9, 0, 6, TShifterConfig{});
    // The lengths of the design's table.
    EXPECT_EQ(BuildWrite(6, 3, 0, TWheelBaseConfig{}.encode()).length, 59);
    // Each length is the payload plus nine: 59 means a 50-byte wheel-base record, 37 a 28-byte
    // user effect and 15 a six-byte general configuration.
    EXPECT_EQ(BuildWrite(6, 5, 3, TUserEffectConfig{}.encode()).length, 37);
    EXPECT_EQ(BuildWrite(6, 1, 1, TJoystickConfig{}.encode()).length, 57);
    EXPECT_EQ(BuildWrite(6, 2, 2, TMotorConfig{}.encode()).length, 42);
    EXPECT_EQ(BuildWrite(6, 6, 5, TGeneralConfig{}.encode()).length, 15);
    // 41 means the shifter record's 32 bytes, the same length the save test expects at byte 7.
    EXPECT_EQ(BuildWrite(6, 0, 6, TShifterConfig{}.encode()).length, 41);
}

// A 100-byte payload is cut so the write fills exactly one 64-byte report: byte 7 records 55
// payload bytes, because the eight head bytes and the check byte take the other nine.
TEST(Commands, APayloadTooLongForOneReportIsCutNotOverrun) {
    std::vector<uint8_t> big(100, 0x33);
    const CommandBytes c = BuildWrite(6, 3, 0, big);
    EXPECT_EQ(c.length, 64);
    EXPECT_EQ(c.bytes[7], 55);
}

// ParseResponse takes the data type at the offset, the request id after it and the rest as
// payload: at offset 0 that gives 0xAA, 3 and four bytes, and at offset 1 it gives 3, 227 and
// three bytes.
TEST(ResponseEnvelope, SplitsDataTypeRequestIdAndPayloadAtTheOffset) {
    const uint8_t bytes[] = {0xAA, 3, 227, 1, 2, 3};
    const auto own = ParseResponse(bytes, 0);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->dataType, 0xAA);
    EXPECT_EQ(own->requestId, 3);
    EXPECT_EQ(own->payload.size(), 4u);
    const auto shifted = ParseResponse(bytes, 1);
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->dataType, 3);
    EXPECT_EQ(shifted->requestId, 227);
    EXPECT_EQ(shifted->payload.size(), 3u);
    // Fewer than offset + 2 bytes is rejected, so one byte at offset 0 and two bytes at offset 1
    // both fail.
    EXPECT_FALSE(ParseResponse(std::span<const uint8_t>(bytes, 1), 0));
    EXPECT_FALSE(ParseResponse(std::span<const uint8_t>(bytes, 2), 1));
    EXPECT_TRUE(ParseResponse(std::span<const uint8_t>(bytes, 2), 0));  // an empty payload is fine
}

// Integer and text keys share one list; setting an existing key changes its value in place, so 227
// stays first with "0", and Lines gives key=value in insertion order.
TEST(RequestList, NameValuePairsInOrder) {
    NameValueList q;
    EXPECT_FALSE(q.IsPending(227));
    q.SetValue(227, QStringLiteral("1"));
    q.SetValue(QStringLiteral("Loading"), QStringLiteral("1"));
    q.SetValue(22, QStringLiteral("1"));
    EXPECT_TRUE(q.IsPending(227));
    EXPECT_TRUE(q.IsPending(22));
    EXPECT_FALSE(q.IsPending(2));  // "2" is not "22" or "227"
    q.SetValue(227, QStringLiteral("0"));
    EXPECT_FALSE(q.IsPending(227));
    EXPECT_EQ(q.Lines(), (QStringList{QStringLiteral("227=0"), QStringLiteral("Loading=1"), QStringLiteral("22=1")}));
    // An absent key gives a null string rather than an error.
    EXPECT_EQ(q.Value(QStringLiteral("absent")), QString());
}

}  // namespace
}  // namespace dravo
