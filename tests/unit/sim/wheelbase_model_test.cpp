// The simulated wheel base firmware: answers, stored records, commands and unasked traffic.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <numbers>
#include <vector>

#include "shifter_model.h"
#include "sim_test_support.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo::sim {
namespace {

using namespace dravo::simtest;
namespace proto = dravo::protocol;

// One report the model emitted, captured from its reportOut signal: the interface, the report id,
// the bytes after the report id, and the signal's final flag, which the read replies checked below
// carry as true.
struct Out {
    int iface;
    quint8 reportId;
    QByteArray data;
    bool answer;
};

// Talks to the model directly and keeps what it sends.
class WheelBaseModelTest : public ::testing::Test {
protected:
    // Every emitted report is appended to out. The tests inspect out straight after send, so they
    // rely on the model emitting its reply during the receive call.
    void SetUp() override {
        EnsureApp();
        QObject::connect(&model, &Firmware::reportOut, [this](int i, quint8 r, const QByteArray& d, bool a) {
            out.push_back({i, r, d, a});
        });
    }
    // Every test command enters on the command interface.
    void send(const QByteArray& report) { model.receive(WheelBaseModel::kCommandInterface, report); }

    // Clears out first, so the single reply counted is the one to this read. When no reply came,
    // it returns a default record so the caller's comparison fails instead of reading past an
    // empty vector. Decoding starts at byte 2 because bytes 0 and 1 echo the data type and the
    // request id.
    template <class Record>
    Record readBack(uint8_t slot, uint8_t requestId) {
        out.clear();
        send(CommandReport(slot, proto::CmdRead, Record::kDataType, requestId, Record::kObject));
        EXPECT_EQ(out.size(), 1u);
        if (out.empty()) return Record{};
        return Record::decode(Bytes(out.back().data, 2)).value();
    }

    WheelBaseModel model;
    std::vector<Out> out;
};

// Copies any byte range, such as an encode() result, into a vector so it can be compared with a
// case's payload.
std::vector<uint8_t> Vec(const auto& arr) { return std::vector<uint8_t>(arr.begin(), arr.end()); }

// Across these cases, slots 6 to 10 act as profile slots, and slot 11 holds device-wide records
// such as firmware, joystick and motor. The default general config reads back with forceMultiplier
// 1.0, not the struct's own default.
TEST_F(WheelBaseModelTest, EveryReadIsAnsweredWithItsDataTypeRequestIdAndRecord) {
    struct Case {
        const char* name;
        uint8_t slot, dataType, requestId, object;
        std::vector<uint8_t> payload;
    };
    const std::vector<Case> cases = {
        {"firmware", 11, 0, 224, 255, {2, 1, 0, 7}},
        {"joystick", 11, 1, 225, 1, Vec(TJoystickConfig{}.encode())},
        {"motor", 11, 2, 226, 2, Vec(TMotorConfig{}.encode())},
        {"wheel base, first slot", 6, 3, 227, 0, Vec(TWheelBaseConfig{}.encode())},
        {"user effect, custom slot", 10, 5, 228, 3, Vec(TUserEffectConfig{}.encode())},
        {"general config, any slot", 7, 6, 230, 3, Vec(TGeneralConfig{.forceMultiplier = 1.0f}.encode())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        out.clear();
        send(CommandReport(c.slot, proto::CmdRead, c.dataType, c.requestId, c.object));
        ASSERT_EQ(out.size(), 1u);
        const Out& r = out.front();
        EXPECT_EQ(r.iface, WheelBaseModel::kCommandInterface);
        EXPECT_EQ(r.reportId, proto::kResponseReportId);
        EXPECT_TRUE(r.answer);
        ASSERT_EQ(r.data.size(), 63);  // padded to the 64-byte input report
        EXPECT_EQ(quint8(r.data[0]), c.dataType);
        EXPECT_EQ(quint8(r.data[1]), c.requestId);
        const auto body = Bytes(r.data, 2);
        // The record's encoding must lead the body, and every byte after it up to the padded end
        // must be zero.
        EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + c.payload.size()), c.payload);
        EXPECT_TRUE(std::all_of(body.begin() + c.payload.size(), body.end(), [](uint8_t b) { return b == 0; }));
    }
}

