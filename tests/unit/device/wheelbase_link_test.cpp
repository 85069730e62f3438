// The wheel base link without a window: roles, the request list, the intake, profile loads and
// save supervision, against a scripted backend.
#include <QElapsedTimer>
#include <QSignalSpy>

#include "log/app_logger.h"
#include "unit/device/link_test_support.h"
#include "wait_limits.h"

namespace dravo::test {
namespace {

using namespace protocol;
using Cmd = std::vector<int>;

QByteArray Payload(const TWheelBaseConfig& c) {
    const auto b = c.encode();
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

class WheelBaseLinkTest : public LinkFixture {};

TEST_F(WheelBaseLinkTest, TheFirstConnectionAsksTheOwnerToApplyTheStoredProfile) {
    QSignalSpy first(wheel, &WheelBaseLink::FirstConnection);
    QSignalSpy connection(wheel, &WheelBaseLink::ConnectionChanged);
    fake->plug(FakeBackend::WheelCommand());
    Settle();
    EXPECT_EQ(first.count(), 1);
    EXPECT_FALSE(wheel->Startup());
    ASSERT_EQ(connection.count(), 1);
    EXPECT_TRUE(connection[0][0].toBool());
    // The motor settings come first of all records: the filter limit depends on them.
    EXPECT_EQ(Commands(), (std::vector<Cmd>{{SlotDevice, CmdRead, 0, RqFirmware}, {SlotDevice, CmdRead, 2, RqMotor}}));
    EXPECT_EQ(lines.first(), QStringLiteral("L1 Wheel connected."));
}

TEST_F(WheelBaseLinkTest, LaterConnectionsReadTheSelectedSlotsRecordsAndTheHardwareSettings) {
    wheel->SetSlot(8);
    ConnectWheel();
    fake->unplug(QStringLiteral("wheel-cmd"));
    Settle();
    fake->writes.clear();
    fake->plug(FakeBackend::WheelCommand());
    Settle();
    EXPECT_EQ(Commands(), (std::vector<Cmd>{{SlotDevice, CmdRead, 0, RqFirmware},
                                           {SlotDevice, CmdRead, 2, RqMotor},
                                           {8, CmdRead, 3, RqWheelBase},
                                           {8, CmdRead, 5, RqUserEffect},
                                           {8, CmdRead, 4, RqTelemetry},
                                           {SlotDevice, CmdRead, 1, RqJoystick}}));
}

// A request is pending only once the device took it: an answer to a request whose write failed
// is a late or foreign answer and must not pass the filter.
TEST_F(WheelBaseLinkTest, ARequestIsPendingOnlyAfterItsWriteSucceeded) {
    ConnectWheel(/*firstConnection=*/true);  // the firmware and the motor settings were asked for
    fake->respond(QStringLiteral("wheel-cmd"), DtMotorConfig, RqMotor, QByteArray(64, '\0'));
    Settle();
    fake->writes.clear();
    struct Case {
        const char* name;
        std::function<void()> send;
        uint8_t requestId;
    };
    const Case cases[] = {
        {"Recv", [&] { wheel->RequestMotorConfig(); }, RqMotor},
        {"Load", [&] { wheel->Load(wheel->CurrentWheelBase(), 7); }, RqLoadOrHardwareSave},
        {"Save", [&] { wheel->Save(wheel->CurrentWheelBase(), 7, RqProfileSave); }, RqProfileSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->refuseWrites = true;
        c.send();
        Settle();
        EXPECT_FALSE(wheel->RequestQ().IsPending(c.requestId));
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("]Failed to send data to device"))) << lines.last().toStdString();
        fake->refuseWrites = false;
        fake->writes.clear();
        fake->respond(QStringLiteral("wheel-cmd"), DtMotorConfig, c.requestId, QByteArray(64, '\0'));
        Settle();
        EXPECT_EQ(AcksOf(c.requestId), 0) << "the answer passed the filter";

        fake->holdWrites = true;
        c.send();
        simtest::Spin(10);
        EXPECT_FALSE(wheel->RequestQ().IsPending(c.requestId)) << "pending before the device took it";
        fake->releaseWrites();
        Settle();
        EXPECT_TRUE(wheel->RequestQ().IsPending(c.requestId));
        fake->respond(QStringLiteral("wheel-cmd"), DtMotorConfig, c.requestId, QByteArray(64, '\0'));
        Settle();
        EXPECT_EQ(AcksOf(c.requestId), 1);
    }
}

TEST_F(WheelBaseLinkTest, ACommandIsLoggedAsSentOnlyWhenTheDeviceTookItAndInOrder) {
    ConnectWheel();
    fake->holdWrites = true;
    wheel->RequestJoystickConfig();
    wheel->RequestMotorConfig();
    simtest::Spin(10);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    fake->refuseWrites = true;
    fake->releaseWrites();
    fake->refuseWrites = false;
    Settle();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("S3 [LoadJoy]Failed to send data to device"),
                                  QStringLiteral("S3 [LoadMotor]Failed to send data to device")}));
    lines.clear();
    wheel->RequestJoystickConfig();
    wheel->SendRestart();
    Settle();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("S1 [LoadJoy]Data successfully sent (9) bytes"),
                                  QStringLiteral("S1 [Restart]Data successfully sent (9) bytes")}));
}

