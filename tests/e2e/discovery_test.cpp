// Arrival, removal, the connection monitor and Reconnect, as the window shows them: the status
// bar, the log, the profile list and the shifter selector.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/status_bar.h"
#include "common/ui/disabled_reason.h"
#include "device/shifter_link.h"
#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"
#include "log/ui/notification_stack.h"
#include "profiles/custom_profiles.h"
#include "profiles/ui/profile_group.h"
#include "shifter/ui/shifter_page.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo::test {
namespace {

class DiscoveryTest : public MainFormFixture {
protected:
    void SetUp() override {
        auto backend = std::make_unique<FakeBackend>();
        fake = backend.get();
        Create(std::move(backend));
    }
    QString Panel(int i) const { return form->StatusBar()->PanelText(i); }
    int WritesOf(int code) const {
        int n = 0;
        for (const auto& [id, w] : fake->writes) n += static_cast<uint8_t>(w[3]) == code;
        return n;
    }
    FakeBackend* fake = nullptr;
};

TEST_F(DiscoveryTest, FirstArrivalConnectsAndAppliesTheStoredProfile) {
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    const QString log = AppLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [main]Arrival of Dravo Wheel Base")));
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [main]Wheel connected.")));
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [main]Applying profile configuration")));
    EXPECT_EQ(Panel(3), QStringLiteral("Connected"));
    EXPECT_TRUE(form->StatusBar()->accessibleDescription().startsWith(QStringLiteral("Wheel base: connected")));
    EXPECT_FALSE(form->WheelBase().Startup());
    // Firmware request, the motor settings (the filter limit comes from them), the load of the
    // active profile and its three reads, in this order.
    const auto w = fake->writesTo(QStringLiteral("wheel-cmd"));
    ASSERT_EQ(w.size(), 6);
    EXPECT_EQ(Head(w[0], 7), (std::vector<int>{20, 9, 11, 0, 0, 224, 255}));
    EXPECT_EQ(Head(w[1], 6), (std::vector<int>{20, 9, 11, 0, 2, 226}));
    EXPECT_EQ(Head(w[2], 7), (std::vector<int>{20, 9, 6, 2, 0, 254, 255}));
    EXPECT_EQ(static_cast<uint8_t>(w[3][5]), 227);
    EXPECT_EQ(static_cast<uint8_t>(w[4][5]), 228);
    EXPECT_EQ(static_cast<uint8_t>(w[5][5]), 229);
}

// Load given before any wheel base was plugged in used to leave the load "in progress" for
// ever: the wheel arriving later, and the Base page, then never read the profile records. (The
// button is greyed then; a device profile picked in the list still loads.)
TEST_F(DiscoveryTest, LoadWithoutAWheelBaseDoesNotKeepTheRecordsFromBeingRead) {
    form->WheelBase().SetStartup(false);  // the stored profile was applied already
    EXPECT_FALSE(form->ProfileGroup()->btnLoadProfile->isEnabled());
    form->Profiles().Load();
    Pump();
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[WARN] [main]The wheel base is not connected: profile")));
    EXPECT_FALSE(form->WheelBase().ProfileLoadRunning());
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    std::vector<int> ids;
    for (const auto& w : fake->writesTo(QStringLiteral("wheel-cmd"))) ids.push_back(static_cast<uint8_t>(w[5]));
    EXPECT_EQ(ids, (std::vector<int>{224, 226, 227, 228, 229, 225}));
}

TEST_F(DiscoveryTest, LaterArrivalsReReadTheRecordsWithoutLoading) {
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    for (int id : {224, 227, 228, 229}) fake->respond(QStringLiteral("wheel-cmd"), 99, static_cast<quint8>(id));
    fake->unplug(QStringLiteral("wheel-cmd"));
    fake->writes.clear();
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    std::vector<int> ids;
    for (const auto& w : fake->writesTo(QStringLiteral("wheel-cmd"))) ids.push_back(static_cast<uint8_t>(w[5]));
    EXPECT_EQ(ids, (std::vector<int>{224, 226, 227, 228, 229, 225}));
    EXPECT_EQ(WritesOf(2), 0);  // no load
}

// Unplugging the wheel base's data interface alone used to give back the command interface,
// which was then not taken again until Reconnect.
TEST_F(DiscoveryTest, UnpluggingTheDataInterfaceLeavesTheWheelConnected) {
    fake->plug(FakeBackend::WheelCommand());
    fake->plug(FakeBackend::WheelData());
    Pump();
    ASSERT_TRUE(fake->opened.value(QStringLiteral("wheel-cmd")));
    fake->unplug(QStringLiteral("wheel-data"));
    Pump();
    EXPECT_TRUE(fake->opened.value(QStringLiteral("wheel-cmd")));
    EXPECT_EQ(Panel(3), QStringLiteral("Connected"));
    fake->writes.clear();
    form->PageControl()->setCurrentWidget(form->HardwarePage());
    Pump();
    EXPECT_EQ(fake->writesTo(QStringLiteral("wheel-cmd")).size(), 2);  // the Hardware page reads its records

    // The whole device going disconnects the wheel.
    form->WheelBase().RequestFirmwareVersion();
    Pump();
    fake->respond(QStringLiteral("wheel-cmd"), 0, 224, QByteArray("\x01\x02\x03\x04", 4));
    fake->unplug(QStringLiteral("wheel-cmd"));
    Pump();
    EXPECT_EQ(Panel(3), QStringLiteral("Disconnected"));
    EXPECT_EQ(form->WheelBase().FirmwareVersion(), QStringLiteral("0.0.0.0"));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[main]Removal of Dravo Wheel Base")));
}

// Every arrival used to open a notice window of its own: a flaky cable's 2,000 re-plugs held
// hundreds of megabytes and stalled the window. The notice on screen tells it once.
TEST_F(DiscoveryTest, AFlakyCableLeavesOneNotice) {
    const auto notices = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == QLatin1String("NotificationWindow") && w->isVisible();
        return n;
    };
    int most = 0;
    for (int i = 0; i < 2000; ++i) {
        fake->plug(FakeBackend::WheelCommand());
        fake->unplug(QStringLiteral("wheel-cmd"));
        most = std::max(most, notices());
    }
    EXPECT_EQ(most, 1);  // one notice, however long the burst takes
    EXPECT_EQ(form->Notices()->LastMessage(), QStringLiteral("Wheel connected"));
    EXPECT_EQ(AppLog().count(QStringLiteral("Wheel connected.")), 2000);
}