// Only the echoed data type and request id are checked; the telemetry body itself is not.
TEST_F(WheelBaseModelTest, TelemetryReadIsAnsweredForAProfileSlot) {
    send(CommandReport(8, proto::CmdRead, DtTelemetry, proto::RqTelemetry, 4));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(quint8(out[0].data[0]), DtTelemetry);
    EXPECT_EQ(quint8(out[0].data[1]), proto::RqTelemetry);
}

// Each malformed or unroutable command must produce no output at all, not even an error reply.
TEST_F(WheelBaseModelTest, ReadsThatNameNoRecordAreNotAnswered) {
    send(CommandReport(11, proto::CmdRead, DtWheelBaseConfig, 227, 0));  // profile record outside a profile slot
    send(CommandReport(0, proto::CmdRead, DtUserEffectConfig, 228, 3));
    send(CommandReport(11, proto::CmdRead, 99, 224, 0));                 // no such data type
    send(CommandReport(11, 77, 0, 224, 0));                              // no such command
    QByteArray notACommand = CommandReport(11, proto::CmdRead, 0, 224, 255);
    // The first byte no longer identifies a command report.
    notACommand[0] = 21;
    send(notACommand);
    QByteArray badLength = CommandReport(11, proto::CmdRead, 0, 224, 255);
    badLength[1] = 12;  // disagrees with payload length 0
    send(badLength);
    EXPECT_TRUE(out.empty());
}

// Every record is written to slot 7, yet joystick and motor read back from slot 11, so those
// device-wide records are stored whatever slot the write names. Writing the wheel-base and
// user-effect records to slot 7 also makes them the active ones.
TEST_F(WheelBaseModelTest, WrittenRecordsReadBackAndBecomeActive) {
    TWheelBaseConfig wb;
    wb.maxForce = 7777;
    wb.reverseForce = true;
    wb.qFactor = 1.25f;
    send(Write(7, wb));
    TUserEffectConfig ue;
    ue.enableInertia = false;
    ue.eOffset = 1234;
    send(Write(7, ue));
    TJoystickConfig joy;
    joy.rxAxisMax = 50000;
    send(Write(7, joy));
    TMotorConfig motor;
    motor.ffbFreq = 2000;
    motor.pwmPeriod = 624;
    send(Write(7, motor));
    TGeneralConfig general;
    general.forceMultiplier = 3.5f;
    general.enableDebug = true;
    send(Write(7, general));
    // Writes are checked to be silent before any readBack runs, since readBack clears out.
    EXPECT_TRUE(out.empty()) << "writes are not answered";

    EXPECT_EQ(readBack<TWheelBaseConfig>(7, 227), wb);
    EXPECT_EQ(readBack<TUserEffectConfig>(7, 228), ue);
    EXPECT_EQ(readBack<TJoystickConfig>(11, 225), joy);
    EXPECT_EQ(readBack<TMotorConfig>(11, 226), motor);
    EXPECT_EQ(readBack<TGeneralConfig>(7, 230), general);
    // Slot 6 was never written, so it must still hold the factory record.
    EXPECT_EQ(readBack<TWheelBaseConfig>(6, 227), TWheelBaseConfig{}) << "other slots keep their records";
    EXPECT_EQ(model.activeWheelBaseConfig(), wb);
    EXPECT_EQ(model.activeUserEffectConfig(), ue);
    EXPECT_EQ(model.rejectedWrites(), 0);
}

TEST_F(WheelBaseModelTest, WritesWithAWrongCheckByteOrSizeAreIgnoredAndCounted) {
    TWheelBaseConfig wb;
    wb.maxForce = 1;
    QByteArray wrongCheck = Write(6, wb);
    // Flipping the lowest bit of one written byte leaves the write's check byte not matching, so
    // the whole write must be refused.
    wrongCheck[8 + 50] = static_cast<char>(wrongCheck[8 + 50] ^ 0x01);
    send(wrongCheck);

    // A general config sent as 5 bytes with a correct check byte: not one whole record.
    const auto full = TGeneralConfig{3.0f, true, true}.encode();
    // A general config cut to 5 bytes, with its size and check byte consistent, is still refused
    // because it is not a whole record.
    send(Report(proto::BuildWrite(6, DtGeneralConfig, 5, std::span(full).first(5))));

    // Both refusals are counted, and neither one changes a stored or an active record.
    EXPECT_EQ(model.rejectedWrites(), 2);
    EXPECT_EQ(model.wheelBaseConfig(6), TWheelBaseConfig{});
    EXPECT_EQ(model.activeWheelBaseConfig(), TWheelBaseConfig{});
    EXPECT_EQ(model.generalConfig(), TGeneralConfig{.forceMultiplier = 1.0f});  // as it was
}