TEST_F(WheelBaseLinkTest, WithoutADeviceOrWriteAccessNothingIsWritten) {
    wheel->RequestMotorConfig();  // no device: a read stays silent
    EXPECT_TRUE(lines.isEmpty());
    wheel->SendRestart();
    EXPECT_EQ(lines, QStringList{QStringLiteral("S3 Failed to send data to device")});

    lines.clear();
    auto readOnly = std::make_shared<HidDevice>(FakeBackend::WheelData());
    EXPECT_FALSE(wheel->Send(readOnly, std::array<uint8_t, 9>{20, 9}, QStringLiteral("X"), 9, false));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("L3 [X]Dravo Wheel Base is not accessible"),
                                  QStringLiteral("S3 [X]Device not accessible")}));
    EXPECT_TRUE(fake->writes.isEmpty());
}

// Load pressed with no wheel base used to leave the load "in progress" for ever, so neither a
// re-plug nor showing the Base page read the profile records again.
TEST_F(WheelBaseLinkTest, ALoadThatSentNothingLeavesNoLoadInProgress) {
    wheel->SetStartup(false);
    EXPECT_FALSE(wheel->LoadProfile(6));
    EXPECT_FALSE(wheel->ProfileLoadRunning());
    EXPECT_EQ(lines, QStringList{QStringLiteral("S3 Failed to send data to device")});

    fake->plug(FakeBackend::WheelCommand());
    Settle();
    EXPECT_EQ(Commands()[2], (Cmd{6, CmdRead, 3, RqWheelBase}));

    // A load whose write the device refused ends as well.
    fake->refuseWrites = true;
    EXPECT_TRUE(wheel->LoadProfile(7));
    EXPECT_TRUE(wheel->ProfileLoadRunning());
    Settle();
    EXPECT_FALSE(wheel->ProfileLoadRunning());
    fake->refuseWrites = false;
    fake->writes.clear();
    wheel->RefreshProfileRecords();
    Settle();
    EXPECT_EQ(Commands().size(), 3u);
}

TEST_F(WheelBaseLinkTest, AnUnplugDuringALoadEndsItSoTheNextConnectionReadsTheRecords) {
    ConnectWheel();
    ASSERT_TRUE(wheel->LoadProfile(6));
    Settle();
    fake->unplug(QStringLiteral("wheel-cmd"));
    Settle();
    EXPECT_FALSE(wheel->ProfileLoadRunning());
    EXPECT_EQ(wheel->RequestQ().Count(), 0);
    fake->writes.clear();
    fake->plug(FakeBackend::WheelCommand());
    Settle();
    EXPECT_EQ(Commands()[2], (Cmd{6, CmdRead, 3, RqWheelBase}));
}

