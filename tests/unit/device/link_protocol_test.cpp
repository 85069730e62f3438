// The commands as they reach the wheel base: 64-byte reports, byte for byte, and the messages
// that go with them.
#include "unit/device/link_test_support.h"

namespace dravo::test {
namespace {

using namespace protocol;

class LinkProtocolTest : public LinkFixture {
protected:
    // Every test starts with a connected wheel base, so commands go to the wheel-cmd interface.
    void SetUp() override {
        LinkFixture::SetUp();
        ConnectWheel();
    }
    // The first `n` bytes of a report.
    static std::vector<int> Head(const QByteArray& bytes, int n) {
        // Stops at the report's size, so asking for 100 bytes of a 64-byte report returns all 64.
        std::vector<int> out;
        for (int i = 0; i < n && i < bytes.size(); ++i) out.push_back(static_cast<uint8_t>(bytes[i]));
        return out;
    }
};

// Each command must produce exactly one write per expected head. Each write's first bytes must
// match the head, and everything else up to 64 bytes must be zero. Comparing Head(..., 100) with a
// head padded to 64 fails on any other length as well as on any stray byte.
TEST_F(LinkProtocolTest, EveryCommandIsWrittenAsOneZeroPaddedReport) {
    struct Case {
        const char* name;
        std::function<void(WheelBaseLink&)> send;
        std::vector<std::vector<int>> heads;  // the first nine bytes of each report written
    };
    // RequestProfileRecords sends three reads in a fixed order. The third byte of Load-8 and the
    // saves follows their slot argument: 8, 11 or 9.
    const std::vector<Case> cases = {
        {"Firmware", [](WheelBaseLink& l) { l.RequestFirmwareVersion(); }, {{20, 9, 11, 0, 0, 224, 255, 0, 0}}},
        {"LoadJoy", [](WheelBaseLink& l) { l.RequestJoystickConfig(); }, {{20, 9, 11, 0, 1, 225, 1, 0, 0}}},
        {"LoadMotor", [](WheelBaseLink& l) { l.RequestMotorConfig(); }, {{20, 9, 11, 0, 2, 226, 2, 0, 0}}},
        {"profile records", [](WheelBaseLink& l) { l.RequestProfileRecords(8); },
         {{20, 9, 8, 0, 3, 227, 0, 0, 0}, {20, 9, 8, 0, 5, 228, 3, 0, 0}, {20, 9, 8, 0, 4, 229, 4, 0, 0}}},
        {"Load-8", [](WheelBaseLink& l) { l.Load(l.CurrentWheelBase(), 8); }, {{20, 9, 8, 2, 0, 254, 255, 0, 0}}},
        {"Save-11", [](WheelBaseLink& l) { l.Save(l.CurrentWheelBase(), 11, 254); }, {{20, 9, 11, 3, 7, 254, 255, 0, 0}}},
        {"Save-9", [](WheelBaseLink& l) { l.Save(l.CurrentWheelBase(), 9, 253); }, {{20, 9, 9, 3, 7, 253, 255, 0, 0}}},
        {"Ack", [](WheelBaseLink& l) { l.SendAck(l.CurrentWheelBase(), 227); }, {{20, 9, 6, 144, 144, 227, 144, 0, 0}}},
        {"Restart", [](WheelBaseLink& l) { l.SendRestart(); }, {{20, 9, 6, 255, 0, 0, 0, 0, 0}}},
        {"Centerize", [](WheelBaseLink& l) { l.SendCenterize(); }, {{20, 9, 6, 5, 0, 0, 0, 0, 0}}},
        {"Calibrate", [](WheelBaseLink& l) { l.SendCalibrate(); }, {{20, 9, 6, 6, 0, 0, 0, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes are cleared per case, so writesTo sees only that case's reports.
        fake->writes.clear();
        c.send(*wheel);
        const auto writes = fake->writesTo(QStringLiteral("wheel-cmd"));
        ASSERT_EQ(writes.size(), static_cast<int>(c.heads.size()));
        for (size_t i = 0; i < c.heads.size(); ++i) {
            std::vector<int> expected = c.heads[i];
            expected.resize(64, 0);
            EXPECT_EQ(Head(writes[static_cast<int>(i)], 100), expected);
        }
    }
}

TEST_F(LinkProtocolTest, WritesCarryTheRecordAndTheCheckByteOfItsFirstByte) {
    TWheelBaseConfig config;
    // The second byte counts the bytes sent: 8 header, 50 payload and 1 check byte make 59, and
    // the eighth byte carries the payload size 50. The check byte follows the payload at index 58
    // and is its first byte XOR kCheckByteKey; bytes 59 to 63 are zero.
    config.qFactor = 1.5f;  // first payload byte 0x00, so the check byte is the key itself
    config.maxForce = 0x1234;
    wheel->SendWheelBaseConfig(config);
    TUserEffectConfig effects;
    effects.damperForce = 0x0102;
    wheel->SendUserEffectConfig(effects);

    const auto writes = fake->writesTo(QStringLiteral("wheel-cmd"));
    ASSERT_EQ(writes.size(), 2);
    const QByteArray w = writes[0];
    ASSERT_EQ(w.size(), 64);
    EXPECT_EQ(Head(w, 8), (std::vector<int>{20, 59, 6, 1, 3, 0, 0, 50}));
    const auto payload = config.encode();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(payload.data()), 50), w.mid(8, 50));
    EXPECT_EQ(static_cast<uint8_t>(w[58]), payload[0] ^ kCheckByteKey);
    EXPECT_EQ(w.mid(59), QByteArray(5, '\0'));

    const QByteArray u = writes[1];
    // The user effect record is 28 bytes, giving 8 + 28 + 1 = 37, a check byte at index 36 and 27
    // zero bytes to reach 64. damperForce 0x0102 appears low byte first, 0x02 then 0x01, so the
    // check byte is 0x02 XOR the key.
    EXPECT_EQ(Head(u, 10), (std::vector<int>{20, 37, 6, 1, 5, 0, 3, 28, 0x02, 0x01}));
    EXPECT_EQ(static_cast<uint8_t>(u[36]), 0x02 ^ kCheckByteKey);
    EXPECT_EQ(u.mid(37), QByteArray(27, '\0'));
}

// The hardware records carry the slot set by SetSlot, 8 here, in the third byte. They count 8 + 48
// + 1 = 57 bytes for the joystick and 8 + 33 + 1 = 42 for the motor, the same numbers the log
// lines show. Settle runs the event loop before writes and log lines are compared.
TEST_F(LinkProtocolTest, HardwareWritesCarryTheirRecordInTheLinksSlot) {
    wheel->SetSlot(8);
    TJoystickConfig joystick;
    joystick.xAxisMin = -70000;
    joystick.ryAxisMax = 100000;
    wheel->SendJoystickConfig(joystick);
    TMotorConfig motor;
    motor.controller = 5;
    motor.pwmPeriod = 1249;
    wheel->SendMotorConfig(motor);
    Settle();

    const auto writes = fake->writesTo(QStringLiteral("wheel-cmd"));
    ASSERT_EQ(writes.size(), 2);
    const auto j = joystick.encode();
    EXPECT_EQ(Head(writes[0], 8), (std::vector<int>{20, 57, 8, 1, 1, 0, 1, 48}));
    EXPECT_EQ(writes[0].mid(8, 48), QByteArray(reinterpret_cast<const char*>(j.data()), 48));
    EXPECT_EQ(static_cast<uint8_t>(writes[0][56]), j[0] ^ kCheckByteKey);
    const auto m = motor.encode();
    EXPECT_EQ(Head(writes[1], 8), (std::vector<int>{20, 42, 8, 1, 2, 0, 2, 33}));
    EXPECT_EQ(writes[1].mid(8, 33), QByteArray(reinterpret_cast<const char*>(m.data()), 33));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("S1 [Joystick]Data successfully sent (57) bytes"),
                                  QStringLiteral("S1 [Motor]Data successfully sent (42) bytes")}));
}