TEST_F(DiscoveryTest, ASecondCommandInterfaceIsOnlyLogged) {
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    const HidDeviceRef first = form->WheelBase().CurrentWheelBase();
    fake->writes.clear();
    fake->plug(FakeBackend::WheelCommand(QStringLiteral("wheel-cmd-2")));
    Pump();
    EXPECT_EQ(form->WheelBase().CurrentWheelBase(), first);
    EXPECT_TRUE(fake->writes.isEmpty());
    EXPECT_EQ(AppLog().count(QStringLiteral("Wheel connected.")), 1);
    EXPECT_EQ(AppLog().count(QStringLiteral("Arrival of Dravo Wheel Base")), 2);
}

TEST_F(DiscoveryTest, TheSecondInterfaceAloneIsHeldWithoutConnecting) {
    fake->plug(FakeBackend::WheelData());
    Pump();
    EXPECT_TRUE(form->WheelBase().DataDevice());
    EXPECT_FALSE(form->WheelBase().CurrentWheelBase());
    EXPECT_TRUE(fake->writes.isEmpty());
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Wheel connected.")));
    EXPECT_EQ(Panel(3), QStringLiteral("Disconnected"));
}

TEST_F(DiscoveryTest, OtherVendorsLeaveNoLogLine) {
    HidDeviceInfo mouse = FakeBackend::WheelCommand(QStringLiteral("mouse"));
    mouse.vendorId = 0x046d;
    mouse.productName = QStringLiteral("Some Mouse");
    fake->plug(mouse);
    Pump();
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Some Mouse")));
}