TEST_F(WheelBaseModelTest, LoadActivatesTheSlotAndAnswersWith254WhenAskedTo) {
    TWheelBaseConfig eight;
    eight.steeringAngle = 540;
    model.setWheelBaseConfig(8, eight);
    // Load takes its slot from the first field; with answers off it switches the active slot
    // silently.
    send(CommandReport(7, proto::CmdLoad, 0, proto::RqLoadOrHardwareSave, 255));
    EXPECT_TRUE(out.empty());  // silent by default
    EXPECT_EQ(model.activeSlot(), 7);
    model.setAnswerLoads(true);

    send(CommandReport(8, proto::CmdLoad, 0, proto::RqLoadOrHardwareSave, 255));
    ASSERT_EQ(out.size(), 1u);
    // The reply to a load carries data type 0 and echoes the request id.
    EXPECT_EQ(quint8(out[0].data[0]), 0);
    EXPECT_EQ(quint8(out[0].data[1]), proto::RqLoadOrHardwareSave);
    EXPECT_EQ(model.activeSlot(), 8);
    // Loading slot 8 makes the record set directly on slot 8 the active one.
    EXPECT_EQ(model.activeWheelBaseConfig(), eight);

    out.clear();
    // Slot 11 is not a profile slot, so a load of it is ignored: no reply, even with answers on,
    // and the active slot stays 8.
    send(CommandReport(11, proto::CmdLoad, 0, proto::RqLoadOrHardwareSave, 255));  // not a profile slot
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(model.activeSlot(), 8);
}

TEST_F(WheelBaseModelTest, SaveStoresTheActiveConfigurationAndAnswersWithItsRequestId) {
    TWheelBaseConfig wb;
    wb.stopForce = 4321;
    // This write makes wb the active wheel-base record, so the profile save into slot 9 copies it
    // there.
    send(Write(6, wb));

    send(CommandReport(9, proto::CmdSave, 7, proto::RqProfileSave, 255));
    // Both saves are answered, each echoing its own request id, and savesInto counts saves per
    // slot.
    send(CommandReport(11, proto::CmdSave, 7, proto::RqLoadOrHardwareSave, 255));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(quint8(out[0].data[1]), proto::RqProfileSave);
    EXPECT_EQ(quint8(out[1].data[1]), proto::RqLoadOrHardwareSave);
    EXPECT_EQ(model.wheelBaseConfig(9), wb);
    EXPECT_EQ(model.savesInto(9), 1);
    EXPECT_EQ(model.savesInto(11), 1);
}

