// Arrival, removal, the connection monitor and Reconnect, as the status bar and the log show them.
#include <QComboBox>
#include <QPushButton>

#include "app/status_bar.h"
#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"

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
    EXPECT_TRUE(form->FFoundWheelBase);
    EXPECT_FALSE(form->Startup);
    // Firmware request, the load of the active profile and its three reads, in this order.
    const auto w = fake->writesTo(QStringLiteral("wheel-cmd"));
    ASSERT_EQ(w.size(), 5);
    EXPECT_EQ(Head(w[0], 7), (std::vector<int>{20, 9, 11, 0, 0, 224, 255}));
    EXPECT_EQ(Head(w[1], 7), (std::vector<int>{20, 9, 6, 2, 0, 254, 255}));
    EXPECT_EQ(static_cast<uint8_t>(w[2][5]), 227);
    EXPECT_EQ(static_cast<uint8_t>(w[3][5]), 228);
    EXPECT_EQ(static_cast<uint8_t>(w[4][5]), 229);
}

TEST_F(DiscoveryTest, TheStoredActiveProfileChoosesTheSlot) {
    form.reset();
    WriteSettings("[Profiles]\nActiveProfile=2\n");
    auto backend = std::make_unique<FakeBackend>();
    fake = backend.get();
    Create(std::move(backend));
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    EXPECT_EQ(form->cProfiles->currentIndex(), 2);
    const auto w = fake->writesTo(QStringLiteral("wheel-cmd"));
    ASSERT_GE(w.size(), 2);
    EXPECT_EQ(Head(w[1], 7), (std::vector<int>{20, 9, 8, 2, 0, 254, 255}));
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
    EXPECT_EQ(ids, (std::vector<int>{224, 227, 228, 229, 225, 226}));
    EXPECT_EQ(WritesOf(2), 0);  // no load
}

TEST_F(DiscoveryTest, RemovalOfEitherInterfaceDisconnectsTheWheel) {
    for (const QString& gone : {QStringLiteral("wheel-cmd"), QStringLiteral("wheel-data")}) {
        SCOPED_TRACE(gone.toStdString());
        fake->plug(FakeBackend::WheelCommand());
        fake->plug(FakeBackend::WheelData());
        Pump();
        WheelBaseFirmwareVersion = QStringLiteral("1.2.3.4");
        ASSERT_EQ(Panel(3), QStringLiteral("Connected"));
        fake->unplug(gone);
        EXPECT_EQ(Panel(3), QStringLiteral("Disconnected"));
        EXPECT_FALSE(form->CurrentWheelBase);
        EXPECT_FALSE(form->FFoundWheelBase);
        EXPECT_EQ(WheelBaseFirmwareVersion, QStringLiteral("0.0.0.0"));
        EXPECT_TRUE(AppLog().contains(QStringLiteral("[main]Removal of Dravo Wheel Base")));
        fake->unplug(QStringLiteral("wheel-cmd"));
        fake->unplug(QStringLiteral("wheel-data"));
    }
}

TEST_F(DiscoveryTest, TheInterfaceLeftAfterARemovalIsGivenBackAndCanBeTakenAgain) {
    fake->plug(FakeBackend::WheelCommand());
    fake->plug(FakeBackend::WheelData());
    Pump();
    ASSERT_TRUE(fake->opened.value(QStringLiteral("wheel-cmd")));
    fake->unplug(QStringLiteral("wheel-data"));
    EXPECT_FALSE(fake->opened.value(QStringLiteral("wheel-cmd")));
    EXPECT_FALSE(form->CurrentWheelBase);
    form->btnReconnectWheelBase->click();
    Pump();
    EXPECT_TRUE(form->CurrentWheelBase);
    EXPECT_EQ(Panel(3), QStringLiteral("Connected"));
}

TEST_F(DiscoveryTest, ASecondCommandInterfaceIsOnlyLogged) {
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    const HidDeviceRef first = form->CurrentWheelBase;
    fake->writes.clear();
    fake->plug(FakeBackend::WheelCommand(QStringLiteral("wheel-cmd-2")));
    Pump();
    EXPECT_EQ(form->CurrentWheelBase, first);
    EXPECT_TRUE(fake->writes.isEmpty());
    EXPECT_EQ(AppLog().count(QStringLiteral("Wheel connected.")), 1);
    EXPECT_EQ(AppLog().count(QStringLiteral("Arrival of Dravo Wheel Base")), 2);
}

