// The wheel base pages in the main window against the simulated wheel base: what the controls
// send, byte for byte at the device, what a later read shows, the hardware save's restart, the
// calibration question, the filter limit, live telemetry and the pages while the device is gone.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include "app/status_bar.h"
#include "device/protocol.h"
#include "e2e/main_form_fixture.h"
#include "profiles/profile_controller.h"
#include "simulated_bus.h"
#include "wheelbase/value_maps.h"
#include "wheelbase_model.h"

namespace dravo::test {
namespace {

using sim::SimulatedBus;

class WheelBasePagesTest : public MainFormFixture {
protected:
    void Start(int rateHz = 0) {
        auto backend = std::make_unique<SimulatedBus>();
        bus = backend.get();
        wheel = bus->addWheelBase();
        bus->setRate(rateHz);
        Create(std::move(backend));
        ASSERT_TRUE(PumpUntil([this] {
            return form->Profiles().ApplyCount() == 1 && form->WheelBase().FirmwareVersion() != "0.0.0.0" &&
                   form->WheelBase().RequestQ().IsPending(protocol::RqUserEffect) == false;
        }));
        Pump(50);
        bus->clearLogs();
    }
    sim::WheelBaseModel* Model() const { return bus->wheelBase(wheel.command); }
    TBasePage* Base() const { return form->BasePage(); }
    THardwarePage* Hardware() const { return form->HardwarePage(); }
    TDebugPage* Debug() const { return form->DebugPage(); }

