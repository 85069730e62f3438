// Changes on the Base page that were not applied are never lost without a question: a tab round
// trip keeps them, the tab says they are there, and quitting or picking another profile asks
// Apply, Discard or Cancel.
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>

#include "device/protocol.h"
#include "e2e/main_form_fixture.h"
#include "settings/ui/settings_form.h"
#include "wheelbase/ui/hardware_page.h"
#include "profiles/custom_profiles.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/profile_group.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo::test {
namespace {

class UnappliedChangesTest : public MainFormFixture {
protected:
    void Start() {
        auto backend = std::make_unique<sim::SimulatedBus>();
        bus = backend.get();
        wheel = bus->addWheelBase();
        Create(std::move(backend));
        ASSERT_TRUE(PumpUntil([this] {
            return form->Profiles().ApplyCount() == 1 && form->WheelBase().FirmwareVersion() != "0.0.0.0" &&
                   !form->WheelBase().RequestQ().IsPending(protocol::RqUserEffect);
        }));
        Pump(50);
        bus->clearLogs();
    }
    sim::WheelBaseModel* Model() const { return bus->wheelBase(wheel.command); }
    TBasePage* Base() const { return form->BasePage(); }
    QString BaseTab() const { return form->PageControl()->tabText(form->PageControl()->indexOf(Base())); }
    THardwarePage* Hardware() const { return form->HardwarePage(); }
    QString HardwareTab() const { return form->PageControl()->tabText(form->PageControl()->indexOf(Hardware())); }
    // Shows the Hardware page and waits for its records.
    void ShowHardware() {
        ShowPage(Hardware());
        ASSERT_TRUE(PumpUntil([this] {
            return !form->WheelBase().RequestQ().IsPending(protocol::RqMotor) &&
                   !form->WheelBase().RequestQ().IsPending(protocol::RqJoystick);
        }));
        Pump(50);
    }
    void ShowPage(QWidget* page) {
        form->PageControl()->setCurrentWidget(page);
        Pump(50);
    }
    void Pick(int index) {
        form->ProfileGroup()->cProfiles->setCurrentIndex(index);
        emit form->ProfileGroup()->cProfiles->activated(index);
        Pump(50);
    }
    int Reads() const { return static_cast<int>(bus->commands(wheel.command, protocol::CmdRead).size()); }

