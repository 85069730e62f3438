// The simulated bus as a backend: arrivals, open/close/write, queued delivery, logs and faults.
#include <gtest/gtest.h>

#include "shifter_model.h"
#include "sim_test_support.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo::sim {
namespace {

using namespace dravo::simtest;
namespace proto = dravo::protocol;

// A firmware read on slot 11 with object 255. It is the standard command these tests write to the
// wheel base command interface.
const QByteArray kFirmwareRead = CommandReport(11, proto::CmdRead, 0, proto::RqFirmware, 255);

// The fixture plugs one wheel base, which appears as two interfaces (command and data ids in
// WheelBaseIds), plus one shifter. Three arrivals are therefore expected after start.
class SimulatedBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        wb = bus.addWheelBase();
        shifter = bus.addShifter(0x7002);
    }
    // Opens every interface only after all three arrivals were delivered. A failed ASSERT inside
    // this void helper returns only from the helper, not from the test.
    void startAndOpenAll() {
        bus.start();
        ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 3; }));
        for (const QString& id : bus.deviceIds()) ASSERT_TRUE(bus.open(id));
    }

    SimulatedBus bus;
    Recorder rec{&bus};
    WheelBaseIds wb;
    QString shifter;
};

TEST_F(SimulatedBusTest, StartAnnouncesFromTheEventLoopOncePerPlug) {
    bus.start();
    // Arrivals are queued for the event loop, so start() itself emits nothing.
    EXPECT_TRUE(rec.arrivals.isEmpty()) << "never from inside start()";
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 3; }));
    // Arrivals come in the order the devices were added: wheel base command, wheel base data, then
    // the shifter.
    EXPECT_EQ(rec.events, (QStringList{"arrival " + wb.command, "arrival " + wb.data, "arrival " + shifter}));

    const HidDeviceInfo& cmd = rec.arrivals[0];
    EXPECT_EQ(cmd.vendorId, proto::kVendorId);
    EXPECT_EQ(cmd.productId, proto::kWheelBaseProductId);
    EXPECT_TRUE(cmd.readWrite);
    EXPECT_EQ(cmd.outputReportLength, 64);
    EXPECT_EQ(cmd.inputReportLength, 64);
    const HidDeviceInfo& data = rec.arrivals[1];
    EXPECT_EQ(data.productId, proto::kWheelBaseProductId);
    // The data interface is announced read-only, and its input reports are 65 bytes against the
    // command interface's 64.
    EXPECT_FALSE(data.readWrite);
    EXPECT_EQ(data.inputReportLength, 65);
    // This name differs from the one the 0x7001 shifter announces, so the name follows the product
    // id given to addShifter.
    EXPECT_EQ(rec.arrivals[2].productName, "Dravo Shifter Pro");

    // A rescan with nothing changed adds no arrivals, which the 50 ms spin gives time to show.
    bus.enumerate();
    Spin(50);
    EXPECT_EQ(rec.arrivals.size(), 3) << "a scan announces nothing twice";

    // Unplugging then scanning reports a removal, and plugging then scanning reports a fresh
    // arrival. That makes four arrivals, with the removal first.
    bus.unplug(shifter);
    bus.enumerate();
    bus.plug(shifter);
    bus.enumerate();
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 4; }));
    Spin(50);
    // mid(3) skips the three initial arrivals.
    EXPECT_EQ(rec.events.mid(3), (QStringList{"removal " + shifter, "arrival " + shifter}));
}

TEST_F(SimulatedBusTest, UnplugBeforeTheArrivalWasDeliveredReportsNeither) {
    bus.start();
    // The shifter is unplugged while its arrival is still queued. That arrival is withdrawn and no
    // removal is reported either.
    bus.unplug(shifter);
    Spin(50);
    EXPECT_EQ(rec.events, (QStringList{"arrival " + wb.command, "arrival " + wb.data}));
}

