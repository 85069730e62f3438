// The wheel base's own commands with no window: what reaches the device, in which order, and
// only after the question where one is asked.
#include "device/wheelbase_controller.h"

#include "device/protocol.h"
#include "scripted_prompts.h"
#include "unit/device/link_test_support.h"
#include "wheelbase/records.h"

namespace dravo::test {
namespace {

using namespace protocol;

class WheelBaseControllerTest : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        // The controller is built before ConnectWheel, so it is already in place when the wheel
        // connects, and the availability test expects it to start out available.
        ctl = std::make_unique<WheelBaseController>(*wheel, prompts);
        ConnectWheel();
    }
    void TearDown() override {
        // The controller is released before the fixture's own teardown, because it was built on
        // the fixture's wheel link and prompts.
        ctl.reset();
        LinkFixture::TearDown();
    }
    // {command, data type} of every write since the last clear, acknowledgements left out.
    std::vector<std::pair<int, int>> Sent() {
        // Settle runs first so that writes still under way reach the fake before Commands() is
        // read; in each raw command, index 1 is the command and index 2 the data type.
        Settle();
        std::vector<std::pair<int, int>> out;
        for (const auto& c : Commands())
            if (c[1] != CmdAck) out.emplace_back(c[1], c[2]);
        return out;
    }

    ScriptedPrompts prompts;
    std::unique_ptr<WheelBaseController> ctl;
};

TEST_F(WheelBaseControllerTest, CalibrateSendsNothingUnlessTheQuestionIsAnsweredYes) {
    // No and Cancel must both count as a refusal, and each answer pushed is used by one Calibrate
    // call.
    for (const auto answer : {Prompts::Answer::No, Prompts::Answer::Cancel}) {
        prompts.answers.push_back(answer);
        EXPECT_FALSE(ctl->Calibrate());
        EXPECT_TRUE(Sent().empty());
    }
    prompts.answers.push_back(Prompts::Answer::Yes);
    EXPECT_TRUE(ctl->Calibrate());
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, CmdCalibrate);
    // There are three questions: two refused and one accepted. The question is asked again on
    // every call, and it is the same confirmation text each time.
    ASSERT_EQ(prompts.asked.size(), 3);
    EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Calibration Confirmation|Please be careful")));
}

TEST_F(WheelBaseControllerTest, CentreAsksNothing) {
    ctl->Centre();
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, CmdCentre);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(WheelBaseControllerTest, HardwareSaveWritesBothRecordsThenSavesTheDeviceSlot) {
    TJoystickConfig joystick;
    TMotorConfig motor;
    motor.ffbFreq = 4000;
    ctl->SaveHardware(joystick, motor);
    const auto sent = Sent();
    // There are exactly three writes, in a fixed order: the joystick record, then the motor
    // record, and the save only after both.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], std::make_pair(static_cast<int>(CmdWrite), static_cast<int>(DtJoystickConfig)));
    EXPECT_EQ(sent[1], std::make_pair(static_cast<int>(CmdWrite), static_cast<int>(DtMotorConfig)));
    EXPECT_EQ(sent[2].first, CmdSave);
    // Save supervision is already running once SaveHardware returns and the writes have settled.
    EXPECT_TRUE(wheel->HardwareSaveRunning());
    const auto saves = Commands();
    // Index 0 of the last raw write is its slot, so the save goes to the device slot and not to a
    // profile slot.
    EXPECT_EQ(saves.back()[0], SlotDevice);
}

TEST_F(WheelBaseControllerTest, TheGeneralSettingsGoToTheDeviceSlotAndAreStoredThere) {
    TGeneralConfig general;
    general.forceMultiplier = 1.125f;
    ctl->WriteGeneralConfig(general);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(static_cast<int>(CmdWrite), static_cast<int>(DtGeneralConfig)));
    EXPECT_EQ(sent[1].first, CmdSave);
    const auto all = Commands();
    EXPECT_EQ(all.back()[0], SlotDevice);
}

// The controls of the wheel base's commands follow whether it can take them, and say why not.
TEST_F(WheelBaseControllerTest, TellsWhetherTheWheelBaseCanTakeCommandsAndWhyNot) {
    EXPECT_TRUE(ctl->Available());
    EXPECT_EQ(ctl->UnavailableReason(), QString());
    QList<std::pair<bool, QString>> shown;
    QObject::connect(ctl.get(), &WheelBaseController::AvailabilityChanged, [&](bool available, const QString& reason) {
        shown.append({available, reason});
    });
    // Losing only the command interface is enough to make the controller unavailable, with the
    // not-connected reason.
    fake->unplug(QStringLiteral("wheel-cmd"));
    Settle();
    EXPECT_FALSE(ctl->Available());
    EXPECT_EQ(ctl->UnavailableReason(), QStringLiteral("the wheel base is not connected"));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), std::make_pair(false, QStringLiteral("the wheel base is not connected")));
    // After the replug, the last signal carries true and an empty reason, matching what
    // UnavailableReason gave at the start.
    fake->plug(FakeBackend::WheelCommand());
    Settle();
    EXPECT_TRUE(ctl->Available());
    EXPECT_EQ(shown.last(), std::make_pair(true, QString()));
}

}  // namespace
}  // namespace dravo::test
