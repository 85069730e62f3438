// The simulated shifter firmware: answers, position stream, buttons, calibration, configuration.
#include <gtest/gtest.h>

#include <QSet>
#include <vector>

#include "shifter_model.h"
#include "sim_test_support.h"
#include "simulated_bus.h"

namespace dravo::sim {
namespace {

using namespace dravo::simtest;
namespace proto = dravo::protocol;

class ShifterModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        // SetUp calls EnsureApp before this connect because the Qt signal needs an application
        // object. The slot drops the interface number and the trailing flag and leaves Input.id
        // empty, since a single bare model is the only sender.
        QObject::connect(&model, &Firmware::reportOut, [this](int, quint8 r, const QByteArray& d, bool) {
            out.push_back({QString(), r, d});
        });
    }
    // Feeds a report to the model as if it came in on interface 0, which is the only interface the
    // bare model is given in these tests.
    void send(const QByteArray& report) { model.receive(0, report); }
    // Builds a read command on the shifter slot with request id RqShifter. The dataType byte alone
    // picks which record comes back: firmware, configuration or position.
    void ask(uint8_t what) { send(CommandReport(proto::SlotShifter, proto::CmdRead, what, proto::RqShifter, 0)); }
    // Scans the collected reports newest first for a response whose first data byte is the
    // position data type. It decodes the record that follows the two header bytes (data type,
    // request id). When no such response exists, it records a test failure and returns a default
    // report.
    TShifterPositionReport lastPosition() {
        for (auto it = out.rbegin(); it != out.rend(); ++it) {
            if (it->reportId == proto::kResponseReportId && quint8(it->data[0]) == kShifterPositionDataType)
                return TShifterPositionReport::decode(Bytes(it->data, 2)).value();
        }
        ADD_FAILURE() << "no position response";
        return {};
    }

    // The constructor argument is the product id; the on-bus fixture below sees the value given to
    // addShifter come back as productId.
    ShifterModel model{0x7000};
    std::vector<Input> out;
};

TEST_F(ShifterModelTest, EachRequestIsAnsweredWithItsOwnDataType) {
    // The lever is placed before the loop so that the position answer carries 1111,2222.
    model.holdLever({1111, 2222});
    struct Case {
        uint8_t asked, answered;
        std::vector<uint8_t> payload;
    };
    const auto cfg = ShifterModel::defaultConfig().encode();
    // The expected position record is the lever point followed by the full 0..4095 range for x and
    // for y, because no calibration has run yet.
    const auto pos = TShifterPositionReport{1111, 2222, 0, 4095, 0, 4095}.encode();
    for (const Case& c : {Case{kShifterAskFirmware, kShifterFirmwareDataType, {2, 0, 1, 3}},
                          Case{kShifterAskConfig, kShifterConfigDataType, {cfg.begin(), cfg.end()}},
                          Case{kShifterAskPosition, kShifterPositionDataType, {pos.begin(), pos.end()}}}) {
        SCOPED_TRACE(int(c.asked));
        // Cleared for each case so that the size check proves each request draws exactly one
        // response.
        out.clear();
        ask(c.asked);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].reportId, proto::kResponseReportId);
        // Every answer has the model's fixed data length whatever its payload size, so only the
        // payload prefix is compared below.
        ASSERT_EQ(out[0].data.size(), ShifterModel::kReportData);
        EXPECT_EQ(quint8(out[0].data[0]), c.answered);
        EXPECT_EQ(quint8(out[0].data[1]), proto::RqShifter);
        const auto body = Bytes(out[0].data, 2);
        EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + c.payload.size()), c.payload);
    }
    const TShifterConfig d = ShifterModel::defaultConfig();
    // The gate tests below depend on these lines being ordered, giving three x boundaries and two
    // y boundaries.
    EXPECT_TRUE(d.x1 < d.x2 && d.x2 < d.x3 && d.y1 < d.y2) << "gate lines in order";
}