TEST_F(SimulatedBusTest, WriteNeedsAnOpenWritableInterface) {
    bus.start();
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 3; }));
    // A write fails before open, even though the device has arrived.
    EXPECT_FALSE(WriteAndWait(bus, rec, wb.command, kFirmwareRead)) << "not open";
    EXPECT_FALSE(bus.open("no-such-device"));
    ASSERT_TRUE(bus.open(wb.command));
    ASSERT_TRUE(bus.open(wb.data));
    EXPECT_FALSE(WriteAndWait(bus, rec, wb.data, kFirmwareRead)) << "the data interface is read-only";
    // An empty report is refused.
    EXPECT_FALSE(WriteAndWait(bus, rec, wb.command, QByteArray()));
    EXPECT_FALSE(WriteAndWait(bus, rec, "no-such-device", kFirmwareRead));
    EXPECT_TRUE(WriteAndWait(bus, rec, wb.command, kFirmwareRead));
    // Only the accepted write is logged; failed writes leave nothing in outputReports.
    EXPECT_EQ(bus.outputReports(wb.command), QList<QByteArray>{kFirmwareRead});
    EXPECT_TRUE(bus.outputReports(wb.data).isEmpty());
}

TEST_F(SimulatedBusTest, AnswersAreDeliveredQueuedAndInOrder) {
    startAndOpenAll();
    const QByteArray joyRead = CommandReport(11, proto::CmdRead, 1, proto::RqJoystick, 1);
    // An ack command draws no response, but its request id is logged in acknowledgements. The
    // three writes therefore yield two inputs and three results.
    const QByteArray ack = CommandReport(6, proto::CmdAck, 144, proto::RqFirmware, 144);
    const quint64 first = Send(bus, wb.command, kFirmwareRead);
    const quint64 second = Send(bus, wb.command, joyRead);
    const quint64 third = Send(bus, wb.command, ack);
    // Send returns at once; results and answers come only once the event loop runs.
    EXPECT_TRUE(rec.inputs.isEmpty()) << "nothing is delivered inside write()";
    EXPECT_TRUE(rec.finished.isEmpty()) << "no result inside write()";
    ASSERT_TRUE(WaitUntil([&] { return rec.inputs.size() == 2 && rec.finished.size() == 3; }));
    EXPECT_EQ(quint8(rec.inputs[0].data[1]), proto::RqFirmware);
    EXPECT_EQ(quint8(rec.inputs[1].data[1]), proto::RqJoystick);
    // Each result comes before the answer to it.
    const QString answer = QStringLiteral("input %1 %2").arg(wb.command).arg(proto::kResponseReportId);
    // Each result is followed by the answer to that write. The ack has a result but no answer, so
    // the list ends on its result.
    EXPECT_EQ(rec.traffic, (QStringList{QStringLiteral("finished %1 ok").arg(first), answer,
                                        QStringLiteral("finished %1 ok").arg(second), answer,
                                        QStringLiteral("finished %1 ok").arg(third)}));
    EXPECT_EQ(bus.outputReports(wb.command), (QList<QByteArray>{kFirmwareRead, joyRead, ack}));
    EXPECT_EQ(bus.acknowledgements(wb.command), QList<quint8>{proto::RqFirmware});

    // clearLogs empties both the output report log and the acknowledgement log.
    bus.clearLogs();
    EXPECT_TRUE(bus.outputReports(wb.command).isEmpty());
    EXPECT_TRUE(bus.acknowledgements(wb.command).isEmpty());
}

TEST_F(SimulatedBusTest, TheResultPrecedesTheAnswerEvenBehindReportsAlreadyQueued) {
    bus.start();  // the arrivals wait in the delivery queue
    ASSERT_TRUE(bus.open(wb.command));
    // This write is queued behind the undelivered arrivals. Only traffic is compared, since
    // arrivals are recorded in events.
    const quint64 ticket = Send(bus, wb.command, kFirmwareRead);
    ASSERT_TRUE(WaitUntil([&] { return rec.inputs.size() == 1; }));
    EXPECT_EQ(rec.traffic, (QStringList{QStringLiteral("finished %1 ok").arg(ticket),
                                        QStringLiteral("input %1 %2").arg(wb.command).arg(proto::kResponseReportId)}));
}