// Every kind of write, including the ack and a record write, carries the current slot in byte 2
// for each of slots 6, 8 and 10.
TEST_F(LinkProtocolTest, WritesAndAcknowledgementsUseTheLinksSlot) {
    for (uint8_t slot : {6, 8, 10}) {
        wheel->SetSlot(slot);
        fake->writes.clear();
        wheel->SendRestart();
        wheel->SendCenterize();
        wheel->SendCalibrate();
        wheel->SendAck(wheel->CurrentWheelBase(), 227);
        wheel->SendWheelBaseConfig({});
        for (const auto& w : fake->writesTo(QStringLiteral("wheel-cmd"))) EXPECT_EQ(static_cast<uint8_t>(w[2]), slot);
    }
}

TEST_F(LinkProtocolTest, MessagesOfSend) {
    wheel->RequestFirmwareVersion();
    Settle();
    EXPECT_EQ(lines, QStringList{QStringLiteral("S1 [Firmware]Data successfully sent (9) bytes")});
    // A logged request registers id 224, carried in the sixth byte of the Firmware head, as "1" in
    // the request queue.
    EXPECT_EQ(wheel->RequestQ().Value(224), QStringLiteral("1"));

    // A silent read writes and registers, but says nothing.
    lines.clear();
    // The last argument true makes the read silent: it still writes and registers id 225 but logs
    // nothing.
    wheel->Recv(wheel->CurrentWheelBase(), 11, 1, 1, 225, QStringLiteral("LoadJoy"), true);
    Settle();
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(wheel->RequestQ().Value(225), QStringLiteral("1"));
}