// With a store file, what was saved survives into the next run's model, as a real wheel base
// keeps it in its flash; what was only written does not. A damaged store keeps factory values.
TEST_F(WheelBaseModelTest, SavedSlotsAndDeviceRecordsAreKeptInTheStoreFileAcrossRuns) {
    QTemporaryDir dir;
    // Given a profiles path, WheelBaseStoreFile names a file called simulated-wheelbase.json in
    // the same directory.
    const QString store = WheelBaseStoreFile(dir.filePath(QStringLiteral("profiles")));
    EXPECT_EQ(store, dir.filePath(QStringLiteral("simulated-wheelbase.json")));
    model.setStoreFile(store);
    TWheelBaseConfig saved;
    saved.steeringAngle = 540;
    send(Write(6, saved));
    // Saving into slot 8 stores the active record, which is the one just written to slot 6.
    send(CommandReport(8, proto::CmdSave, 7, proto::RqProfileSave, 255));
    TMotorConfig motor;
    motor.Kp = 45.5f;
    model.setMotorConfig(motor);
    // The motor record is set directly on the model, then persisted by the save aimed at slot 11.
    send(CommandReport(11, proto::CmdSave, 7, proto::RqLoadOrHardwareSave, 255));
    TWheelBaseConfig unsaved;
    unsaved.steeringAngle = 900;
    // A write without a later save must not reach the store file.
    send(Write(6, unsaved));

    // A fresh model reading the same file stands for the next run.
    WheelBaseModel next;
    next.setStoreFile(store);
    EXPECT_EQ(next.wheelBaseConfig(8), saved);
    EXPECT_EQ(next.motorConfig(), motor);
    EXPECT_EQ(next.wheelBaseConfig(9), TWheelBaseConfig{}) << "slot 9 was never saved";

    QFile damaged(store);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The entries have the wrong value types and one names slot 99. Even slot 8, whose entry names
    // a valid slot, must keep factory values.
    damaged.write(R"({"slots": [{"slot": 8, "wheelBase": "00ff"}, {"slot": 99, "wheelBase": 3}], "motor": 5})");
    damaged.close();
    WheelBaseModel factory;
    factory.setStoreFile(store);
    EXPECT_EQ(factory.wheelBaseConfig(8), TWheelBaseConfig{});
    EXPECT_EQ(factory.motorConfig(), TMotorConfig{});

    WheelBaseModel missing;
    // A store path in a directory that does not exist still loads, with factory values throughout.
    missing.setStoreFile(dir.filePath(QStringLiteral("none/simulated-wheelbase.json")));
    EXPECT_EQ(missing.wheelBaseConfig(8), TWheelBaseConfig{});
}

TEST_F(WheelBaseModelTest, AcknowledgementsCalibrationAndCentringAreRecorded) {
    // An acknowledgement records its request id, the fourth argument; the test expects them in
    // arrival order.
    send(CommandReport(6, proto::CmdAck, 144, 227, 144));
    send(CommandReport(6, proto::CmdAck, 144, 224, 144));
    send(CommandReport(6, proto::CmdCalibrate, 0, 0, 0));
    send(CommandReport(6, proto::CmdCentre, 0, 0, 0));
    EXPECT_EQ(model.acknowledged(), (QList<uint8_t>{227, 224}));
    EXPECT_EQ(model.calibrations(), 1);
    EXPECT_EQ(model.centrings(), 1);
    EXPECT_TRUE(out.empty());
}

// ---- the low-pass biquad -------------------------------------------------------------

// The same filter from the pre-warped bilinear transform written the other common way
// (K = tan(pi fc / fs)), which must agree with the cookbook form the firmware uses.
BiquadCoefficients Reference(double fc, double q, double fs) {
    // b1 and b2 are denominator coefficients with the leading 1 normalised away. For fc 200, Q
    // 0.7071 and fs 2500, k is about 0.25676 and norm about 0.69976, so a0 = k·k·norm ≈ 0.046132,
    // matching the figures below.
    const double k = std::tan(std::numbers::pi * fc / fs);
    const double norm = 1 / (1 + k / q + k * k);
    BiquadCoefficients c;
    c.a0 = k * k * norm;
    c.a1 = 2 * c.a0;
    c.a2 = c.a0;
    c.b1 = 2 * (k * k - 1) * norm;
    c.b2 = (1 - k / q + k * k) * norm;
    return c;
}