TEST_F(SimulatedBusTest, AStalledDeviceHoldsUpOnlyItsOwnWritesUntilItTakesThem) {
    startAndOpenAll();
    SimFaults f;
    f.stallWritesMs = 10 * 60 * 1000;  // longer than the test
    bus.setFaults(wb.command, f);
    const quint64 stalled = Send(bus, wb.command, kFirmwareRead);
    const quint64 behind = Send(bus, wb.command, CommandReport(11, proto::CmdRead, 1, proto::RqJoystick, 1));
    // The shifter write is sent after the stalled ones and still completes, because a stall holds
    // back only its own interface.
    const quint64 other = Send(bus, shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0));
    ASSERT_TRUE(WaitUntil([&] { return rec.result(other).has_value() && !rec.of(shifter, proto::kResponseReportId).isEmpty(); }));
    EXPECT_FALSE(rec.result(stalled).has_value());
    // The second write waits behind the stalled one, because each interface takes its writes in
    // order.
    EXPECT_FALSE(rec.result(behind).has_value());
    EXPECT_TRUE(bus.outputReports(wb.command).isEmpty()) << "not taken yet";
    EXPECT_TRUE(rec.of(wb.command, proto::kResponseReportId).isEmpty());

    // Closing gives up on them: never taken, never answered.
    bus.close(wb.command);
    // Closing fails both pending writes, in the order they were sent. Waiting for the later one is
    // enough because results come in that order.
    ASSERT_TRUE(WaitUntil([&] { return rec.result(behind).has_value(); }));
    EXPECT_EQ(rec.result(stalled), false);
    EXPECT_EQ(rec.result(behind), false);
    EXPECT_LT(rec.traffic.indexOf(QStringLiteral("finished %1 failed").arg(stalled)),
              rec.traffic.indexOf(QStringLiteral("finished %1 failed").arg(behind)));
    EXPECT_TRUE(bus.outputReports(wb.command).isEmpty());
}

TEST_F(SimulatedBusTest, StalledWritesAreTakenInOrderEachResultBeforeItsAnswer) {
    startAndOpenAll();
    SimFaults f;
    f.stallWritesMs = 20;
    bus.setFaults(wb.command, f);
    const QByteArray joyRead = CommandReport(11, proto::CmdRead, 1, proto::RqJoystick, 1);
    const QByteArray wheelRead = CommandReport(6, proto::CmdRead, 3, proto::RqWheelBase, 0);
    const quint64 first = Send(bus, wb.command, kFirmwareRead);
    // Only the first write was sent under the 20 ms stall.
    bus.setFaults(wb.command, SimFaults{});  // a later write still waits its turn
    const quint64 second = Send(bus, wb.command, joyRead);
    const quint64 third = Send(bus, wb.command, wheelRead);
    EXPECT_TRUE(bus.outputReports(wb.command).isEmpty()) << "write() returns before the device takes anything";
    EXPECT_TRUE(rec.finished.isEmpty());

    // All three reads are answered, each after its own result.
    ASSERT_TRUE(WaitUntil([&] { return rec.finished.size() == 3 && rec.inputs.size() == 3; }));
    EXPECT_EQ(bus.outputReports(wb.command), (QList<QByteArray>{kFirmwareRead, joyRead, wheelRead}));
    const QString answer = QStringLiteral("input %1 %2").arg(wb.command).arg(proto::kResponseReportId);
    EXPECT_EQ(rec.traffic, (QStringList{QStringLiteral("finished %1 ok").arg(first), answer,
                                        QStringLiteral("finished %1 ok").arg(second), answer,
                                        QStringLiteral("finished %1 ok").arg(third), answer}));
    EXPECT_EQ(quint8(rec.inputs[0].data[1]), proto::RqFirmware);
    EXPECT_EQ(quint8(rec.inputs[1].data[1]), proto::RqJoystick);
    EXPECT_EQ(quint8(rec.inputs[2].data[1]), proto::RqWheelBase);
}