// With an empty device handle, Recv logs and registers nothing. Load returns false and logs one
// send failure. No write reaches the backend and neither id becomes pending.
TEST_F(LinkProtocolTest, WithoutADeviceNothingIsWrittenOrRegistered) {
    HidDeviceRef none;
    wheel->Recv(none, 11, 0, 255, 230, QStringLiteral("LoadGeneralConfig"), false);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(wheel->Load(none, 6));
    Settle();
    EXPECT_EQ(lines, QStringList{QStringLiteral("S3 Failed to send data to device")});
    EXPECT_EQ(wheel->RequestQ().Value(230), QString());
    EXPECT_NE(wheel->RequestQ().Value(254), QStringLiteral("1"));
    EXPECT_TRUE(fake->writes.isEmpty());
}

// Recv on the data interface logs both a link-level and a send-level not-accessible line. It
// writes nothing and does not mark 230 as pending.
TEST_F(LinkProtocolTest, AReadOnlyInterfaceIsReportedAndNothingIsWrittenOrRegistered) {
    fake->plug(FakeBackend::WheelData());
    Settle();
    ASSERT_TRUE(wheel->DataDevice());
    lines.clear();
    wheel->Recv(wheel->DataDevice(), 11, 6, 255, 230, QStringLiteral("Firmware"), false);
    Settle();
    EXPECT_TRUE(fake->writesTo(QStringLiteral("wheel-data")).isEmpty());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("L3 [Firmware]Dravo Wheel Base is not accessible"),
                                  QStringLiteral("S3 [Firmware]Device not accessible")}));
    EXPECT_NE(wheel->RequestQ().Value(230), QStringLiteral("1"));
}

// Acks are logged with their id in hex: 227 as 0xE3 and 241 as 0xF1.
TEST_F(LinkProtocolTest, AcknowledgementIdentifiers) {
    wheel->SendAck(wheel->CurrentWheelBase(), 227);
    wheel->SendAck(wheel->CurrentWheelBase(), 241);
    Settle();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("S1 [Ack-0xE3]Data successfully sent (9) bytes"),
                                  QStringLiteral("S1 [Ack-0xF1]Data successfully sent (9) bytes")}));
    // Sending an ack leaves the acknowledged id at "0" in the request queue.
    EXPECT_EQ(wheel->RequestQ().Value(241), QStringLiteral("0"));
}

}  // namespace
}  // namespace dravo::test