TEST_F(ShifterModelTest, ButtonWordFollowsTheGateTheLeverIsIn) {
    struct Case {
        int x, y;
        uint16_t buttons;
    };
    // Each gate sets one bit. At x=500, y=600 (below y1) gives bit 0 and y=3500 (above y2) gives
    // bit 1. Any point with y=2048, between the y lines, is neutral and gives 0 whatever x is.
    for (const Case& c : {Case{2048, 2048, 0}, Case{500, 600, 0x0001}, Case{500, 3500, 0x0002}, Case{1500, 600, 0x0004},
                          Case{2500, 3500, 0x0020}, Case{3500, 3500, 0x0080}, Case{3500, 2048, 0}}) {
        model.holdLever({c.x, c.y});
        EXPECT_EQ(model.buttons(), c.buttons) << c.x << "," << c.y;
    }
    TShifterConfig seq = ShifterModel::defaultConfig();
    // With mode 1 the word follows y alone: at the centre x, y 600 gives 0x0001 and y 3500 gives
    // 0x0002.
    seq.mode = 1;
    model.setConfig(seq);
    model.holdLever({2048, 600});
    EXPECT_EQ(model.buttons(), 0x0001);
    model.holdLever({2048, 3500});
    EXPECT_EQ(model.buttons(), 0x0002);
}

TEST_F(ShifterModelTest, CalibrationTracksTheRangeSeenAndStoresItAtTheEnd) {
    model.holdLever({100, 100});  // before the calibration: does not count
    model.holdLever({2000, 2100});
    // A calibrate command on slot 0 starts tracking. From here on, every held point widens the
    // recorded minimum and maximum.
    send(CommandReport(0, proto::CmdCalibrate, 0, 0, 0));
    EXPECT_TRUE(model.calibrating());
    model.holdLever({350, 3900});
    model.holdLever({3700, 250});
    model.holdLever({2000, 2000});
    ask(kShifterAskPosition);
    // The answer is the current point followed by the tracked x and y ranges. x saw 350, 3700 and
    // 2000, giving 350..3700. y saw 3900, 250 and 2000, giving 250..3900. The 100,100 held earlier
    // is not counted.
    EXPECT_EQ(lastPosition(), (TShifterPositionReport{2000, 2000, 350, 3700, 250, 3900}));

    // Ending calibration copies the tracked range into the ASxmin..ASymax fields of the stored
    // configuration.
    send(CommandReport(0, proto::CmdCalibrationDone, 0, 0, 0));
    EXPECT_FALSE(model.calibrating());
    const TShifterConfig c = model.config();
    EXPECT_EQ((std::array<int, 4>{c.ASxmin, c.ASxmax, c.ASymin, c.ASymax}), (std::array<int, 4>{350, 3700, 250, 3900}));

    model.holdLever({10, 10});  // after the end: no longer tracked
    // The 10,10 point leaves the stored minimum at 350.
    EXPECT_EQ(model.config().ASxmin, 350);
}

TEST_F(ShifterModelTest, WriteStoresTheConfigurationAndKeepsTheCalibratedRange) {
    TShifterConfig c = ShifterModel::defaultConfig();
    c.ASxmin = 300;
    model.setConfig(c);

    TShifterConfig w;  // as the program writes it: sensor range all zero
    w.mode = 1;
    w.y1 = 1000;
    w.y2 = 3000;
    w.LEDEffects = 0xFFC00000;
    w.fadeColor = 0x00123456;
    send(Write(6, w));
    // The stored result is the written record, except that the four sensor range fields keep their
    // stored values instead of the written zeros.
    TShifterConfig want = w;
    want.ASxmin = 300;
    want.ASxmax = c.ASxmax;
    want.ASymin = c.ASymin;
    want.ASymax = c.ASymax;
    EXPECT_EQ(model.config(), want);

    QByteArray wrongCheck = Write(6, ShifterModel::defaultConfig());
    // Inverts the report byte at offset 8 + 32. The model must refuse this write, count it in
    // rejectedWrites and keep the configuration it had.
    wrongCheck[8 + 32] = static_cast<char>(wrongCheck[8 + 32] ^ 0xFF);
    send(wrongCheck);
    EXPECT_EQ(model.rejectedWrites(), 1);
    EXPECT_EQ(model.config(), want);

    send(CommandReport(0, proto::CmdReload, 0, 0, 0));  // sends the stored configuration again
    // out was never cleared in this test, so a size of 1 also shows that neither write produced a
    // report; only the reload did.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(quint8(out[0].data[0]), kShifterConfigDataType);
    EXPECT_EQ(TShifterConfig::decode(Bytes(out[0].data, 2)), want);

    // A factory reset brings back the defaults, including the calibrated range, and is counted.
    send(CommandReport(0, proto::CmdFactoryReset, 0, 0, 0));
    EXPECT_EQ(model.config(), ShifterModel::defaultConfig());
    EXPECT_EQ(model.factoryResets(), 1);
}