TEST_F(SimulatedBusTest, ClosedOrUnpluggedDevicesDeliverNothingMore) {
    startAndOpenAll();
    const quint64 toWheel = Send(bus, wb.command, kFirmwareRead);
    bus.close(wb.command);  // the answer is still queued
    const quint64 toShifter = Send(bus, shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0));
    bus.unplug(shifter);  // "unplug now": its queued answer is lost with it
    // A write to an unplugged device fails.
    const quint64 afterUnplug = Send(bus, shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0));
    // The wait needs the removal plus three results: two true for writes already taken and one
    // false for the write after the unplug.
    ASSERT_TRUE(WaitUntil([&] { return rec.removals.size() == 1 && rec.finished.size() == 3; }));
    Spin(50);
    // Neither queued answer is delivered, even after an extra 50 ms.
    EXPECT_TRUE(rec.inputs.isEmpty());
    // Both were taken before the device went; the results stay true.
    EXPECT_EQ(rec.result(toWheel), true);
    EXPECT_EQ(rec.result(toShifter), true);
    EXPECT_EQ(rec.result(afterUnplug), false);
    EXPECT_EQ(rec.removals, QStringList{shifter});
    EXPECT_FALSE(bus.isPlugged(shifter));
}

TEST_F(SimulatedBusTest, NoAnswerFaultSwallowsAnswersButNotUnaskedTraffic) {
    startAndOpenAll();
    SimFaults f;
    f.noAnswer = true;
    bus.setFaults(wb.command, f);
    ASSERT_TRUE(WriteAndWait(bus, rec, wb.command, kFirmwareRead));
    ASSERT_TRUE(WriteAndWait(bus, rec, shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0)));
    ASSERT_TRUE(WaitUntil([&] { return !rec.of(shifter, proto::kResponseReportId).isEmpty(); }));
    bus.setRate(100);
    // Streaming reports still arrive on the faulted interface, so the fault swallows answers only.
    ASSERT_TRUE(WaitUntil([&] { return !rec.of(wb.command, proto::kJoystickReportId).isEmpty(); }));
    bus.setRate(0);
    EXPECT_TRUE(rec.responses(wb.command, proto::RqFirmware).isEmpty());
    // The unanswered command still counts as taken.
    EXPECT_EQ(bus.outputReports(wb.command).size(), 1) << "the command itself was taken";
}

TEST_F(SimulatedBusTest, LateAnswerFaultDelaysAnswersAndDropsThemAcrossAReplug) {
    startAndOpenAll();
    SimFaults f;
    // A delay of 1000 ms, long enough for the undelayed shifter answer to arrive first.
    f.answerDelayMs = 1000;
    bus.setFaults(wb.command, f);
    ASSERT_TRUE(WriteAndWait(bus, rec, wb.command, kFirmwareRead));
    ASSERT_TRUE(WriteAndWait(bus, rec, shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0)));
    ASSERT_TRUE(WaitUntil([&] { return !rec.of(shifter, proto::kResponseReportId).isEmpty(); }));
    EXPECT_TRUE(rec.responses(wb.command, proto::RqFirmware).isEmpty()) << "the undelayed answer comes first";
    ASSERT_TRUE(WaitUntil([&] { return rec.responses(wb.command, proto::RqFirmware).size() == 1; }));

    // An answer still on its way when the device goes is never delivered.
    f.answerDelayMs = 100;
    // The delay is shortened to 100 ms, so the 400 ms spin below runs well past it.
    bus.setFaults(wb.command, f);
    ASSERT_TRUE(WriteAndWait(bus, rec, wb.command, kFirmwareRead));
    // The interface is replugged while the delayed answer is pending, and the wait below sees the
    // fourth arrival.
    bus.unplug(wb.command);
    bus.plug(wb.command);
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 4; }));
    ASSERT_TRUE(bus.open(wb.command));
    Spin(400);
    // Still only the first answer: the pending one was dropped with the old connection.
    EXPECT_EQ(rec.responses(wb.command, proto::RqFirmware).size(), 1);
}

