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

const QByteArray kFirmwareRead = CommandReport(11, proto::CmdRead, 0, proto::RqFirmware, 255);

class SimulatedBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        wb = bus.addWheelBase();
        shifter = bus.addShifter(0x7002);
    }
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
    EXPECT_TRUE(rec.arrivals.isEmpty()) << "never from inside start()";
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 3; }));
    EXPECT_EQ(rec.events, (QStringList{"arrival " + wb.command, "arrival " + wb.data, "arrival " + shifter}));

    const HidDeviceInfo& cmd = rec.arrivals[0];
    EXPECT_EQ(cmd.vendorId, proto::kVendorId);
    EXPECT_EQ(cmd.productId, proto::kWheelBaseProductId);
    EXPECT_TRUE(cmd.readWrite);
    EXPECT_EQ(cmd.outputReportLength, 64);
    EXPECT_EQ(cmd.inputReportLength, 64);
    const HidDeviceInfo& data = rec.arrivals[1];
    EXPECT_EQ(data.productId, proto::kWheelBaseProductId);
    EXPECT_FALSE(data.readWrite);
    EXPECT_EQ(data.inputReportLength, 65);
    EXPECT_EQ(rec.arrivals[2].productName, "Dravo Shifter Pro");

    bus.enumerate();
    Spin(50);
    EXPECT_EQ(rec.arrivals.size(), 3) << "a scan announces nothing twice";

    bus.unplug(shifter);
    bus.enumerate();
    bus.plug(shifter);
    bus.enumerate();
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 4; }));
    Spin(50);
    EXPECT_EQ(rec.events.mid(3), (QStringList{"removal " + shifter, "arrival " + shifter}));
}

TEST_F(SimulatedBusTest, UnplugBeforeTheArrivalWasDeliveredReportsNeither) {
    bus.start();
    bus.unplug(shifter);
    Spin(50);
    EXPECT_EQ(rec.events, (QStringList{"arrival " + wb.command, "arrival " + wb.data}));
}

TEST_F(SimulatedBusTest, WriteNeedsAnOpenWritableInterface) {
    bus.start();
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 3; }));
    EXPECT_FALSE(bus.write(wb.command, kFirmwareRead)) << "not open";
    EXPECT_FALSE(bus.open("no-such-device"));
    ASSERT_TRUE(bus.open(wb.command));
    ASSERT_TRUE(bus.open(wb.data));
    EXPECT_FALSE(bus.write(wb.data, kFirmwareRead)) << "the data interface is read-only";
    EXPECT_FALSE(bus.write(wb.command, QByteArray()));
    EXPECT_TRUE(bus.write(wb.command, kFirmwareRead));
    EXPECT_EQ(bus.outputReports(wb.command), QList<QByteArray>{kFirmwareRead});
    EXPECT_TRUE(bus.outputReports(wb.data).isEmpty());
}

TEST_F(SimulatedBusTest, AnswersAreDeliveredQueuedAndInOrder) {
    startAndOpenAll();
    const QByteArray joyRead = CommandReport(11, proto::CmdRead, 1, proto::RqJoystick, 1);
    const QByteArray ack = CommandReport(6, proto::CmdAck, 144, proto::RqFirmware, 144);
    ASSERT_TRUE(bus.write(wb.command, kFirmwareRead));
    ASSERT_TRUE(bus.write(wb.command, joyRead));
    ASSERT_TRUE(bus.write(wb.command, ack));
    EXPECT_TRUE(rec.inputs.isEmpty()) << "nothing is delivered inside write()";
    ASSERT_TRUE(WaitUntil([&] { return rec.inputs.size() == 2; }));
    EXPECT_EQ(quint8(rec.inputs[0].data[1]), proto::RqFirmware);
    EXPECT_EQ(quint8(rec.inputs[1].data[1]), proto::RqJoystick);
    EXPECT_EQ(bus.outputReports(wb.command), (QList<QByteArray>{kFirmwareRead, joyRead, ack}));
    EXPECT_EQ(bus.acknowledgements(wb.command), QList<quint8>{proto::RqFirmware});

    bus.clearLogs();
    EXPECT_TRUE(bus.outputReports(wb.command).isEmpty());
    EXPECT_TRUE(bus.acknowledgements(wb.command).isEmpty());
}

TEST_F(SimulatedBusTest, ClosedOrUnpluggedDevicesDeliverNothingMore) {
    startAndOpenAll();
    ASSERT_TRUE(bus.write(wb.command, kFirmwareRead));
    bus.close(wb.command);  // the answer is still queued
    ASSERT_TRUE(bus.write(shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0)));
    bus.unplug(shifter);  // "unplug now": its queued answer is lost with it
    EXPECT_FALSE(bus.write(shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0)));
    ASSERT_TRUE(WaitUntil([&] { return rec.removals.size() == 1; }));
    Spin(50);
    EXPECT_TRUE(rec.inputs.isEmpty());
    EXPECT_EQ(rec.removals, QStringList{shifter});
    EXPECT_FALSE(bus.isPlugged(shifter));
}