// A device's name with control characters (ESC, BEL) used to reach the log files raw.
TEST_F(DiscoveryTest, ControlCharactersInADeviceNameAreWrittenEscaped) {
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Bad\x1b[2J\x07Shifter"), QStringLiteral("s1")));
    Pump();
    const QString log = AppLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[main]Arrival of Bad\\x1B[2J\\x07Shifter\n"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QChar(0x1b)));
    EXPECT_FALSE(log.contains(QChar(0x07)));
}

TEST_F(DiscoveryTest, ShiftersAreListedAndTheChosenOneGoesBackToSelectShifterWhenUnplugged) {
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s1")));
    fake->plug(FakeBackend::Shifter(0x7001, QStringLiteral("Dravo Sequential Shifter"), QStringLiteral("s2")));
    Pump();
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[main]7001-Shifter connected.")));
    // Two shifters and none remembered: none is chosen, and the lamp says they are there.
    EXPECT_FALSE(form->Shifters().CurrentShifter());
    EXPECT_EQ(Panel(5), QStringLiteral("Present"));
    form->DevMonTimer();
    EXPECT_EQ(Panel(5), QStringLiteral("Present"));
    QComboBox* selector = form->ShifterPage()->ShifterSelector;
    EXPECT_EQ(selector->count(), 3);
    EXPECT_EQ(selector->itemText(2), QStringLiteral("Dravo Sequential Shifter [7001]"));
    // Re-plugged: one entry, at the end.
    fake->unplug(QStringLiteral("s1"));
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s1b")));
    Pump();
    EXPECT_EQ(form->Shifters().SelectorModel()->stringList(),
              (QStringList{QStringLiteral("Select Shifter"), QStringLiteral("Dravo Sequential Shifter [7001]"),
                           QStringLiteral("Dravo H-Shifter [7000]")}));

    // The user chooses the sequential shifter with the keyboard.
    form->PageControl()->setCurrentWidget(form->ShifterPage());
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Down);
    Pump();
    ASSERT_TRUE(form->Shifters().CurrentShifter());
    EXPECT_EQ(form->Shifters().CurrentShifter()->Id(), QStringLiteral("s2"));
    // The firmware version first; configuration and position once it answered or after a pause.
    EXPECT_TRUE(PumpUntil([this] { return fake->writesTo(QStringLiteral("s2")).size() == 3; }));
    form->DevMonTimer();
    EXPECT_EQ(Panel(5), QStringLiteral("Connected"));
    EXPECT_TRUE(form->ShifterPage()->btnShifterCalibrate->isEnabled());

    fake->unplug(QStringLiteral("s2"));
    Pump();
    EXPECT_FALSE(form->Shifters().CurrentShifter());
    EXPECT_EQ(selector->currentIndex(), 0);
    EXPECT_EQ(Panel(5), QStringLiteral("Present")) << "the other shifter is still there";
    form->DevMonTimer();
    EXPECT_FALSE(form->ShifterPage()->btnShifterCalibrate->isEnabled());
    EXPECT_EQ(selector->count(), 2);
}

// Unplugging a shifter used to clear the choice of another shifter of the same model.
TEST_F(DiscoveryTest, UnpluggingOneOfTwoIdenticalShiftersKeepsTheOtherChosen) {
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s1")));
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s2")));
    Pump();
    QComboBox* selector = form->ShifterPage()->ShifterSelector;
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_End);
    Pump();
    ASSERT_EQ(selector->currentIndex(), 2);
    fake->unplug(QStringLiteral("s1"));
    Pump();
    ASSERT_TRUE(form->Shifters().CurrentShifter());
    EXPECT_EQ(form->Shifters().CurrentShifter()->Id(), QStringLiteral("s2"));
    EXPECT_EQ(selector->currentIndex(), 1);
    EXPECT_EQ(selector->currentText(), QStringLiteral("Dravo H-Shifter [7000] (2)"));
    form->DevMonTimer();
    EXPECT_EQ(Panel(5), QStringLiteral("Connected"));
}

TEST_F(DiscoveryTest, TheChosenShifterStaysChosenWhileOthersComeAndGo) {
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s1")));
    fake->plug(FakeBackend::Shifter(0x7001, QStringLiteral("Dravo Sequential Shifter"), QStringLiteral("s2")));
    Pump();
    QComboBox* selector = form->ShifterPage()->ShifterSelector;
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_End);
    QSignalSpy changes(selector, &QComboBox::currentIndexChanged);
    fake->plug(FakeBackend::Shifter(0x7002, QStringLiteral("Dravo Shifter Pro"), QStringLiteral("s3")));
    fake->unplug(QStringLiteral("s1"));
    Pump();
    EXPECT_EQ(selector->currentText(), QStringLiteral("Dravo Sequential Shifter [7001]"));
    EXPECT_EQ(changes.count(), 1);  // only the row above moving, never a jump to "Select Shifter"
    EXPECT_EQ(form->Shifters().SelectedRow(), selector->currentIndex());
}

TEST_F(DiscoveryTest, TheMonitorNoticesAWheelThatIsNoLongerPluggedIn) {
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    // Gone without a removal reaching the handlers (the window was asleep): the monitor sees it.
    form->Sleeping = true;
    form->WheelBase().SetSleeping(true);
    fake->unplug(QStringLiteral("wheel-cmd"));
    form->Sleeping = false;
    form->WheelBase().SetSleeping(false);
    ASSERT_TRUE(form->WheelBase().CurrentWheelBase());
    form->DevMonTimer();
    EXPECT_EQ(Panel(3), QStringLiteral("Disconnected"));
    EXPECT_FALSE(form->WheelBase().CurrentWheelBase());
    EXPECT_FALSE(form->WheelBase().Connected());
}

TEST_F(DiscoveryTest, ReconnectTakesTheCommandInterfaceAgain) {
    fake->plug(FakeBackend::WheelCommand());
    fake->plug(FakeBackend::WheelData());
    Pump();
    fake->writes.clear();
    form->HardwarePage()->btnReconnectWheelBase->click();
    Pump();
    const QString log = AppLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[main]Re-connecting Wheelbase...")));
    EXPECT_TRUE(log.contains(QStringLiteral("[main]Re-connecting DataDevice...")));
    EXPECT_EQ(fake->enumerations, 1);
    EXPECT_TRUE(form->WheelBase().Connected());
    EXPECT_EQ(log.count(QStringLiteral("Wheel connected.")), 2);
    EXPECT_EQ(static_cast<uint8_t>(fake->writesTo(QStringLiteral("wheel-cmd")).value(0)[5]), 224);
}