// Unplugging the data interface alone used to give back the command interface, which was then
// not taken again until Reconnect.
TEST_F(WheelBaseLinkTest, UnpluggingTheDataInterfaceKeepsTheCommandInterface) {
    ConnectWheel();
    fake->plug(FakeBackend::WheelData());
    Settle();
    ASSERT_TRUE(wheel->DataDevice());
    fake->unplug(QStringLiteral("wheel-data"));
    Settle();
    EXPECT_FALSE(wheel->DataDevice());
    EXPECT_TRUE(wheel->Connected());
    ASSERT_TRUE(wheel->CurrentWheelBase());
    EXPECT_TRUE(wheel->CurrentWheelBase()->IsCheckedOut());
    EXPECT_TRUE(fake->opened.value(QStringLiteral("wheel-cmd")));
    wheel->RequestMotorConfig();
    Settle();
    EXPECT_EQ(Commands().size(), 1u);

    QSignalSpy connection(wheel, &WheelBaseLink::ConnectionChanged);
    fake->unplug(QStringLiteral("wheel-cmd"));
    Settle();
    EXPECT_FALSE(wheel->Connected());
    EXPECT_FALSE(wheel->CurrentWheelBase());
    EXPECT_EQ(wheel->FirmwareVersion(), QStringLiteral("0.0.0.0"));
    ASSERT_EQ(connection.count(), 1);
    EXPECT_FALSE(connection[0][0].toBool());
}

TEST_F(WheelBaseLinkTest, TheFirmwareVersionIsKeptUntilTheWheelGoes) {
    QSignalSpy versions(wheel, &WheelBaseLink::FirmwareVersionChanged);
    ConnectWheel();
    wheel->RequestFirmwareVersion();
    Settle();
    fake->respond(QStringLiteral("wheel-cmd"), DtFirmwareVersion, RqFirmware, QByteArray("\x02\x01\x00\x07", 4));
    Settle();
    EXPECT_EQ(wheel->FirmwareVersion(), QStringLiteral("2.1.0.7"));
    EXPECT_TRUE(lines.contains(QStringLiteral("L1 FW Version: 2.1.0.7")));
    fake->unplug(QStringLiteral("wheel-cmd"));
    Settle();
    EXPECT_EQ(wheel->FirmwareVersion(), QStringLiteral("0.0.0.0"));
    ASSERT_EQ(versions.count(), 2);
    EXPECT_EQ(versions[1][0].toString(), QStringLiteral("0.0.0.0"));
}