TEST_F(DiscoveryTest, TheSecondInterfaceAloneIsHeldWithoutConnecting) {
    fake->plug(FakeBackend::WheelData());
    Pump();
    EXPECT_TRUE(form->DataDevice);
    EXPECT_FALSE(form->CurrentWheelBase);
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

TEST_F(DiscoveryTest, ShiftersAreRegisteredOnceEachAndForgottenOnRemoval) {
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s1")));
    fake->plug(FakeBackend::Shifter(0x7001, QStringLiteral("Dravo Sequential Shifter"), QStringLiteral("s2")));
    Pump();
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[main]7001-Shifter connected.")));
    EXPECT_EQ(form->ShifterSelectorModel.stringList(),
              (QStringList{QStringLiteral("Select Shifter"), QStringLiteral("Dravo H-Shifter [7000]"),
                           QStringLiteral("Dravo Sequential Shifter [7001]")}));
    // The same shifter plugged in again: one entry, at the end.
    fake->unplug(QStringLiteral("s1"));
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s1b")));
    Pump();
    EXPECT_EQ(form->ShifterSelectorModel.stringList(),
              (QStringList{QStringLiteral("Select Shifter"), QStringLiteral("Dravo Sequential Shifter [7001]"),
                           QStringLiteral("Dravo H-Shifter [7000]")}));
    EXPECT_EQ(form->ShifterDevices.size(), 2u);

    // The chosen shifter goes: selection back to "Select Shifter", version reset.
    form->CurrentShifter = form->ShifterDevices.at(QStringLiteral("Dravo Sequential Shifter [7001]"));
    form->ShifterSelector->setCurrentIndex(1);
    ShifterFirmwareVersion = QStringLiteral("2.0.1.3");
    fake->unplug(QStringLiteral("s2"));
    EXPECT_FALSE(form->CurrentShifter);
    EXPECT_EQ(form->ShifterSelector->currentIndex(), 0);
    EXPECT_EQ(ShifterFirmwareVersion, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(form->ShifterSelectorModel.stringList(),
              (QStringList{QStringLiteral("Select Shifter"), QStringLiteral("Dravo H-Shifter [7000]")}));
}

TEST_F(DiscoveryTest, TheChosenShifterStaysChosenWhileOthersComeAndGo) {
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s1")));
    fake->plug(FakeBackend::Shifter(0x7001, QStringLiteral("Dravo Sequential Shifter"), QStringLiteral("s2")));
    Pump();
    form->ShifterSelector->setCurrentIndex(2);
    int changes = 0;
    QObject::connect(form->ShifterSelector, &QComboBox::currentIndexChanged, [&] { ++changes; });
    fake->plug(FakeBackend::Shifter(0x7002, QStringLiteral("Dravo Shifter Pro"), QStringLiteral("s3")));
    fake->unplug(QStringLiteral("s1"));
    Pump();
    EXPECT_EQ(form->ShifterSelector->currentText(), QStringLiteral("Dravo Sequential Shifter [7001]"));
    EXPECT_EQ(changes, 1);  // only the row above moving, never a jump to "Select Shifter"
}

TEST_F(DiscoveryTest, AShifterWithoutAReadableNameIsNotRegistered) {
    fake->plug(FakeBackend::Shifter(0x7002, QString(), QStringLiteral("s3")));
    Pump();
    EXPECT_TRUE(AppLog().contains(
        QStringLiteral("[ERROR] [main]There are problems reading device info. Re-plug your device [0x7002]")));
    EXPECT_TRUE(form->ShifterDevices.empty());
    EXPECT_EQ(form->ShifterSelectorModel.rowCount(), 1);
}

TEST_F(DiscoveryTest, TheMonitorNoticesAWheelThatIsNoLongerPluggedIn) {
    fake->plug(FakeBackend::WheelCommand());
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("s1")));
    Pump();
    form->CurrentShifter = form->ShifterDevices.begin()->second;
    form->DevMonTimer();
    EXPECT_EQ(Panel(5), QStringLiteral("Connected"));
    EXPECT_TRUE(form->btnShifterCalibrate->isEnabled());
    EXPECT_FALSE(form->ShifterType->isEnabled());

    // Gone without a removal reaching the handlers (the window was asleep): the monitor sees it.
    form->Sleeping = true;
    fake->unplug(QStringLiteral("wheel-cmd"));
    fake->unplug(QStringLiteral("s1"));
    form->Sleeping = false;
    ASSERT_TRUE(form->CurrentWheelBase);
    form->DevMonTimer();
    EXPECT_EQ(Panel(3), QStringLiteral("Disconnected"));
    EXPECT_EQ(Panel(5), QStringLiteral("Disconnected"));
    EXPECT_FALSE(form->CurrentWheelBase);
    EXPECT_FALSE(form->FFoundWheelBase);
    EXPECT_FALSE(form->btnShifterCalibrate->isEnabled());
}

TEST_F(DiscoveryTest, ReconnectTakesTheCommandInterfaceAgain) {
    fake->plug(FakeBackend::WheelCommand());
    fake->plug(FakeBackend::WheelData());
    Pump();
    fake->writes.clear();
    form->btnReconnectWheelBase->click();
    Pump();
    const QString log = AppLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[main]Re-connecting Wheelbase...")));
    EXPECT_TRUE(log.contains(QStringLiteral("[main]Re-connecting DataDevice...")));
    EXPECT_EQ(fake->enumerations, 1);
    EXPECT_TRUE(form->FFoundWheelBase);
    EXPECT_EQ(log.count(QStringLiteral("Wheel connected.")), 2);
    EXPECT_EQ(static_cast<uint8_t>(fake->writesTo(QStringLiteral("wheel-cmd")).value(0)[5]), 224);
}

}  // namespace
}  // namespace dravo::test
