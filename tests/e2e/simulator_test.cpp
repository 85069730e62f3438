// The main window against the simulated wheel base and shifter, in process and through the
// virtual device socket: what reaches the device, the log lines and the files.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "app/simulation_menu.h"
#include "app/status_bar.h"
#include "device/shifter_link.h"
#include "shifter/ui/shifter_page.h"
#include "wheelbase/ui/hardware_page.h"
#include "log/ui/log_window.h"
#include "device/hid/socket_backend.h"
#include "e2e/main_form_fixture.h"
#include "profiles/profile_controller.h"
#include "simulated_bus.h"
#include "socket_bus_server.h"
#include "wheelbase_model.h"

namespace dravo::test {
namespace {

using sim::SimulatedBus;

class SimulatorTest : public MainFormFixture {
protected:
    void Start(int rateHz = 0) {
        auto backend = std::make_unique<SimulatedBus>();
        bus = backend.get();
        wheel = bus->addWheelBase();
        shifter = bus->addShifter(0x7001);
        bus->setRate(rateHz);
        Create(std::move(backend));
    }
    bool Connected() { return PumpUntil([this] { return form->Profiles().ApplyCount() == 1 && form->WheelBase().FirmwareVersion() != "0.0.0.0"; }); }
    QString Panel(int i) const { return form->StatusBar()->PanelText(i); }
    sim::WheelBaseModel* Model() const { return bus->wheelBase(wheel.command); }

    SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
    QString shifter;
};

TEST_F(SimulatorTest, TheStartUpExchangeLineByLine) {
    Start();
    ASSERT_TRUE(Connected());
    ASSERT_TRUE(PumpUntil([this] { return AppLog().contains(QStringLiteral("[User effect]Data successfully sent")); }));
    EXPECT_EQ(Panel(3), QStringLiteral("Connected"));
    EXPECT_EQ(form->WheelBase().FirmwareVersion(), QString::fromStdString(Model()->firmwareVersion().text()));

    // The lines come in this order in the application log.
    const QString log = AppLog();
    const QStringList expected = {
        QStringLiteral("[main]Starting up Dravo UI"),
        QStringLiteral("[main]Arrival of "),
        QStringLiteral("[main]Wheel connected."),
        // Each command is logged once the device took it: the device answers the firmware
        // request before it takes the load that was queued behind it.
        QStringLiteral("[main]Applying profile configuration"),
        QStringLiteral("[main][Firmware]Data successfully sent (9) bytes"),
        QStringLiteral("[main]FW Version: ") + form->WheelBase().FirmwareVersion(),
        QStringLiteral("[main][Load-6]Data successfully sent (9) bytes"),
        QStringLiteral("[main][LoadWheelBase]Data successfully sent (9) bytes"),
        QStringLiteral("[main][LoadUserEffect]Data successfully sent (9) bytes"),
        QStringLiteral("[main][LoadTelemetry]Data successfully sent (9) bytes"),
        QStringLiteral("[main][Ack-0xE0]Data successfully sent (9) bytes"),
        QStringLiteral("[main][Ack-0xE3]Data successfully sent (9) bytes"),
        QStringLiteral("[main][Ack-0xE4]Data successfully sent (9) bytes"),
        QStringLiteral("[main][Ack-0xE5]Data successfully sent (9) bytes"),
        QStringLiteral("[main][Wheelbase]Data successfully sent (59) bytes"),
        QStringLiteral("[main][User effect]Data successfully sent (37) bytes"),
    };
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = log.indexOf(line, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << line.toStdString() << "\n" << log.toStdString();
        at = found + line.size();
    }
    EXPECT_EQ(log.count(QStringLiteral("[Wheelbase]Data successfully sent")), 1);  // one Apply
    // The same lines are in the window.
    EXPECT_TRUE(form->LogWindow()->isVisible());

    // The device saw the acknowledgements and got its slot written back unchanged.
    const auto acks = Model()->acknowledged();
    for (uint8_t id : {224, 227, 228, 229}) EXPECT_TRUE(acks.contains(id)) << int(id);
    EXPECT_EQ(Model()->wheelBaseConfig(6), TWheelBaseConfig{});
    EXPECT_EQ(Model()->rejectedWrites(), 0);  // every check byte was right
}

TEST_F(SimulatorTest, UnplugAndReplugAreReflectedAtOnce) {
    Start();
    ASSERT_TRUE(Connected());
    bus->unplugDevice(wheel.command);
    ASSERT_TRUE(PumpUntil([this] { return Panel(3) == QLatin1String("Disconnected"); }));
    EXPECT_EQ(form->WheelBase().FirmwareVersion(), QStringLiteral("0.0.0.0"));
    bus->plugDevice(wheel.command);
    ASSERT_TRUE(PumpUntil([this] { return Panel(3) == QLatin1String("Connected") && form->WheelBase().FirmwareVersion() != "0.0.0.0"; }));
    Pump(50);
    EXPECT_EQ(form->Profiles().ApplyCount(), 1);  // a reconnection re-reads, it does not apply
    EXPECT_EQ(AppLog().count(QStringLiteral("Applying profile configuration")), 1);
}

TEST_F(SimulatorTest, AHardwareSaveRestartsTheDeviceAfterTheDelay) {
    Start();
    ASSERT_TRUE(Connected());
    Model()->setRestartDelay(50);
    form->WheelBase().SaveDelayTimer().setInterval(200);  // the delay, shortened for the test
    form->PageControl()->setCurrentWidget(form->HardwarePage());
    form->HardwarePage()->btnHardwareSave->click();
    ASSERT_TRUE(PumpUntil([this] { return Model()->restarts() == 1; }));
    EXPECT_TRUE(form->WheelBase().SaveDelayElapsed());
    EXPECT_EQ(Model()->savesInto(11), 1);
    // The restart re-enumerates the device: it goes and comes back.
    ASSERT_TRUE(PumpUntil([this] { return AppLog().count(QStringLiteral("Wheel connected.")) == 2; }));
    EXPECT_TRUE(form->HardwarePage()->btnHardwareSave->isEnabled());
}

TEST_F(SimulatorTest, TelemetryFromTheSecondInterfaceIsDecodedAndLogged) {
    Start();
    ASSERT_TRUE(Connected());
    form->WheelBase().SetLogRecords(true);
    Model()->setTelemetryOnDataInterface(true);
    bus->setRate(200);
    ASSERT_TRUE(PumpUntil([this] { return DebugLog().contains(QStringLiteral("[ffbReport]{")); }));
    const QString debug = DebugLog();
    for (const char* tag : {"[encoderReport]{", "[pwmReport]{", "[calculatedData]{"})
        EXPECT_TRUE(debug.contains(QLatin1String(tag))) << tag;
    EXPECT_FALSE(debug.contains(QStringLiteral("[biquad")));
}

TEST_F(SimulatorTest, TheSocketPathBehavesLikeTheInProcessBus) {
    auto served = std::make_unique<SimulatedBus>();
    served->addWheelBase();
    sim::SocketBusServer server(served.get());
    const QString path = dir.filePath(QStringLiteral("devices.sock"));
    ASSERT_TRUE(server.listen(path));
    Create(std::make_unique<SocketBackend>(path));
    ASSERT_TRUE(Connected());
    // The acknowledgement is logged once the device took it.
    EXPECT_TRUE(PumpUntil([this] { return AppLog().contains(QStringLiteral("[main][Ack-0xE5]Data successfully sent (9) bytes")); }));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[main]Wheel connected.")));
    server.close();
    ASSERT_TRUE(PumpUntil([this] { return Panel(3) == QLatin1String("Disconnected"); }));
}

TEST_F(SimulatorTest, TheSimulationMenuUnplugsAndPlugsTheDevices) {
    auto backend = std::make_unique<SimulatedBus>();
    bus = backend.get();
    Create(std::move(backend), /*show=*/false);
    QAction* unplug = AddSimulationMenu(*form, *bus).wheelBase;
    form->show();
    ASSERT_TRUE(Connected());
    ASSERT_NE(unplug, nullptr);
    unplug->trigger();
    ASSERT_TRUE(PumpUntil([this] { return Panel(3) == QLatin1String("Disconnected"); }));
    EXPECT_TRUE(unplug->text().startsWith(QStringLiteral("Plug in")));
    unplug->trigger();
    ASSERT_TRUE(PumpUntil([this] { return Panel(3) == QLatin1String("Connected"); }));
}

// A device that stops taking reports used to block the window for the USB time-out on every
// command. Now a command returns at once while the device has not taken it, the window goes on,
// and the log tells what the device took, in order, only once it took it.
TEST_F(SimulatorTest, AStalledDeviceNeverHoldsTheWindowAndTheLogStaysTruthful) {
    Start();
    ASSERT_TRUE(Connected());
    // The shifter chosen by itself at start has its own requests in flight, and the wheel base's
    // answers to the start-up's reads are acknowledged as they come: let them all finish.
    ASSERT_TRUE(PumpUntil([this] {
        const auto& q = form->WheelBase().RequestQ();
        for (int id : {protocol::RqFirmware, protocol::RqMotor, protocol::RqWheelBase, protocol::RqUserEffect,
                       protocol::RqTelemetry, protocol::RqJoystick})
            if (q.IsPending(id)) return false;
        return form->HIDCtl()->PendingWrites() == 0;
    }));
    Pump(50);
    ASSERT_TRUE(PumpUntil([this] { return form->HIDCtl()->PendingWrites() == 0; }));
    sim::SimFaults faults;
    faults.stallWritesMs = 400;
    bus->setFaults(wheel.command, faults);
    form->PageControl()->setCurrentWidget(form->HardwarePage());  // reads the joystick and motor settings
    EXPECT_EQ(form->HIDCtl()->PendingWrites(), 2) << "the commands returned before the device took them";
    EXPECT_FALSE(form->WheelBase().RequestQ().IsPending(protocol::RqJoystick));
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(5);
    Pump(50);
    EXPECT_GT(ticks, 0) << "the window went on while the device stalled";
    EXPECT_FALSE(AppLog().contains(QStringLiteral("[LoadJoy]Data successfully sent")));
    ASSERT_TRUE(PumpUntil([this] { return AppLog().contains(QStringLiteral("[LoadMotor]Data successfully sent")); }));
    const QString log = AppLog();
    EXPECT_LT(log.indexOf(QStringLiteral("[LoadJoy]Data successfully sent")),
              log.indexOf(QStringLiteral("[LoadMotor]Data successfully sent")));
    // The answers still arrive and are taken: both requests were pending once the device had them.
    ASSERT_TRUE(PumpUntil([this] { return form->WheelBase().RequestQ().Value(protocol::RqMotor) == QLatin1String("0"); }));
}

// The Hardware and Shifter pages are made when their tab is first clicked: each takes its tab's
// place, shows at once and reads its device as a page shown from the start would.
TEST_F(SimulatorTest, APageMadeWhenItsTabIsFirstClickedTakesItsPlace) {
    Start();
    ASSERT_TRUE(Connected());
    QTabWidget* tabs = form->PageControl();
    const int count = tabs->count();
    TMotorConfig motor = Model()->motorConfig();
    motor.ffbFreq = 4000;
    Model()->setMotorConfig(motor);

    tabs->setCurrentIndex(1);
    EXPECT_EQ(tabs->currentWidget(), form->HardwarePage());
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Hardware"));
    EXPECT_EQ(tabs->count(), count);
    ASSERT_TRUE(PumpUntil([this] { return form->HardwarePage()->FfbFreq() == 4000; }));
    EXPECT_TRUE(form->HardwarePage()->lblStale->isHidden());

    tabs->setCurrentIndex(2);
    EXPECT_EQ(tabs->currentWidget(), form->ShifterPage());
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Shifter"));
    EXPECT_EQ(tabs->count(), count);
    EXPECT_EQ(form->ShifterPage()->ShifterSelector->count(), form->Shifters().SelectorModel()->rowCount());
    EXPECT_TRUE(form->Shifters().ReportsWanted());
    tabs->setCurrentIndex(0);
    EXPECT_EQ(tabs->currentWidget(), form->BasePage());
}

TEST_F(SimulatorTest, TheFirmwarePanelFollowsTheActivePage) {
    Start();
    ASSERT_TRUE(Connected());
    // The user picks the shifter on its page; its firmware answers.
    form->PageControl()->setCurrentWidget(form->ShifterPage());
    form->ShifterPage()->ShifterSelector->setCurrentIndex(1);
    emit form->ShifterPage()->ShifterSelector->activated(1);
    ASSERT_TRUE(PumpUntil([this] { return form->Shifters().FirmwareVersion() != QLatin1String("0.0.0.0"); }));
    const QString shifterVersion = form->Shifters().FirmwareVersion();
    const std::pair<QWidget*, QString> cases[] = {{form->BasePage(), form->WheelBase().FirmwareVersion()},
                                                  {form->HardwarePage(), form->WheelBase().FirmwareVersion()},
                                                  {form->ShifterPage(), shifterVersion}};
    for (const auto& [page, shown] : cases) {
        form->PageControl()->setCurrentWidget(page);
        form->AppCtlTimer();
        EXPECT_EQ(Panel(9), shown) << page->objectName().toStdString();
    }
}

}  // namespace
}  // namespace dravo::test