    sim::SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
};

TEST_F(UnappliedChangesTest, AnEditSurvivesATabRoundTripAndTheTabSaysItIsThere) {
    Start();
    EXPECT_EQ(BaseTab(), QStringLiteral("Base"));
    Base()->sStopForce->setValue(977);
    EXPECT_EQ(BaseTab(), QStringLiteral("Base *"));
    EXPECT_TRUE(Base()->btnApply->font().bold());

    const int reads = Reads();
    ShowPage(form->HardwarePage());
    ShowPage(Base());
    EXPECT_EQ(Base()->sStopForce->value(), 977);
    EXPECT_EQ(BaseTab(), QStringLiteral("Base *"));
    // The hardware page read its records; the Base page's were not read over the edit.
    const int slot = form->WheelBase().Slot();
    EXPECT_NE(Model()->wheelBaseConfig(slot).stopForce, 977);
    EXPECT_GE(Reads() - reads, 2);  // joystick and motor
    const int afterRoundTrip = Reads();

    // Applied, the mark goes, and the next showing reads the device again.
    Base()->btnApply->click();
    ASSERT_TRUE(PumpUntil([&] { return Model()->wheelBaseConfig(slot).stopForce == 977; }));
    EXPECT_EQ(BaseTab(), QStringLiteral("Base"));
    EXPECT_FALSE(Base()->btnApply->font().bold());
    ShowPage(form->HardwarePage());
    ShowPage(Base());
    EXPECT_GT(Reads(), afterRoundTrip + 2);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Unplugged and plugged in again, the wheel base's records are not read over the changes.
TEST_F(UnappliedChangesTest, AnEditSurvivesAReplugAndQuittingStillAsks) {
    Start();
    Base()->sStopForce->setValue(977);
    bus->unplug(wheel.command);
    ASSERT_TRUE(PumpUntil([&] { return !form->WheelBase().Connected(); }));
    bus->plug(wheel.command);
    ASSERT_TRUE(PumpUntil([&] { return form->WheelBase().Connected(); }));
    Pump(200);
    EXPECT_EQ(Base()->sStopForce->value(), 977);
    EXPECT_EQ(BaseTab(), QStringLiteral("Base *"));
    prompts.answers = {Prompts::Answer::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(prompts.asked.size(), 1);
}

TEST_F(UnappliedChangesTest, QuittingWithChangesAsksApplyDiscardOrCancel) {
    struct Case {
        Prompts::Answer answer;
        bool closes;
        bool sent;
    };
    for (const Case c : {Case{Prompts::Answer::Cancel, false, false}, Case{Prompts::Answer::No, true, false},
                         Case{Prompts::Answer::Yes, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Start();
        const int slot = form->WheelBase().Slot();
        Base()->sStopForce->setValue(977);
        prompts.asked.clear();
        prompts.answers = {c.answer};
        EXPECT_EQ(form->close(), c.closes);
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_TRUE(prompts.asked[0].endsWith(
            QStringLiteral("The Base page has changes that were not applied. Apply them before quitting?")));
        Pump(100);
        EXPECT_EQ(Model()->wheelBaseConfig(slot).stopForce == 977, c.sent);
        EXPECT_EQ(form->isVisible(), !c.closes);
        form.reset();
    }
}

TEST_F(UnappliedChangesTest, QuittingWithoutChangesAsksNothing) {
    Start();
    // A change that was saved is no longer unapplied.
    Base()->sStopForce->setValue(977);
    form->ProfileGroup()->btnSaveProfile->click();
    Pump(50);
    EXPECT_EQ(BaseTab(), QStringLiteral("Base"));
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(UnappliedChangesTest, PickingAnotherProfileWithChangesAsksFirst) {
    Start();
    ASSERT_EQ(form->Profiles().Selected(), 0);
    const int slot1 = form->WheelBase().Slot();

    // Cancel: the list goes back to the profile the changes belong to; nothing is sent or loaded.
    Base()->sStopForce->setValue(977);
    prompts.answers = {Prompts::Answer::Cancel};
    const auto loads = bus->commands(wheel.command, protocol::CmdLoad).size();
    Pick(2);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Profiles|The Base page has changes")));
    EXPECT_EQ(form->Profiles().Selected(), 0);
    EXPECT_EQ(form->ProfileGroup()->cProfiles->currentIndex(), 0);
    EXPECT_EQ(form->WheelBase().Slot(), slot1);
    EXPECT_EQ(bus->commands(wheel.command, protocol::CmdLoad).size(), loads);
    EXPECT_EQ(Base()->sStopForce->value(), 977);

    // Apply: the changes go to the profile they were made on, then the pick goes ahead.
    prompts.answers = {Prompts::Answer::Yes};
    Pick(2);
    ASSERT_TRUE(PumpUntil([&] { return Model()->wheelBaseConfig(slot1).stopForce == 977; }));
    ASSERT_TRUE(PumpUntil([&] { return form->Profiles().Selected() == 2; }));
    EXPECT_NE(form->WheelBase().Slot(), slot1);
    EXPECT_EQ(prompts.asked.size(), 2);
}

// Load puts the device's values on the page: with changes not applied it asks first, as a pick
// does; it used to throw them away without a word.
TEST_F(UnappliedChangesTest, LoadWithChangesAsksFirst) {
    Start();
    const auto loads = [this] { return bus->commands(wheel.command, protocol::CmdLoad).size(); };
    Base()->sStopForce->setValue(977);
    prompts.answers = {Prompts::Answer::Cancel};
    form->ProfileGroup()->btnLoadProfile->click();
    Pump(50);
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Profiles|The Base page has changes that were not applied. "
                                                        "Apply them before switching to Profile 1?")});
    EXPECT_EQ(loads(), 0);
    EXPECT_EQ(Base()->sStopForce->value(), 977);
    EXPECT_EQ(BaseTab(), QStringLiteral("Base *"));

    // Discard: the wheel base's values come back.
    prompts.answers = {Prompts::Answer::No};
    form->ProfileGroup()->btnLoadProfile->click();
    ASSERT_TRUE(PumpUntil([&] { return loads() == 1 && !form->WheelBase().ProfileLoadRunning(); }));
    ASSERT_TRUE(PumpUntil([&] { return Base()->sStopForce->value() == Model()->wheelBaseConfig(6).stopForce; }));
    EXPECT_NE(Model()->wheelBaseConfig(6).stopForce, 977);
    EXPECT_EQ(BaseTab(), QStringLiteral("Base"));
    EXPECT_EQ(prompts.asked.size(), 2);
}

// Deleting the custom profile the changes were made on asks only its own question; the first
// entry is then selected and shows what the wheel base holds, and nothing of the deleted profile
// reaches its slot.
TEST_F(UnappliedChangesTest, DeletingTheProfileWithChangesAsksOnceAndShowsTheFirstEntry) {
    WriteSettings("[UserProfiles]\nTotal=1\nName0=GT3\n");
    profiles::ProfileRecords gt3;
    gt3.wheelBase.stopForce = 1234;
    ASSERT_FALSE(profiles::SaveCustomProfileFiles(ProfilesDir(), 0, gt3));
    Start();
    const uint16_t slot6 = Model()->wheelBaseConfig(6).stopForce;
    ASSERT_NE(slot6, 1234);
    Pick(4);
    ASSERT_EQ(Base()->sStopForce->value(), 1234);
    ASSERT_TRUE(PumpUntil([this] { return !form->WheelBase().RestartPending() && !form->WheelBase().Restarting(); }));
    Base()->sStopForce->setValue(977);
    bus->clearLogs();

    ASSERT_TRUE(PumpUntil([this] { return form->ProfileGroup()->btnDeleteProfile->isEnabled(); }));
    prompts.answers = {Prompts::Answer::Yes, Prompts::Answer::Cancel};
    form->ProfileGroup()->btnDeleteProfile->click();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Delete Profile|")));
    EXPECT_EQ(form->Profiles().Selected(), 0);
    EXPECT_EQ(form->ProfileGroup()->cProfiles->currentIndex(), 0);
    ASSERT_TRUE(PumpUntil([&] { return Base()->sStopForce->value() == slot6; }));
    EXPECT_EQ(BaseTab(), QStringLiteral("Base"));
    ASSERT_TRUE(PumpUntil([this] { return form->ProfileGroup()->btnSaveProfile->isEnabled(); }));
    form->ProfileGroup()->btnSaveProfile->click();
    ASSERT_TRUE(PumpUntil([this] { return Model()->savesInto(6) == 1; }));
    EXPECT_EQ(Model()->wheelBaseConfig(6).stopForce, slot6);
}

// The Hardware page keeps its changes over a tab round trip (which reads the device again) and
// marks its tab; Apply sends them and ends the mark.
TEST_F(UnappliedChangesTest, AHardwareEditSurvivesATabRoundTripUntilApplied) {
    Start();
    ShowHardware();
    EXPECT_EQ(HardwareTab(), QStringLiteral("Hardware"));
    const float kp = Model()->motorConfig().Kp;
    ASSERT_NE(kp, 45.0f);
    Hardware()->edtKp->setValue(45);
    EXPECT_EQ(HardwareTab(), QStringLiteral("Hardware *"));
    const int reads = Reads();
    ShowPage(Base());
    ShowHardware();
    EXPECT_GT(Reads(), reads);
    EXPECT_EQ(Hardware()->edtKp->value(), 45.0);
    EXPECT_EQ(HardwareTab(), QStringLiteral("Hardware *"));
    EXPECT_EQ(Model()->motorConfig().Kp, kp);

    Hardware()->btnHardwareApply->click();
    ASSERT_TRUE(PumpUntil([&] { return Model()->motorConfig().Kp == 45.0f; }));
    EXPECT_EQ(HardwareTab(), QStringLiteral("Hardware"));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// Reconnect reads the wheel base again, so changes on either page are settled first.
TEST_F(UnappliedChangesTest, ReconnectWithChangesAsksApplyDiscardOrCancel) {
    struct Case {
        Prompts::Answer answer;
        bool reconnects;
        float kpAfter;  // on the page
        bool sent;
    };
    for (const Case c : {Case{Prompts::Answer::Cancel, false, 45.0f, false}, Case{Prompts::Answer::No, true, 0, false},
                         Case{Prompts::Answer::Yes, true, 45.0f, true}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Start();
        ShowHardware();
        const float kp = Model()->motorConfig().Kp;
        Hardware()->edtKp->setValue(45);
        Base()->sStopForce->setValue(977);
        const int slot = form->WheelBase().Slot();
        prompts.answers = {c.answer};
        const int reads = Reads();
        Hardware()->btnReconnectWheelBase->click();
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_TRUE(prompts.asked[0].endsWith(QStringLiteral(
            "The Base and Hardware pages have changes that were not applied. Apply them before reconnecting?")));
        Pump(300);
        EXPECT_EQ(Reads() > reads, c.reconnects);
        EXPECT_EQ(static_cast<float>(Hardware()->edtKp->value()), c.answer == Prompts::Answer::No ? kp : c.kpAfter);
        EXPECT_EQ(Model()->motorConfig().Kp == 45.0f, c.sent);
        EXPECT_EQ(Model()->wheelBaseConfig(slot).stopForce == 977, c.sent);
        EXPECT_EQ(Hardware()->HasUnappliedChanges(), c.answer == Prompts::Answer::Cancel);
        EXPECT_EQ(HardwareTab(), c.answer == Prompts::Answer::Cancel ? QStringLiteral("Hardware *") : QStringLiteral("Hardware"));
        form.reset();
        prompts.asked.clear();
    }
}

TEST_F(UnappliedChangesTest, QuittingWithHardwareChangesAsksAndApplyCoversBothPages) {
    Start();
    ShowHardware();
    Hardware()->edtKp->setValue(45);
    prompts.answers = {Prompts::Answer::Cancel};
    EXPECT_FALSE(form->close());
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].endsWith(
        QStringLiteral("The Hardware page has changes that were not applied. Apply them before quitting?")));

    Base()->sStopForce->setValue(977);
    const int slot = form->WheelBase().Slot();
    prompts.answers = {Prompts::Answer::Yes};
    EXPECT_TRUE(form->close());
    Pump(100);
    EXPECT_EQ(Model()->motorConfig().Kp, 45.0f);
    EXPECT_EQ(Model()->wheelBaseConfig(slot).stopForce, 977);
}

// "Apply as you move": a drag goes to the wheel base without Apply, paced (a burst of moves
// within one interval gives the first write at once and one more with the last value), and
// the page then holds nothing unapplied. Switched off, moves wait for Apply again.
TEST_F(UnappliedChangesTest, ApplyAsYouMoveSendsTheFirstAndTheLastValueOfABurst) {
    Start();
    const int slot = form->WheelBase().Slot();
    TFormSettings* prefs = form->Preferences();
    EXPECT_FALSE(prefs->chkApplyAsYouMove->isChecked());
    prefs->chkApplyAsYouMove->click();
    const auto writes = [&] { return bus->commands(wheel.command, protocol::CmdWrite).size(); };
    const size_t before = writes();
    for (int v = 900; v <= 990; v += 10) Base()->sStopForce->setValue(v);
    EXPECT_EQ(writes() - before, 1u) << "the first move at once, the others wait for the interval";
    ASSERT_TRUE(PumpUntil([&] { return Model()->wheelBaseConfig(slot).stopForce == 990; }));
    Pump(120);
    EXPECT_EQ(writes() - before, 2u) << "one more write, with the last value";
    EXPECT_EQ(BaseTab(), QStringLiteral("Base"));
    EXPECT_FALSE(Base()->HasUnappliedChanges());

    // Stored, and off again: a move waits for Apply.
    prefs->chkApplyAsYouMove->click();
    Base()->sStopForce->setValue(500);
    Pump(120);
    EXPECT_EQ(Model()->wheelBaseConfig(slot).stopForce, 990);
    EXPECT_EQ(BaseTab(), QStringLiteral("Base *"));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

}  // namespace
}  // namespace dravo::test