TEST(LowPassBiquad, MatchesTheBilinearLowPassAndHasUnitGainAtDc) {
    struct Case {
        double fc, q, fs;
    };
    for (const Case& c : {Case{200, 0.7071, 2500}, Case{50, 0.5, 1000}, Case{1000, 2.0, 4000}, Case{1, 0.7071, 2500}}) {
        SCOPED_TRACE(testing::Message() << c.fc << " Hz, Q " << c.q << ", " << c.fs << " Hz");
        const BiquadCoefficients got = LowPassBiquad(c.fc, c.q, c.fs);
        const BiquadCoefficients want = Reference(c.fc, c.q, c.fs);
        EXPECT_NEAR(got.a0, want.a0, 1e-12);
        EXPECT_NEAR(got.a1, want.a1, 1e-12);
        EXPECT_NEAR(got.a2, want.a2, 1e-12);
        EXPECT_NEAR(got.b1, want.b1, 1e-12);
        EXPECT_NEAR(got.b2, want.b2, 1e-12);
        // At z = 1 the gain is (a0+a1+a2)/(1+b1+b2). For this form both sums reduce to 4k²·norm,
        // so the ratio is exactly 1 up to rounding.
        EXPECT_NEAR((got.a0 + got.a1 + got.a2) / (1 + got.b1 + got.b2), 1.0, 1e-9);
    }
    // Figures for 200 Hz, Q 0.7071 at 2500 Hz, worked out separately.
    const BiquadCoefficients c = LowPassBiquad(200, 0.7071, 2500);
    EXPECT_NEAR(c.a0, 0.046132, 1e-6);
    EXPECT_NEAR(c.a1, 0.092263, 1e-6);
    EXPECT_NEAR(c.a2, 0.046132, 1e-6);
    EXPECT_NEAR(c.b1, -1.307282, 1e-6);
    EXPECT_NEAR(c.b2, 0.491809, 1e-6);
}

TEST(LowPassBiquad, FiltersThatCannotBeBuiltPassTheSignalThrough) {
    struct Case {
        const char* name;
        double fc, q, fs;
    };
    for (const Case& c : {Case{"no cut-off", 0, 0.7071, 2500}, Case{"at Nyquist", 1250, 0.7071, 2500},
                          Case{"above Nyquist", 5000, 0.7071, 2500}, Case{"no Q", 200, 0, 2500},
                          Case{"no sample rate", 200, 0.7071, 0}, Case{"NaN Q", 200, std::nan(""), 2500}}) {
        SCOPED_TRACE(c.name);
        // Each of these cases (zero cut-off, cut-off at or above half the sample rate, zero or NaN
        // Q, zero sample rate) must yield the identity filter: a0 is 1 and every other coefficient
        // is 0.
        const BiquadCoefficients got = LowPassBiquad(c.fc, c.q, c.fs);
        EXPECT_EQ(got.a0, 1.0);
        EXPECT_EQ(got.a1, 0.0);
        EXPECT_EQ(got.a2, 0.0);
        EXPECT_EQ(got.b1, 0.0);
        EXPECT_EQ(got.b2, 0.0);
    }
}

TEST_F(WheelBaseModelTest, BiquadReportsFollowTheActiveSlotAndTheFfbFrequency) {
    TMotorConfig motor;
    motor.ffbFreq = 2000;
    // The motor's ffbFreq serves as the sample rate for the filters the model reports.
    model.setMotorConfig(motor);
    TWheelBaseConfig wb;
    wb.damperFilter = 300;
    wb.qFactor = 0.9f;
    send(Write(6, wb));

    const TBiquadReport r = model.biquadReport(1);
    // Q is passed as the float 0.9f, so the expected coefficients start from the same value the
    // record holds.
    const BiquadCoefficients want = LowPassBiquad(300, 0.9f, 2000);
    EXPECT_EQ(r.filter, 1);
    EXPECT_FLOAT_EQ(r.Fc, 300);
    EXPECT_FLOAT_EQ(r.Q, 0.9f);
    EXPECT_FLOAT_EQ(r.a0, static_cast<float>(want.a0));
    EXPECT_FLOAT_EQ(r.b1, static_cast<float>(want.b1));
    EXPECT_FLOAT_EQ(r.b2, static_cast<float>(want.b2));
    // Filter 0 defaults to 0 Hz, which falls in the pass-through case, so its a0 is 1.
    EXPECT_FLOAT_EQ(model.biquadReport(0).a0, 1.0f) << "the overall filter is off by default (0 Hz)";
}

// ---- through the bus: restart and unasked traffic ------------------------------------

class WheelBaseOnBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        // A wheel base brings two interfaces, command and data, so SetUp waits for two arrivals
        // before opening both.
        ids = bus.addWheelBase();
        bus.start();
        ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 2; }));
        ASSERT_TRUE(bus.open(ids.command));
        ASSERT_TRUE(bus.open(ids.data));
    }
    // bus must stay declared before rec, because rec is constructed with its address.
    SimulatedBus bus;
    Recorder rec{&bus};
    WheelBaseIds ids;
};