TEST_F(WheelBaseLinkTest, TheResponseFilter) {
    ConnectWheel();
    fake->plug(FakeBackend::WheelData());
    Settle();
    QSignalSpy configs(wheel, &WheelBaseLink::WheelBaseConfigReceived);
    TWheelBaseConfig config;
    config.maxForce = 77;
    struct Case {
        const char* name;
        bool request;        // RqWheelBase asked first
        uint8_t requestId;   // of the answer
        QString device;
        int offset;
        int decoded;
        int acks;
    };
    const Case cases[] = {
        {"asked", true, RqWheelBase, QStringLiteral("wheel-cmd"), 0, 1, 1},
        {"not asked", false, RqWheelBase, QStringLiteral("wheel-cmd"), 0, 0, 0},
        {"unasked traffic", false, RqUnasked, QStringLiteral("wheel-cmd"), 0, 1, 0},
        {"data interface, one byte further on", true, RqWheelBase, QStringLiteral("wheel-data"), 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configs.clear();
        fake->writes.clear();
        if (c.request) wheel->RequestProfileRecords(6);
        Settle();
        fake->respond(c.device, DtWheelBaseConfig, c.requestId, Payload(config), c.offset);
        Settle();
        EXPECT_EQ(configs.count(), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(configs[0][0].value<TWheelBaseConfig>().maxForce, 77);
        }
        EXPECT_EQ(AcksOf(c.requestId), c.acks);
        // A second answer after the acknowledgement is dropped.
        fake->respond(c.device, DtWheelBaseConfig, c.requestId, Payload(config), c.offset);
        Settle();
        EXPECT_EQ(configs.count(), c.decoded + (c.requestId == RqUnasked ? 1 : 0));
    }
}

TEST_F(WheelBaseLinkTest, ReportsAreTakenOnlyWhileWantedAwakeAndOpen) {
    ConnectWheel();
    QSignalSpy axes(wheel, &WheelBaseLink::JoystickReportReceived);
    struct Case {
        bool wanted, sleeping, closing, taken;
    };
    const Case cases[] = {{true, false, false, true},
                          {false, false, false, false},
                          {true, true, false, false},
                          {true, false, true, false}};
    for (const Case& c : cases) {
        axes.clear();
        wheel->SetReportsWanted(c.wanted);
        router->SetSleeping(c.sleeping);
        router->SetClosing(c.closing);
        fake->input(QStringLiteral("wheel-cmd"), kJoystickReportId, QByteArray(63, '\x01'));
        EXPECT_EQ(axes.count(), c.taken ? 1 : 0) << c.wanted << c.sleeping << c.closing;
    }
    router->SetSleeping(false);
    router->SetClosing(false);
    // A report too short for its record is ignored.
    wheel->SetReportsWanted(true);
    axes.clear();
    fake->input(QStringLiteral("wheel-cmd"), kJoystickReportId, QByteArray(3, '\x01'));
    EXPECT_EQ(axes.count(), 0);
}

// The slot of acknowledgements and of Apply's writes is the link's own, set from the selection.
TEST_F(WheelBaseLinkTest, AProfileLoadEndsInExactlyOneApplyOnTheLinksSlot) {
    ConnectWheel();
    wheel->SetSlot(9);
    QSignalSpy apply(wheel, &WheelBaseLink::ApplyRequested);
    ASSERT_TRUE(wheel->LoadProfile(9));
    Settle();
    EXPECT_EQ(Commands()[0], (Cmd{9, CmdLoad, 0, RqLoadOrHardwareSave}));
    fake->writes.clear();
    for (uint8_t id : {RqWheelBase, RqUserEffect}) fake->respond(QStringLiteral("wheel-cmd"), DtWheelBaseConfig, id, QByteArray(64, '\0'));
    Settle();
    EXPECT_EQ(apply.count(), 0);
    EXPECT_TRUE(wheel->ProfileLoadRunning());
    fake->respond(QStringLiteral("wheel-cmd"), DtTelemetry, RqTelemetry, QByteArray(8, '\0'));
    Settle();
    EXPECT_EQ(apply.count(), 1);
    EXPECT_FALSE(wheel->ProfileLoadRunning());
    for (const Cmd& c : Commands()) EXPECT_EQ(c[0], 9) << "slot of every acknowledgement";
    fake->respond(QStringLiteral("wheel-cmd"), DtTelemetry, RqTelemetry, QByteArray(8, '\0'));
    wheel->RequestProfileRecords(9);
    Settle();
    for (uint8_t id : {RqWheelBase, RqUserEffect, RqTelemetry})
        fake->respond(QStringLiteral("wheel-cmd"), DtTelemetry, id, QByteArray(8, '\0'));
    Settle();
    EXPECT_EQ(apply.count(), 1) << "records read outside a load apply nothing";
}

TEST_F(WheelBaseLinkTest, RecordsAreWrittenToTheDebugLogOnlyWhileSwitchedOn) {
    QTemporaryDir dir;
    AppLogger logger;
    ASSERT_TRUE(logger.open(dir.path()));
    wheel->SetRecordLog(&logger);
    ConnectWheel();
    for (bool on : {false, true}) {
        wheel->SetLogRecords(on);
        wheel->RequestMotorConfig();
        Settle();
        fake->respond(QStringLiteral("wheel-cmd"), DtMotorConfig, RqMotor, QByteArray(62, '\0'));
        Settle();
    }
    logger.flush();
    QFile f(dir.filePath(QStringLiteral("debug.log")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).count(QStringLiteral("[motorReport]{")), 1);
    logger.close();
}

// --- Save supervision -----------------------------------------------------------------------

class SaveSupervisionTest : public LinkFixture {
protected:
    int Restarts() const {
        int n = 0;
        for (const Cmd& c : Commands())
            if (c[1] == CmdRestart) ++n;
        return n;
    }
    void AnswerSave() {
        fake->respond(QStringLiteral("wheel-cmd"), 7, RqLoadOrHardwareSave);
        Settle();
    }
};

TEST_F(SaveSupervisionTest, AnAnswerBeforeTheDelayRestartsWhenTheDelayEnds) {
    ConnectWheel();
    QSignalSpy running(wheel, &WheelBaseLink::HardwareSaveRunningChanged);
    wheel->HardwareSave();
    Settle();
    EXPECT_TRUE(wheel->HardwareSaveRunning());
    AnswerSave();
    EXPECT_TRUE(wheel->RestartPending());
    EXPECT_EQ(Restarts(), 0);
    wheel->timerSaveDelayTimer();
    Settle();
    EXPECT_EQ(Restarts(), 1);
    EXPECT_FALSE(wheel->HardwareSaveRunning());
    ASSERT_EQ(running.count(), 2);
}

TEST_F(SaveSupervisionTest, AnAnswerAfterTheDelayRestartsAtOnce) {
    ConnectWheel();
    wheel->HardwareSave();
    Settle();
    wheel->timerSaveDelayTimer();
    AnswerSave();
    EXPECT_EQ(Restarts(), 1);
    EXPECT_FALSE(wheel->HardwareSaveRunning());
}

TEST_F(SaveSupervisionTest, NoAnswerEndsInTheTimeout) {
    ConnectWheel();
    wheel->HardwareSave();
    Settle();
    ASSERT_TRUE(simtest::WaitUntil([&] { return !wheel->HardwareSaveRunning(); }));
    EXPECT_TRUE(lines.contains(QStringLiteral("L3 Timeout  while saving data")));
    EXPECT_EQ(Restarts(), 0);
    EXPECT_FALSE(wheel->SaveTimeoutTimer().isActive());
}

// A save the device never got cannot be answered: it ends at once instead of waiting for the
// time-out, and no time-out line follows.
TEST_F(SaveSupervisionTest, ASaveWhoseWriteFailedEndsAtOnce) {
    ConnectWheel();
    fake->refuseWrites = true;
    wheel->HardwareSave();
    Settle();
    EXPECT_FALSE(wheel->HardwareSaveRunning());
    EXPECT_FALSE(wheel->SaveTimeoutTimer().isActive());
    wheel->timerSaveTimeoutTimer();
    EXPECT_FALSE(lines.contains(QStringLiteral("L3 Timeout  while saving data")));
}

TEST_F(SaveSupervisionTest, ALoadAnswerWithoutAnySaveIsNotFollowedByARestart) {
    ConnectWheel();
    wheel->Load(wheel->CurrentWheelBase(), 6);
    Settle();
    AnswerSave();
    EXPECT_FALSE(wheel->RestartPending());
    EXPECT_EQ(Restarts(), 0);
}

TEST_F(SaveSupervisionTest, ClosingDropsAPendingRestart) {
    ConnectWheel();
    wheel->HardwareSave();
    Settle();
    AnswerSave();
    ASSERT_TRUE(wheel->RestartPending());
    wheel->SetClosing(true);
    wheel->timerSaveDelayTimer();
    Settle();
    EXPECT_EQ(Restarts(), 0);
}

// A window that began to close and then did not (a session that went on) still supervises the
// save: the restart comes, a whole delay later, and the save ends.
TEST_F(SaveSupervisionTest, ASaveOutlivesAClosingThatWasCalledOff) {
    ConnectWheel();
    wheel->HardwareSave();
    Settle();
    AnswerSave();
    ASSERT_TRUE(wheel->RestartPending());
    wheel->SetClosing(true);
    EXPECT_FALSE(wheel->SaveDelayTimer().isActive());
    wheel->SetClosing(false);
    EXPECT_TRUE(wheel->SaveDelayTimer().isActive());
    EXPECT_TRUE(wheel->SaveTimeoutTimer().isActive());
    ASSERT_TRUE(simtest::WaitUntil([&] { return Restarts() == 1; }, kWaitMs));
    EXPECT_FALSE(wheel->HardwareSaveRunning());
}

// The restart that ends a save takes the device away for a moment: the link says it is restarting
// from the moment the device took the restart until it is back, or until the bound passes.
TEST_F(SaveSupervisionTest, TheDeviceIsRestartingFromTheRestartUntilItIsBack) {
    ConnectWheel();
    QSignalSpy restarting(wheel, &WheelBaseLink::RestartingChanged);
    wheel->HardwareSave();
    Settle();
    wheel->timerSaveDelayTimer();
    AnswerSave();
    ASSERT_EQ(Restarts(), 1);
    EXPECT_TRUE(wheel->Restarting());
    EXPECT_TRUE(wheel->RestartBoundTimer().isActive());

    fake->unplug(QStringLiteral("wheel-cmd"));
    Settle();
    EXPECT_TRUE(wheel->Restarting());  // gone, as a restart does
    fake->plug(FakeBackend::WheelCommand());
    Settle();
    EXPECT_FALSE(wheel->Restarting());
    EXPECT_FALSE(wheel->RestartBoundTimer().isActive());
    ASSERT_EQ(restarting.count(), 2);

    // The bound ends the state: quietly for a device that took the restart without leaving the
    // bus, with a line for one that left and never came back.
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves);
        wheel->RestartBoundTimer().setInterval(60000);
        wheel->HardwareSave();
        Settle();
        wheel->timerSaveDelayTimer();
        AnswerSave();
        ASSERT_TRUE(wheel->Restarting());
        if (leaves) fake->unplug(QStringLiteral("wheel-cmd"));
        lines.clear();
        wheel->RestartBoundTimer().setInterval(1);  // restarts the running bound, shortened
        ASSERT_TRUE(simtest::WaitUntil([&] { return !wheel->Restarting(); }));
        if (leaves) {
            EXPECT_TRUE(lines.contains(QStringLiteral("L2 The wheel base has not come back after its restart.")));
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(SaveSupervisionTest, ARestartTheDeviceRefusedIsNoRestart) {
    ConnectWheel();
    wheel->HardwareSave();
    Settle();
    wheel->timerSaveDelayTimer();
    fake->refuseWrites = true;
    fake->respond(QStringLiteral("wheel-cmd"), 7, RqLoadOrHardwareSave);
    Settle();
    EXPECT_FALSE(wheel->Restarting());
    EXPECT_FALSE(wheel->HardwareSaveRunning());
}

// Every save gets the whole delay before the restart: a hardware save made while an earlier
// save's delay runs, or one the device took only after a while, is not restarted sooner.
TEST_F(SaveSupervisionTest, EverySaveGetsTheWholeDelayBeforeTheRestart) {
    constexpr int kLongDelayMs = 600;
    ConnectWheel();
    wheel->SaveDelayTimer().setInterval(kLongDelayMs);
    struct Case {
        const char* name;
        std::function<void()> before;  // what happens before the hardware save
        bool held;                     // the device takes the hardware save only after a while
    };
    const Case cases[] = {
        {"a profile save half a delay before",
         [&] {
             wheel->StartSave(false);
             wheel->Save(wheel->CurrentWheelBase(), 6, RqProfileSave);
             Settle();
             simtest::Spin(kLongDelayMs / 2);
         },
         false},
        {"the device takes the save half a delay late", {}, true},
    };
    int restarts = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before) c.before();
        QElapsedTimer sinceTaken;
        sinceTaken.start();
        fake->holdWrites = c.held;
        wheel->HardwareSave();
        if (c.held) {
            simtest::Spin(kLongDelayMs / 2);
            sinceTaken.start();
            fake->releaseWrites();
        }
        Settle();
        AnswerSave();
        ASSERT_TRUE(simtest::WaitUntil([&] { return Restarts() == restarts + 1; }, kWaitMs));
        EXPECT_GE(sinceTaken.elapsed(), kLongDelayMs - 1);
        ++restarts;
        wheel->RestartBoundTimer().stop();
    }
}

// Coarse timers fire up to 5 % off: 150 ms either side of the 3 s delay, which would let a
// restart come before it.
TEST_F(SaveSupervisionTest, TheSaveTimersArePreciseAndNeverEarly) {
    EXPECT_EQ(wheel->SaveDelayTimer().timerType(), Qt::PreciseTimer);
    EXPECT_EQ(wheel->SaveTimeoutTimer().timerType(), Qt::PreciseTimer);
    ConnectWheel();
    QElapsedTimer clock;
    clock.start();
    wheel->StartSave(false);
    ASSERT_TRUE(simtest::WaitUntil([&] { return wheel->SaveDelayElapsed(); }));
    EXPECT_GE(clock.elapsed(), kDelayMs - 1);
    WheelBaseLink defaults(*hid);
    EXPECT_EQ(defaults.SaveDelayTimer().interval(), 3000);
    EXPECT_EQ(defaults.SaveTimeoutTimer().interval(), 5000);
}

}  // namespace
}  // namespace dravo::test