// Without a wheel base, Centerize, Calibrate, Apply, Save and Load stayed live (Centerize then
// logged "Failed to send data to device") and the firmware read 0.0.0.0. What needs the wheel
// base is greyed with its reason from the start, after an unplug, and live again once it is back.
TEST_F(DiscoveryTest, WhatNeedsTheWheelBaseIsGreyedWhileItIsNotConnected) {
    TBasePage* base = form->BasePage();
    THardwarePage* hardware = form->HardwarePage();
    TProfileGroup* group = form->ProfileGroup();
    const QString notConnected = QStringLiteral("the wheel base is not connected");
    const auto expectState = [&](bool connected) {
        form->AppCtlTimer();
        for (QWidget* w :
             {static_cast<QWidget*>(base->btnCenterize), static_cast<QWidget*>(base->btnCalibrate),
              static_cast<QWidget*>(base->btnApply), static_cast<QWidget*>(hardware->btnHardwareApply),
              static_cast<QWidget*>(hardware->btnHardwareSave), static_cast<QWidget*>(group->btnLoadProfile),
              static_cast<QWidget*>(group->btnSaveProfile)}) {
            EXPECT_EQ(w->isEnabled(), connected) << w->objectName().toStdString();
            if (!connected) {
                EXPECT_TRUE(ui::DisabledReason(w).startsWith(notConnected)) << w->objectName().toStdString();
            }
        }
        EXPECT_FALSE(base->chkEnableTelemetry->isEnabled());
        EXPECT_EQ(ui::DisabledReason(base->chkEnableTelemetry) == notConnected, !connected);
        EXPECT_EQ(Panel(TStatusBar::kFirmwarePanel) == QStringLiteral("Not connected"), !connected);
        // The values stay editable: a custom profile is edited without the wheel base.
        EXPECT_TRUE(base->sOverall->isEnabled());
        EXPECT_TRUE(group->cProfiles->isEnabled());
    };
    {
        SCOPED_TRACE("at start");
        expectState(false);
        QTest::mouseClick(base->btnCenterize, Qt::LeftButton);
    }
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    {
        SCOPED_TRACE("plugged in");
        expectState(true);
    }
    fake->unplug(QStringLiteral("wheel-cmd"));
    Pump();
    {
        SCOPED_TRACE("unplugged");
        expectState(false);
        QTest::mouseClick(base->btnCenterize, Qt::LeftButton);
    }
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    {
        SCOPED_TRACE("plugged in again");
        expectState(true);
    }
    Pump();
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Failed to send data to device")));
    EXPECT_EQ(WritesOf(protocol::CmdCentre), 0);
}

// A custom profile is picked, edited and saved without a wheel base: its files are written, the
// log says that only they were, and nothing is sent.
TEST_F(DiscoveryTest, ACustomProfileIsPickedEditedAndSavedToItsFilesWithoutAWheelBase) {
    TProfileGroup* group = form->ProfileGroup();
    prompts.texts = {QStringLiteral("Offline")};
    form->Profiles().Add();
    ASSERT_EQ(group->Count(), 5);
    group->cProfiles->setCurrentIndex(4);
    emit group->cProfiles->activated(4);
    Pump();
    form->AppCtlTimer();
    ASSERT_TRUE(group->btnSaveProfile->isEnabled());
    EXPECT_FALSE(group->btnLoadProfile->isEnabled());

    form->BasePage()->sOverall->setValue(55);
    QTest::mouseClick(group->btnSaveProfile, Qt::LeftButton);
    Pump();
    const profiles::ReadResult read = profiles::ReadCustomProfileFiles(ProfilesDir(), 0);
    ASSERT_TRUE(read.records);
    EXPECT_EQ(read.records->wheelBase.totalForceGain, 5500);
    const QString log = AppLog();
    EXPECT_TRUE(
        log.contains(QStringLiteral("The wheel base is not connected: profile \"Offline\" was saved to its "
                                    "files only.")));
    EXPECT_FALSE(log.contains(QStringLiteral("Failed to send data to device")));
    EXPECT_TRUE(fake->writes.isEmpty());

    // A device profile lives in the wheel base alone: its Save is greyed and says why.
    group->cProfiles->setCurrentIndex(0);
    EXPECT_FALSE(group->btnSaveProfile->isEnabled());
    EXPECT_TRUE(ui::DisabledReason(group->btnSaveProfile).contains(QStringLiteral("only a custom profile")));
}

}  // namespace
}  // namespace dravo::test