TEST_F(SimulatedBusTest, ShortReportFaultCutsEveryReport) {
    startAndOpenAll();
    SimFaults f;
    f.shortReports = true;
    f.shortReportLength = 3;
    bus.setFaults(wb.command, f);
    ASSERT_TRUE(WriteAndWait(bus, rec, wb.command, kFirmwareRead));
    ASSERT_TRUE(WaitUntil([&] { return rec.inputs.size() == 1; }));
    // Only the first three bytes of the answer are delivered.
    EXPECT_EQ(rec.inputs[0].data, QByteArray::fromHex("00e002"));
}

TEST_F(SimulatedBusTest, ReadOnlyFaultAnnouncesTheCommandInterfaceWithoutWriteAccess) {
    SimFaults f;
    f.readOnly = true;
    // The fault is set before start so that the announced arrival already shows no write access.
    bus.setFaults(wb.command, f);
    startAndOpenAll();
    EXPECT_FALSE(rec.arrivals[0].readWrite);
    EXPECT_FALSE(WriteAndWait(bus, rec, wb.command, kFirmwareRead));
    EXPECT_TRUE(bus.outputReports(wb.command).isEmpty());
}

TEST_F(SimulatedBusTest, GarbageFaultInterleavesRandomReportsWithTheRealOnes) {
    startAndOpenAll();
    // A fixed seed makes the garbage reports repeatable.
    bus.setSeed(1234);
    SimFaults f;
    f.garbage = true;
    bus.setFaults(wb.command, f);
    const QByteArray joyRead = CommandReport(11, proto::CmdRead, 1, proto::RqJoystick, 1);
    ASSERT_TRUE(WriteAndWait(bus, rec, wb.command, kFirmwareRead));
    ASSERT_TRUE(WriteAndWait(bus, rec, wb.command, joyRead));
    // Four inputs for two writes: one garbage report, then the real answer, for each write.
    ASSERT_TRUE(WaitUntil([&] { return rec.inputs.size() == 4; }));
    // Garbage first, then the real report, each time.
    EXPECT_EQ(rec.inputs[1].reportId, proto::kResponseReportId);
    EXPECT_EQ(quint8(rec.inputs[1].data[1]), proto::RqFirmware);
    EXPECT_EQ(rec.inputs[3].reportId, proto::kResponseReportId);
    EXPECT_EQ(quint8(rec.inputs[3].data[1]), proto::RqJoystick);
    // The two garbage reports differ and are shorter than a full report.
    EXPECT_NE(rec.inputs[0].data, rec.inputs[2].data);
    EXPECT_LT(rec.inputs[0].data.size(), 64);
}

TEST_F(SimulatedBusTest, UnplugDeviceTakesBothWheelBaseInterfaces) {
    startAndOpenAll();
    // Passing the data id unplugs the whole wheel base. Both interfaces are removed, command
    // first, while the shifter stays plugged.
    bus.unplugDevice(wb.data);
    ASSERT_TRUE(WaitUntil([&] { return rec.removals.size() == 2; }));
    EXPECT_EQ(rec.removals, (QStringList{wb.command, wb.data}));
    EXPECT_TRUE(bus.isPlugged(shifter));
    bus.plugDevice(wb.command);
    // plugDevice with the command id brings back both interfaces, making 3 + 2 = 5 arrivals.
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 5; }));
    // Both ids map to the same wheel base model, and shifter() returns null for a wheel base id.
    EXPECT_EQ(bus.wheelBase(wb.data), bus.wheelBase(wb.command));
    EXPECT_EQ(bus.shifter(wb.command), nullptr);
}

}  // namespace
}  // namespace dravo::sim
