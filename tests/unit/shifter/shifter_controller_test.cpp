// The shifter's behaviour with no window: the controller against the simulated shifter, with
// the page's values given by the test and what it would show recorded.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "device/device_router.h"
#include "device/hid_controller.h"
#include "device/shifter_link.h"
#include "scripted_prompts.h"
#include "settings/oskel_config.h"
#include "shifter/shifter_controller.h"
#include "shifter/shifter_diagnose.h"
#include "shifter_model.h"
#include "simulated_bus.h"
#include "unit/sim/sim_test_support.h"

namespace dravo {
namespace {

class ShifterControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::EnsureApp();
        config.SetPath(dir.filePath(QStringLiteral("settings.ini")));
        auto backend = std::make_unique<sim::SimulatedBus>();
        bus = backend.get();
        shifterId = bus->addShifter(0x7000);
        bus->setRate(100);
        hid = std::make_unique<HidController>(std::move(backend));
        link = std::make_unique<ShifterLink>(*hid);
        link->SetReportsWanted(true);  // the Shifter page shows
        router = std::make_unique<DeviceRouter>(*hid);
        router->Add(*link);
        diagnose = std::make_unique<ShifterDiagnose>();
        ctl = std::make_unique<ShifterController>(*link, *diagnose, config, prompts);
        ctl->SetPageValues({[] { return TShifterConfig{}; }, [] { return false; }, [this] { return reportEntry; }});
        QObject::connect(ctl.get(), &ShifterController::CalibrationStarting, [this] { shown << "Finish"; });
        QObject::connect(ctl.get(), &ShifterController::CalibratingShown,
                         [this](bool on) { shown << (on ? "calibrating" : "not calibrating"); });
        QObject::connect(ctl.get(), &ShifterController::ReportEntryShown, [this](int entry) {
            reportEntry = entry;
            shown << QStringLiteral("entry %1").arg(entry);
        });
        QObject::connect(ctl.get(), &ShifterController::IdentityShown, [this](quint16 vendor, quint16 product) {
            shown << QStringLiteral("identity %1/%2").arg(vendor, 0, 16).arg(product, 0, 16);
        });
        hid->Start();
        ASSERT_TRUE(simtest::WaitUntil([this] { return link->Count() == 1; }));
    }
    void Choose() {
        ctl->Choose(1);
        ASSERT_TRUE(simtest::WaitUntil([this] { return !link->LoadPending() && link->FirmwareVersion() != "0.0.0.0"; }));
    }
    sim::ShifterModel* Model() const { return bus->shifter(shifterId); }

    QTemporaryDir dir;
    TOskelConfig config;
    test::ScriptedPrompts prompts;
    sim::SimulatedBus* bus = nullptr;
    QString shifterId;
    std::unique_ptr<HidController> hid;
    std::unique_ptr<ShifterLink> link;
    std::unique_ptr<DeviceRouter> router;
    std::unique_ptr<ShifterDiagnose> diagnose;
    std::unique_ptr<ShifterController> ctl;
    int reportEntry = 0;
    QStringList shown;
};

TEST_F(ShifterControllerTest, ACalibrationShowsFinishStreamsPositionsAndGoesBackWhereItWas) {
    Choose();
    EXPECT_EQ(shown.last(), QStringLiteral("identity 6699/7000"));
    shown.clear();
    ctl->Calibrate();
    EXPECT_TRUE(prompts.asked.value(0).startsWith(QStringLiteral("Calibration Instruction|")));
    EXPECT_EQ(shown, (QStringList{"Finish", "calibrating", "entry 1"}));
    ASSERT_TRUE(simtest::WaitUntil([this] { return Model()->calibrating() && Model()->streamingPositions(); }));

    shown.clear();
    ctl->Calibrate();  // Finish
    EXPECT_EQ(shown, (QStringList{"not calibrating", "entry 0"}));
    EXPECT_FALSE(ctl->Calibrating());
    ASSERT_TRUE(simtest::WaitUntil([this] { return !Model()->calibrating() && !Model()->streamingPositions(); }));
}

// The instructions box is modal but not blocking: a shifter unplugged while it is open ends the
// calibration, and nothing is sent when the box closes.
TEST_F(ShifterControllerTest, AShifterUnpluggedWhileTheInstructionsShowIsNotCalibrated) {
    Choose();
    prompts.whileInformationOpen = [this] {
        bus->unplug(shifterId);
        simtest::WaitUntil([this] { return !link->CurrentShifter(); });
    };
    ctl->Calibrate();
    EXPECT_FALSE(ctl->Calibrating());
    EXPECT_FALSE(shown.contains(QStringLiteral("calibrating")));
}

TEST_F(ShifterControllerTest, TheShifterTestCountsEngagementsOfTheFirstTwoGears) {
    QStringList counts;
    QList<GearFrame> frames;
    QObject::connect(ctl.get(), &ShifterController::TestCountsShown, [&](const QString& c) { counts << c; });
    QObject::connect(ctl.get(), &ShifterController::GearsShown, [&](const GearFrame& f) { frames << f; });
    for (quint16 word : {0x0001, 0x0000, 0x0001, 0x0002}) ctl->ButtonsReceived(word);
    EXPECT_EQ(frames.size(), 4);
    EXPECT_TRUE(counts.isEmpty()) << "the test is off without its setting";

    config.WriteBool(QStringLiteral("Debug"), QStringLiteral("TestShifter"), true);
    for (quint16 word : {0x0000, 0x0001, 0x0000, 0x0001, 0x0002}) ctl->ButtonsReceived(word);
    EXPECT_EQ(counts.last(), QStringLiteral("2/1"));
    EXPECT_EQ(frames.last().caption1, QStringLiteral("1"));
    ctl->ResetTestCounter();
    ctl->ButtonsReceived(0x0002);  // still held: not counted again
    EXPECT_EQ(counts.last(), QStringLiteral("0/0"));
}

}  // namespace
}  // namespace dravo
