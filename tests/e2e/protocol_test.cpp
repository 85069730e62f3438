// The commands as they reach the wheel base: 64-byte reports, byte for byte, and the messages
// that go with them.
#include <QComboBox>
#include <QTabWidget>

#include "app/status_bar.h"
#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"

namespace dravo::test {
namespace {

// Status reads panel 0 of the status bar, where every send message checked below ends up.
class ProtocolTest : public ConnectedWheelFixture {
protected:
    QString Status() const { return form->StatusBar()->PanelText(0); }
};

// One command under test: name labels failures through SCOPED_TRACE, send drives the form, and
// heads holds the expected start of each report in the order it is written.
struct CommandCase {
    const char* name;
    std::function<void(TMainForm&)> send;
    std::vector<std::vector<int>> heads;  // the first nine bytes of each report written
};

TEST_F(ProtocolTest, EveryCommandIsWrittenAsOneZeroPaddedReport) {
    // Byte 2 is the slot: 11, 9 or 8 when it is passed in, and 6 for Ack and Restart, which use
    // the selected profile. The identifier in byte 5 (224, 225, ...) is the key later found in
    // RequestQ. Profile records is the only case that writes three reports.
    const std::vector<CommandCase> cases = {
        {"Firmware", [](TMainForm& f) { f.RequestFirmwareVersion(); }, {{20, 9, 11, 0, 0, 224, 255, 0, 0}}},
        {"LoadJoy", [](TMainForm& f) { f.RequestJoystickConfig(); }, {{20, 9, 11, 0, 1, 225, 1, 0, 0}}},
        {"LoadMotor", [](TMainForm& f) { f.RequestMotorConfig(); }, {{20, 9, 11, 0, 2, 226, 2, 0, 0}}},
        {"profile records", [](TMainForm& f) { f.RequestProfileRecords(8); },
         {{20, 9, 8, 0, 3, 227, 0, 0, 0}, {20, 9, 8, 0, 5, 228, 3, 0, 0}, {20, 9, 8, 0, 4, 229, 4, 0, 0}}},
        {"Load-8", [](TMainForm& f) { f.Load(f.CurrentWheelBase, 8); }, {{20, 9, 8, 2, 0, 254, 255, 0, 0}}},
        {"Save-11", [](TMainForm& f) { f.Save(f.CurrentWheelBase, 11, 254); }, {{20, 9, 11, 3, 7, 254, 255, 0, 0}}},
        {"Save-9", [](TMainForm& f) { f.Save(f.CurrentWheelBase, 9, 253); }, {{20, 9, 9, 3, 7, 253, 255, 0, 0}}},
        {"Ack", [](TMainForm& f) { f.SendAck(f.CurrentWheelBase, 227); }, {{20, 9, 6, 144, 144, 227, 144, 0, 0}}},
        {"Restart", [](TMainForm& f) { f.SendRestart(); }, {{20, 9, 6, 255, 0, 0, 0, 0, 0}}},
    };
    // Writes are cleared before each case so that only that command's reports are counted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake->writes.clear();
        c.send(*form);
        const auto writes = fake->writesTo(QStringLiteral("wheel-cmd"));
        // An ASSERT leaves the whole test, so the remaining cases do not run after a count
        // mismatch.
        ASSERT_EQ(writes.size(), static_cast<int>(c.heads.size()));
        for (size_t i = 0; i < c.heads.size(); ++i) {
            std::vector<int> expected = c.heads[i];
            // Padding the nine expected bytes with 55 zeros also checks that the rest of the
            // 64-byte report is zero.
            expected.resize(64, 0);
            EXPECT_EQ(Head(writes[static_cast<int>(i)], 100), expected);
        }
    }
}

TEST_F(ProtocolTest, WritesCarryTheRecordAndTheCheckByteOfItsFirstByte) {
    TWheelBaseConfig wheel;
    wheel.qFactor = 1.5f;  // first payload byte 0x00, so the check byte is the key itself
    wheel.maxForce = 0x1234;
    form->SendWheelBaseConfig(wheel);
    TUserEffectConfig effects;
    effects.damperForce = 0x0102;
    form->SendUserEffectConfig(effects);

    const auto writes = fake->writesTo(QStringLiteral("wheel-cmd"));
    ASSERT_EQ(writes.size(), 2);
    const QByteArray w = writes[0];
    ASSERT_EQ(w.size(), 64);
    // Byte 1 is 9 plus the payload length (9 + 50 = 59), and byte 7 is the payload length itself.
    EXPECT_EQ(Head(w, 8), (std::vector<int>{20, 59, 6, 1, 3, 0, 0, 50}));
    const auto payload = wheel.encode();
    // The payload starts at byte 8, so its check byte lands at 8 + 50 = 58, and 64 − 59 = 5 zero
    // bytes follow.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(payload.data()), 50), w.mid(8, 50));
    EXPECT_EQ(static_cast<uint8_t>(w[58]), payload[0] ^ protocol::kCheckByteKey);
    EXPECT_EQ(w.mid(59), QByteArray(5, '\0'));

    const QByteArray u = writes[1];
    // With a 28-byte payload, byte 1 is 37. damperForce 0x0102 appears low byte first at bytes 8
    // and 9, so the check byte at 36 uses 0x02.
    EXPECT_EQ(Head(u, 10), (std::vector<int>{20, 37, 6, 1, 5, 0, 3, 28, 0x02, 0x01}));
    EXPECT_EQ(static_cast<uint8_t>(u[36]), 0x02 ^ protocol::kCheckByteKey);
    EXPECT_EQ(u.mid(37), QByteArray(27, '\0'));
}

TEST_F(ProtocolTest, CommandsAddressTheSelectedProfilesSlot) {
    // Each pair maps a combo index to the slot byte, here index + 6.
    const std::pair<int, int> slotCases[] = {{0, 6}, {2, 8}, {3, 9}};
    for (const auto& [index, slot] : slotCases) {
        form->cProfiles->setCurrentIndex(index);
        fake->writes.clear();
        form->SendRestart();
        ASSERT_EQ(fake->writes.size(), 1);
        // Byte 2 of the single report written carries the slot.
        EXPECT_EQ(static_cast<uint8_t>(fake->writes[0].second[2]), slot) << "index " << index;
    }
    // A fifth profile added at run time continues the same mapping: index 4 gives slot 10.
    form->cProfiles->addItem(QStringLiteral("User 1"));
    form->cProfiles->setCurrentIndex(4);
    EXPECT_EQ(form->SelectedProfileSlot(), 10);
}

TEST_F(ProtocolTest, MessagesOfSend) {
    form->RequestFirmwareVersion();
    EXPECT_TRUE(Status().endsWith(QStringLiteral("] [Firmware]Data successfully sent (9) bytes"))) << Status().toStdString();
    // 224 is Firmware's identifier; "1" marks it as sent and awaiting an answer.
    EXPECT_EQ(form->RequestQ.Value(224), QStringLiteral("1"));

    // A silent read writes and registers, but says nothing.
    form->SetAppStatus(1, QStringLiteral("marker"));
    // The final true makes the read silent, so the marker set just before must survive it.
    form->Recv(form->CurrentWheelBase, 11, 1, 1, 225, QStringLiteral("LoadJoy"), true);
    EXPECT_TRUE(Status().endsWith(QStringLiteral("marker")));
    EXPECT_EQ(form->RequestQ.Value(225), QStringLiteral("1"));

    // A refused write is an error, never "successfully sent".
    fake->refuseWrites = true;
    form->RequestMotorConfig();
    EXPECT_TRUE(Status().endsWith(QStringLiteral("[LoadMotor]Failed to send data to device"))) << Status().toStdString();
}

TEST_F(ProtocolTest, WithoutADevice) {
    HidDeviceRef none;
    // A null device reference must leave the queue untouched.
    const int before = form->RequestQ.Count();
    form->Recv(none, 11, 0, 255, 230, QStringLiteral("LoadGeneralConfig"), false);
    EXPECT_EQ(form->RequestQ.Count(), before);  // nothing sent, nothing registered
    EXPECT_TRUE(fake->writes.isEmpty());

    form->RequestQ.SetValue(254, QStringLiteral("0"));
    form->Load(none, 6);
    EXPECT_TRUE(Status().endsWith(QStringLiteral("] Failed to send data to device")));
    // Load still marks its identifier 254, even though nothing could be sent.
    EXPECT_EQ(form->RequestQ.Value(254), QStringLiteral("1"));
    EXPECT_TRUE(fake->writes.isEmpty());
}

TEST_F(ProtocolTest, ReadOnlyDeviceIsReportedAndNothingIsWritten) {
    fake->plug(FakeBackend::WheelData());
    Pump();
    ASSERT_TRUE(form->DataDevice);
    // DataDevice is the wheel-data interface just plugged in, and writing to it is refused.
    form->Recv(form->DataDevice, 11, 0, 255, 224, QStringLiteral("Firmware"), false);
    EXPECT_TRUE(fake->writesTo(QStringLiteral("wheel-data")).isEmpty());
    EXPECT_TRUE(Status().endsWith(QStringLiteral("[Firmware]Device not accessible")));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[ERROR] [main][Firmware]Dravo Wheel Base is not accessible")));
    EXPECT_EQ(form->RequestQ.Value(224), QStringLiteral("1"));  // the caller still registers it
}

TEST_F(ProtocolTest, AcknowledgementIdentifiers) {
    form->SendAck(form->CurrentWheelBase, 227);
    // The identifier is shown in the message as two-digit uppercase hex (227 → 0xE3).
    EXPECT_TRUE(Status().endsWith(QStringLiteral("[Ack-0xE3]Data successfully sent (9) bytes")));
    form->SendAck(form->CurrentWheelBase, 241);
    EXPECT_TRUE(Status().endsWith(QStringLiteral("[Ack-0xF1]Data successfully sent (9) bytes")));
    // Acknowledging 241 leaves its queue entry at "0".
    EXPECT_EQ(form->RequestQ.Value(241), QStringLiteral("0"));
}

}  // namespace
}  // namespace dravo::test