TEST_F(SimulatedBusTest, NoAnswerFaultSwallowsAnswersButNotUnaskedTraffic) {
    startAndOpenAll();
    SimFaults f;
    f.noAnswer = true;
    bus.setFaults(wb.command, f);
    ASSERT_TRUE(bus.write(wb.command, kFirmwareRead));
    ASSERT_TRUE(bus.write(shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0)));
    ASSERT_TRUE(WaitUntil([&] { return !rec.of(shifter, proto::kResponseReportId).isEmpty(); }));
    bus.setRate(100);
    ASSERT_TRUE(WaitUntil([&] { return !rec.of(wb.command, proto::kJoystickReportId).isEmpty(); }));
    bus.setRate(0);
    EXPECT_TRUE(rec.responses(wb.command, proto::RqFirmware).isEmpty());
    EXPECT_EQ(bus.outputReports(wb.command).size(), 1) << "the command itself was taken";
}

TEST_F(SimulatedBusTest, LateAnswerFaultDelaysAnswersAndDropsThemAcrossAReplug) {
    startAndOpenAll();
    SimFaults f;
    f.answerDelayMs = 1000;
    bus.setFaults(wb.command, f);
    ASSERT_TRUE(bus.write(wb.command, kFirmwareRead));
    ASSERT_TRUE(bus.write(shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0)));
    ASSERT_TRUE(WaitUntil([&] { return !rec.of(shifter, proto::kResponseReportId).isEmpty(); }));
    EXPECT_TRUE(rec.responses(wb.command, proto::RqFirmware).isEmpty()) << "the undelayed answer comes first";
    ASSERT_TRUE(WaitUntil([&] { return rec.responses(wb.command, proto::RqFirmware).size() == 1; }));

    // An answer still on its way when the device goes is never delivered.
    f.answerDelayMs = 100;
    bus.setFaults(wb.command, f);
    ASSERT_TRUE(bus.write(wb.command, kFirmwareRead));
    bus.unplug(wb.command);
    bus.plug(wb.command);
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 4; }));
    ASSERT_TRUE(bus.open(wb.command));
    Spin(400);
    EXPECT_EQ(rec.responses(wb.command, proto::RqFirmware).size(), 1);
}

TEST_F(SimulatedBusTest, ShortReportFaultCutsEveryReport) {
    startAndOpenAll();
    SimFaults f;
    f.shortReports = true;
    f.shortReportLength = 3;
    bus.setFaults(wb.command, f);
    ASSERT_TRUE(bus.write(wb.command, kFirmwareRead));
    ASSERT_TRUE(WaitUntil([&] { return rec.inputs.size() == 1; }));
    EXPECT_EQ(rec.inputs[0].data, QByteArray::fromHex("00e002"));
}

TEST_F(SimulatedBusTest, ReadOnlyFaultAnnouncesTheCommandInterfaceWithoutWriteAccess) {
    SimFaults f;
    f.readOnly = true;
    bus.setFaults(wb.command, f);
    startAndOpenAll();
    EXPECT_FALSE(rec.arrivals[0].readWrite);
    EXPECT_FALSE(bus.write(wb.command, kFirmwareRead));
    EXPECT_TRUE(bus.outputReports(wb.command).isEmpty());
}

TEST_F(SimulatedBusTest, GarbageFaultInterleavesRandomReportsWithTheRealOnes) {
    startAndOpenAll();
    bus.setSeed(1234);
    SimFaults f;
    f.garbage = true;
    bus.setFaults(wb.command, f);
    const QByteArray joyRead = CommandReport(11, proto::CmdRead, 1, proto::RqJoystick, 1);
    ASSERT_TRUE(bus.write(wb.command, kFirmwareRead));
    ASSERT_TRUE(bus.write(wb.command, joyRead));
    ASSERT_TRUE(WaitUntil([&] { return rec.inputs.size() == 4; }));
    // Garbage first, then the real report, each time.
    EXPECT_EQ(rec.inputs[1].reportId, proto::kResponseReportId);
    EXPECT_EQ(quint8(rec.inputs[1].data[1]), proto::RqFirmware);
    EXPECT_EQ(rec.inputs[3].reportId, proto::kResponseReportId);
    EXPECT_EQ(quint8(rec.inputs[3].data[1]), proto::RqJoystick);
    EXPECT_NE(rec.inputs[0].data, rec.inputs[2].data);
    EXPECT_LT(rec.inputs[0].data.size(), 64);
}

TEST_F(SimulatedBusTest, UnplugDeviceTakesBothWheelBaseInterfaces) {
    startAndOpenAll();
    bus.unplugDevice(wb.data);
    ASSERT_TRUE(WaitUntil([&] { return rec.removals.size() == 2; }));
    EXPECT_EQ(rec.removals, (QStringList{wb.command, wb.data}));
    EXPECT_TRUE(bus.isPlugged(shifter));
    bus.plugDevice(wb.command);
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 5; }));
    EXPECT_EQ(bus.wheelBase(wb.data), bus.wheelBase(wb.command));
    EXPECT_EQ(bus.shifter(wb.command), nullptr);
}

}  // namespace
}  // namespace dravo::sim