TEST_F(WheelBaseOnBusTest, RestartUnplugsBothInterfacesAndPlugsThemInAgain) {
    bus.wheelBase(ids.command)->setRestartDelay(50);
    rec.events.clear();
    // Restart takes its effect after the configured delay. The recorded order is both removals
    // first, command then data, followed by both arrivals in the same order.
    ASSERT_TRUE(WriteAndWait(bus, rec, ids.command, CommandReport(6, proto::CmdRestart, 0, 0, 0)));
    ASSERT_TRUE(WaitUntil([&] { return rec.events.size() == 4; }));
    EXPECT_EQ(rec.events, (QStringList{"removal " + ids.command, "removal " + ids.data, "arrival " + ids.command,
                                       "arrival " + ids.data}));
    EXPECT_EQ(bus.wheelBase(ids.command)->restarts(), 1);
    EXPECT_FALSE(bus.isOpen(ids.command)) << "a re-enumerated device has to be opened again";
}

TEST_F(WheelBaseOnBusTest, UnaskedTrafficComesAtRoughlyTheRate) {
    // With the default rate of 0, nothing unasked may arrive.
    Spin(100);
    EXPECT_TRUE(rec.inputs.isEmpty()) << "no unasked traffic while the rate is 0";

    QElapsedTimer timer;
    timer.start();
    bus.setRate(200);
    // Waits for 200 inputs, with a timeout of 20000. The rate is set back to 0 afterwards so the
    // stream stops before the checks.
    ASSERT_TRUE(WaitUntil([&] { return rec.inputs.size() >= 200; }, 20000));
    const double seconds = timer.elapsed() / 1000.0;
    bus.setRate(0);
    // Generous: the count says "about 200 per second", not how exact the timer is.
    EXPECT_LT(seconds, 10.0);
    EXPECT_GT(seconds, 0.25);

    QSet<int> dataTypes, filters;
    QSet<qint32> xs;
    for (const Input& in : rec.inputs) {
        ASSERT_EQ(in.id, ids.command);
        if (in.reportId == proto::kJoystickReportId) {
            // Joystick reports decode from their first byte; response reports decode from byte 2,
            // past the data type and the request id.
            xs.insert(TJoystickReport::decode(Bytes(in.data))->X);
            continue;
        }
        ASSERT_EQ(in.reportId, proto::kResponseReportId);
        EXPECT_EQ(quint8(in.data[1]), proto::RqUnasked);
        dataTypes.insert(quint8(in.data[0]));
        // Biquad reports must cycle through all four filters, 0 to 3.
        if (quint8(in.data[0]) == DtBiquadReport) filters.insert(TBiquadReport::decode(Bytes(in.data, 2))->filter);
    }
    EXPECT_EQ(dataTypes, (QSet<int>{DtEncoderReport, DtPWMReport, DtCalculatedData, DtBiquadReport, DtFFBReport}));
    EXPECT_EQ(filters, (QSet<int>{0, 1, 2, 3}));
    EXPECT_GT(xs.size(), 10) << "the wheel moves";
}

TEST_F(WheelBaseOnBusTest, TelemetryCanTravelOnTheDataInterfaceWithItsLeadingByte) {
    // In this mode, telemetry leaves the command interface entirely and arrives on the data
    // interface as a full 64-byte report.
    bus.wheelBase(ids.command)->setTelemetryOnDataInterface(true);
    bus.setRate(100);
    ASSERT_TRUE(WaitUntil([&] { return !rec.of(ids.data, proto::kResponseReportId).isEmpty(); }));
    bus.setRate(0);
    const Input in = rec.of(ids.data, proto::kResponseReportId).first();
    ASSERT_EQ(in.data.size(), 64);
    // Byte 0 leads the telemetry here, so the data type sits at byte 1 and the request id at byte
    // 2.
    EXPECT_EQ(quint8(in.data[2]), proto::RqUnasked) << "data type and request id sit one byte further on";
    EXPECT_TRUE(rec.of(ids.command, proto::kResponseReportId).isEmpty());
}

}  // namespace
}  // namespace dravo::sim