    // The write commands (command 1) the device took since the logs were cleared, by data type.
    QList<QByteArray> Writes(uint8_t dataType) const {
        QList<QByteArray> out;
        for (const QByteArray& r : bus->outputReports(wheel.command))
            if (r.size() > 8 && uint8_t(r[3]) == protocol::CmdWrite && uint8_t(r[4]) == dataType) out << r;
        return out;
    }
    int Commands(uint8_t code) const { return static_cast<int>(bus->commands(wheel.command, code).size()); }
    template <typename Record>
    static QByteArray Payload(const Record& record) {
        const auto bytes = record.encode();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    void ShowPage(QWidget* page) {
        form->PageControl()->setCurrentWidget(page);
        Pump(50);
    }

    SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
};

TEST_F(WheelBasePagesTest, ApplySendsWhatTheBasePageShowsAndALaterReadShowsIt) {
    Start();
    const int slot = form->WheelBase().Slot();
    Base()->sOverall->setValue(55);
    Base()->sSawtoothUpGain->setValue(40);
    Base()->sDamperFilter->setValue(300);
    Base()->AngleInput->setValue(905);
    Base()->edtQFactor->setValue(1.25);
    Base()->GroupUserFriction->setChecked(false);
    Base()->userDamperForce->setValue(4321);
    Base()->btnApply->click();
    ASSERT_TRUE(PumpUntil([&] { return Writes(DtUserEffectConfig).size() == 1; }));

    TWheelBaseConfig expected;
    expected.totalForceGain = 5500;
    expected.sawtoothUpGain = 4000;
    expected.damperFilter = 300;
    expected.steeringAngle = 905;
    expected.qFactor = 1.25f;
    ASSERT_EQ(Writes(DtWheelBaseConfig).size(), 1);
    const QByteArray w = Writes(DtWheelBaseConfig)[0];
    EXPECT_EQ(uint8_t(w[2]), slot);
    EXPECT_EQ(w.mid(8, 50), Payload(expected));
    EXPECT_EQ(Model()->wheelBaseConfig(slot), expected);

    TUserEffectConfig effects;
    effects.enableFriction = false;
    effects.damperForce = 4321;
    EXPECT_EQ(Writes(DtUserEffectConfig)[0].mid(8, 28), Payload(effects));
    EXPECT_EQ(Model()->userEffectConfig(slot), effects);
    EXPECT_EQ(Model()->rejectedWrites(), 0);

    // Another page and back: the page reads the slot again and shows what the device holds.
    Base()->ShowWheelBaseConfig(TWheelBaseConfig{});
    Base()->ShowUserEffectConfig(TUserEffectConfig{});
    ShowPage(Hardware());
    ShowPage(Base());
    ASSERT_TRUE(PumpUntil([&] { return Base()->sMaxAngle->value() == 905; }));
    EXPECT_EQ(Base()->sOverall->value(), 55);
    EXPECT_EQ(Base()->AngleInput->value(), 905);
    EXPECT_FALSE(Base()->GroupUserFriction->isChecked());
    EXPECT_FALSE(Base()->userFrictionForce->isEnabled());
}

TEST_F(WheelBasePagesTest, HardwareApplyWritesBothRecordsAndSaveRestartsTheDevice) {
    Start();
    ShowPage(Hardware());
    ASSERT_TRUE(PumpUntil([&] { return !form->WheelBase().RequestQ().IsPending(protocol::RqMotor); }));
    bus->clearLogs();
    Hardware()->comboMotorController->setCurrentIndex(4);  // CANopen
    Hardware()->ryEnable->click();
    Hardware()->btnHardwareApply->click();
    ASSERT_TRUE(PumpUntil([&] { return Writes(DtMotorConfig).size() == 1; }));
    ASSERT_EQ(Writes(DtJoystickConfig).size(), 1);
    EXPECT_EQ(Model()->motorConfig().controller, 5);
    EXPECT_EQ(Model()->joystickConfig().ryAxisMax, 100000);
    EXPECT_EQ(Writes(DtJoystickConfig)[0].mid(8, 48), Payload(Hardware()->BuildJoystickConfig()));
    EXPECT_EQ(Writes(DtMotorConfig)[0].mid(8, 33), Payload(Hardware()->BuildMotorConfig()));

    // Save applies first, then stores and restarts; the status says so until the device is back.
    Model()->setRestartDelay(300);
    form->WheelBase().SaveDelayTimer().setInterval(100);
    bus->clearLogs();
    EXPECT_FALSE(Hardware()->btnHardwareSave->toolTip().isEmpty());
    Hardware()->btnHardwareSave->click();
    EXPECT_FALSE(Hardware()->btnHardwareSave->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return form->StatusBar()->PanelText(3) == QLatin1String("Restarting"); }));
    EXPECT_EQ(Writes(DtJoystickConfig).size(), 1);
    EXPECT_EQ(Writes(DtMotorConfig).size(), 1);
    EXPECT_EQ(Model()->savesInto(11), 1);
    EXPECT_EQ(Model()->restarts(), 1);
    EXPECT_TRUE(form->StatusBar()->ConnectionText().contains(QStringLiteral("restarting")));
    ASSERT_TRUE(PumpUntil([&] { return form->StatusBar()->PanelText(3) == QLatin1String("Connected"); }));
    EXPECT_FALSE(form->WheelBase().Restarting());
    EXPECT_TRUE(Hardware()->btnHardwareSave->isEnabled());
}

TEST_F(WheelBasePagesTest, CalibrationRunsOnlyOnYesAndCentringAtOnce) {
    Start();
    const int slot = form->WheelBase().Slot();
    prompts.answers = {Prompts::Answer::No, Prompts::Answer::Cancel, Prompts::Answer::Yes};
    for (int i = 0; i < 3; ++i) {
        Base()->btnCalibrate->click();
        Pump(30);
        EXPECT_EQ(Model()->calibrations(), i == 2 ? 1 : 0) << i;
    }
    ASSERT_EQ(prompts.asked.size(), 3);
    EXPECT_EQ(prompts.asked[0],
              QStringLiteral("Calibration Confirmation|Please be careful with calibration function. The wheel may "
                             "spin with high speed and may cause serious injury. Tell your children to stay away "
                             "from the wheel before continuing. Are you sure you want to continue?"));
    Base()->btnCenterize->click();
    ASSERT_TRUE(PumpUntil([&] { return Model()->centrings() == 1; }));
    EXPECT_EQ(prompts.asked.size(), 3);  // centring asks nothing
    for (const QByteArray& r : bus->outputReports(wheel.command)) {
        if (uint8_t(r[3]) != protocol::CmdCalibrate && uint8_t(r[3]) != protocol::CmdCentre) continue;
        EXPECT_EQ(r.left(9), QByteArray::fromRawData("\x14\x09", 2) + char(slot) + r.mid(3, 1) + QByteArray(5, '\0'));
    }
}

// The filter limit holds from the first write: the motor settings are read when the wheel base
// connects, so a start on the Base page and a re-plug limit the filters to half this wheel base's
// frequency without the Hardware page ever showing, and a Hardware Apply of another frequency
// moves the limit at once.
TEST_F(WheelBasePagesTest, TheFilterLimitHoldsFromTheFirstWriteAfterStartAndReplug) {
    Start();  // a 2.5 kHz wheel base, the Base page showing
    EXPECT_EQ(form->WheelBase().ReportedFfbFrequency(), 2500);
    EXPECT_EQ(Base()->sDamperFilter->maximum(), 1250);
    Base()->sDamperFilter->setValue(2000);
    EXPECT_EQ(Base()->sDamperFilter->value(), 1250);
    Base()->btnApply->click();
    ASSERT_TRUE(PumpUntil([&] { return Writes(DtWheelBaseConfig).size() == 1; }));
    EXPECT_EQ(Model()->activeWheelBaseConfig().damperFilter, 1250);

    // Unplugged, the link's limit is the strictest until the wheel base is back and said its
    // frequency; the page keeps what it shows, unmarked (nothing can be sent meanwhile).
    bus->unplug(wheel.command);
    ASSERT_TRUE(PumpUntil([&] { return !form->WheelBase().Connected(); }));
    EXPECT_EQ(form->WheelBase().FilterLimit(), WheelBaseLink::StrictestFilterLimit());
    EXPECT_EQ(Base()->sDamperFilter->value(), 1250);
    EXPECT_FALSE(Base()->HasUnappliedChanges());
    bus->plug(wheel.command);
    ASSERT_TRUE(PumpUntil([&] { return form->WheelBase().ReportedFfbFrequency() == 2500; }));
    EXPECT_EQ(Base()->sDamperFilter->maximum(), 1250);

    // A Hardware Apply of 1 kHz: 500 Hz at once, and Apply sends no more.
    ShowPage(Hardware());
    ASSERT_TRUE(PumpUntil([&] { return Hardware()->FfbFreq() == 2500; }));
    Hardware()->comboFFBFreq->setCurrentIndex(FfbFreqToIndex(1000));
    Hardware()->btnHardwareApply->click();
    ASSERT_TRUE(PumpUntil([&] { return form->WheelBase().ReportedFfbFrequency() == 1000; }));
    ShowPage(Base());
    EXPECT_EQ(Base()->sDamperFilter->maximum(), 500);
    EXPECT_LE(Base()->sDamperFilter->value(), 500);
    bus->clearLogs();
    Base()->btnApply->click();
    ASSERT_TRUE(PumpUntil([&] { return Writes(DtWheelBaseConfig).size() == 1; }));
    EXPECT_LE(Model()->activeWheelBaseConfig().damperFilter, 500);
}

// A filter within this wheel base's own limit is shown and goes back as it came, though it is
// above what the slowest wheel base could take; it is never cut by the strictest limit that holds
// only until the frequency is known.
TEST_F(WheelBasePagesTest, AFilterWithinThisWheelBasesLimitGoesBackAsItCame) {
    auto backend = std::make_unique<SimulatedBus>();
    bus = backend.get();
    wheel = bus->addWheelBase();
    TMotorConfig motor = Model()->motorConfig();
    motor.ffbFreq = 4000;
    Model()->setMotorConfig(motor);
    TWheelBaseConfig config = Model()->wheelBaseConfig(6);
    config.damperFilter = 1800;
    Model()->setWheelBaseConfig(6, config);
    Create(std::move(backend));
    ASSERT_TRUE(PumpUntil([this] { return form->Profiles().ApplyCount() == 1; }));
    ASSERT_TRUE(PumpUntil([&] { return Base()->sDamperFilter->value() == 1800; }));
    EXPECT_EQ(Base()->sDamperFilter->maximum(), 2000);
    EXPECT_FALSE(Base()->HasUnappliedChanges());
    Pump(50);
    bus->clearLogs();
    Base()->btnApply->click();
    ASSERT_TRUE(PumpUntil([&] { return Writes(DtWheelBaseConfig).size() == 1; }));
    EXPECT_EQ(Model()->activeWheelBaseConfig().damperFilter, 1800);
}

TEST_F(WheelBasePagesTest, TelemetryAndTheWheelMoveLive) {
    WriteSettings("[General]\nAnimatedWheel=1\n");
    Start(400);
    EXPECT_TRUE(Base()->chkAnimate->isChecked());
    ASSERT_TRUE(PumpUntil([&] { return Base()->WheelAngle() != 0; }));
    form->mMenuWindowDebugClick();
    ShowPage(Debug());
    ASSERT_TRUE(PumpUntil([&] {
        return Debug()->cPos->text() != QLatin1String("0") && Debug()->wX->text() != QLatin1String("0") &&
               Debug()->dFFBTotalForce->text() != QLatin1String("0");
    }));
}

// Values the device sent are shown greyed as not live while it is gone, and live again once it
// is back; Reconnect stays usable.
TEST_F(WheelBasePagesTest, ThePagesAreMarkedNotLiveWhileTheWheelBaseIsGone) {
    Start();
    const auto live = [&] {
        return Hardware()->GroupMotor->isEnabled() && Debug()->cPos->isEnabled() &&
               !Base()->lblStale->isVisibleTo(Base()) && !Hardware()->lblStale->isVisibleTo(Hardware()) &&
               Hardware()->btnHardwareSave->isEnabled() && Base()->btnApply->isEnabled();
    };
    const auto stale = [&] {
        return !Hardware()->GroupMotor->isEnabled() && !Debug()->cPos->isEnabled() &&
               Base()->lblStale->isVisibleTo(Base()) && Hardware()->lblStale->isVisibleTo(Hardware());
    };
    EXPECT_TRUE(live());
    bus->unplugDevice(wheel.command);
    ASSERT_TRUE(PumpUntil(stale));
    EXPECT_TRUE(Hardware()->btnReconnectWheelBase->isEnabled());
    EXPECT_TRUE(Base()->chkAnimate->isEnabled());
    // The Base page's values stay editable (for a custom profile); the commands are greyed.
    EXPECT_TRUE(Base()->GroupForce->isEnabled());
    for (QWidget* w : {static_cast<QWidget*>(Hardware()->btnHardwareSave),
                       static_cast<QWidget*>(Hardware()->btnHardwareApply), static_cast<QWidget*>(Base()->btnApply)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->WheelBase().SaveTimeoutTimer().isActive());
    bus->plugDevice(wheel.command);
    ASSERT_TRUE(PumpUntil(live));
}

TEST_F(WheelBasePagesTest, AWindowThatNeverSawTheWheelBaseShowsNothingAsLive) {
    Create(std::make_unique<FakeBackend>());
    Pump(50);
    EXPECT_TRUE(Base()->lblStale->isVisibleTo(Base()));
    EXPECT_FALSE(Base()->btnApply->isEnabled());
    EXPECT_FALSE(Hardware()->GroupJoystick->isEnabled());
    EXPECT_FALSE(Hardware()->btnHardwareApply->isEnabled());
    EXPECT_TRUE(Hardware()->btnReconnectWheelBase->isEnabled());
}

}  // namespace
}  // namespace dravo::test