// ---- on the bus: streams and the firmware fault ---------------------------------------

class ShifterOnBusTest : public ::testing::Test {
protected:
    // Arrivals come only from the event loop, so the test waits for the single arrival before
    // opening the interface.
    void SetUp() override {
        EnsureApp();
        id = bus.addShifter(0x7001);
        bus.start();
        ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 1; }));
        ASSERT_TRUE(bus.open(id));
    }
    // bus is declared before rec so that the Recorder connects to an already built bus.
    SimulatedBus bus;
    Recorder rec{&bus};
    QString id;
};

TEST_F(ShifterOnBusTest, ArrivesWithItsProductAndName) {
    const HidDeviceInfo& i = rec.arrivals.first();
    EXPECT_EQ(i.productId, 0x7001);
    EXPECT_EQ(i.productName, "Dravo Sequential Shifter");
    EXPECT_TRUE(i.readWrite);
    EXPECT_EQ(i.outputReportLength, 64);
}

TEST_F(ShifterOnBusTest, ButtonsStreamAtTheRateAndPositionsOnlyAfterTheyWereAskedFor) {
    bus.setRate(200);
    ASSERT_TRUE(WaitUntil([&] { return rec.of(id, proto::kShifterButtonReportId).size() >= 20; }));
    // Button reports stream on their own, but responses stay empty until a position request has
    // been written.
    EXPECT_TRUE(rec.of(id, proto::kResponseReportId).isEmpty()) << "no positions before a position request";

    ASSERT_TRUE(WriteAndWait(bus, rec, id, CommandReport(0, proto::CmdRead, kShifterAskPosition, proto::RqShifter, 0)));
    ASSERT_TRUE(WaitUntil([&] { return rec.of(id, proto::kResponseReportId).size() >= 20; }));
    bus.setRate(0);
    // Once requested, the response stream carries position records only, with no other data type
    // mixed in.
    for (const Input& in : rec.of(id, proto::kResponseReportId)) EXPECT_EQ(quint8(in.data[0]), kShifterPositionDataType);
}

TEST_F(ShifterOnBusTest, TheLeverWandersThroughTheGates) {
    bus.setRate(1000);
    QSet<quint16> words;
    ASSERT_TRUE(WaitUntil([&] {
        // Recounts all recorded button reports on each poll. Three distinct words mean neutral
        // plus two gates were reached, and the lever's slow wandering is why the timeout is 15000.
        for (const Input& in : rec.of(id, proto::kShifterButtonReportId)) words.insert(TShifter::decode(Bytes(in.data))->buttons);
        return words.size() >= 3;
    }, 15000)) << "the lever should pass neutral, an upper and a lower gate";
    bus.setRate(0);
}

TEST_F(ShifterOnBusTest, IncompatibleFirmwareFaultAnswersAFirstGenerationVersion) {
    SimFaults f;
    f.incompatibleFirmware = true;
    bus.setFaults(id, f);
    ASSERT_TRUE(WriteAndWait(bus, rec, id, CommandReport(0, proto::CmdRead, kShifterAskFirmware, proto::RqShifter, 0)));
    ASSERT_TRUE(WaitUntil([&] { return rec.of(id, proto::kResponseReportId).size() == 1; }));
    // The firmware record starts after the two header bytes of the response.
    const auto v = TFirmwareVersion::decode(Bytes(rec.of(id, proto::kResponseReportId).first().data, 2)).value();
    EXPECT_EQ(v.b0, 1);
    EXPECT_EQ(v.b1, 1);
    EXPECT_FALSE(ShifterFirmwareCompatible(v));

    // Clearing the fault makes the model report a version that ShifterFirmwareCompatible accepts
    // again.
    bus.setFaults(id, SimFaults{});
    EXPECT_TRUE(ShifterFirmwareCompatible(bus.shifter(id)->firmwareVersion()));
}

}  // namespace
}  // namespace dravo::sim
