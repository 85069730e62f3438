// The filter limit the wheel base link keeps: half the force-feedback loop frequency of this wheel
// base, the strictest a wheel base can have until it is known, and the guard on every write of the
// wheel base record.
#include <QSignalSpy>

#include "unit/device/link_test_support.h"

namespace dravo::test {
namespace {

using namespace protocol;

QByteArray MotorPayload(int ffbFreq) {
    TMotorConfig motor;
    motor.ffbFreq = static_cast<uint16_t>(ffbFreq);
    const auto b = motor.encode();
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
}

class FilterLimitTest : public LinkFixture {
protected:
    // The wheel base record as the last write of it reached the device.
    TWheelBaseConfig LastWheelBaseWrite() {
        QByteArray last;
        for (const QByteArray& w : fake->writesTo(QStringLiteral("wheel-cmd")))
            if (uint8_t(w[3]) == CmdWrite && uint8_t(w[4]) == DtWheelBaseConfig) last = w;
        EXPECT_FALSE(last.isEmpty());
        const auto bytes = std::span(reinterpret_cast<const uint8_t*>(last.constData()), size_t(last.size()));
        return TWheelBaseConfig::decode(bytes.subspan(std::min<size_t>(8, bytes.size()))).value_or(TWheelBaseConfig{});
    }
    void AnswerMotor(int ffbFreq) {
        fake->respond(QStringLiteral("wheel-cmd"), DtMotorConfig, RqMotor, MotorPayload(ffbFreq));
        Settle();
    }
    static TWheelBaseConfig WithFilters(int hz) {
        TWheelBaseConfig c;
        c.overAllFilter = c.damperFilter = c.inertiaFilter = c.frictionFilter = static_cast<uint16_t>(hz);
        return c;
    }
};

// Before the wheel base said how fast its loop runs, no filter above what the slowest wheel base
// can take is written, whichever command builds the record.
TEST_F(FilterLimitTest, UntilTheFrequencyIsKnownTheStrictestLimitHolds) {
    EXPECT_EQ(WheelBaseLink::StrictestFilterLimit(), 500);
    EXPECT_EQ(wheel->FilterLimit(), 500);
    ConnectWheel(/*firstConnection=*/true);
    EXPECT_EQ(wheel->FilterLimit(), 500);
    wheel->SendWheelBaseConfig(WithFilters(2000));
    Settle();
    const TWheelBaseConfig sent = LastWheelBaseWrite();
    EXPECT_EQ(sent.overAllFilter, 500);
    EXPECT_EQ(sent.damperFilter, 500);
    EXPECT_EQ(sent.inertiaFilter, 500);
    EXPECT_EQ(sent.frictionFilter, 500);
    EXPECT_TRUE(lines.contains(QStringLiteral("L2 Filter cut-off above 500 Hz, half the force-feedback frequency, "
                                              "sent as 500 Hz: Overall 2000 Hz, Damper 2000 Hz, Inertia 2000 Hz, "
                                              "Friction 2000 Hz")))
        << lines.join(QLatin1Char('\n')).toStdString();
}

// The limit follows what the wheel base reported, what it took from a Hardware Apply at once, and
// goes back to the strictest when it is gone; a value within the limit goes out untouched.
TEST_F(FilterLimitTest, TheLimitFollowsTheFrequencyReportedOrTakenAndIsForgottenWithTheDevice) {
    QSignalSpy moved(wheel, &WheelBaseLink::FilterLimitChanged);
    ConnectWheel(/*firstConnection=*/true);
    AnswerMotor(2500);
    EXPECT_EQ(wheel->FilterLimit(), 1250);
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.last()[0].toInt(), 1250);

    wheel->SendWheelBaseConfig(WithFilters(1200));
    Settle();
    EXPECT_EQ(LastWheelBaseWrite().damperFilter, 1200);
    wheel->SendWheelBaseConfig(WithFilters(2000));
    Settle();
    EXPECT_EQ(LastWheelBaseWrite().damperFilter, 1250);

    // A Hardware Apply of 1 kHz: the limit is 500 Hz from the moment the device took it.
    TMotorConfig motor;
    motor.ffbFreq = 1000;
    fake->holdWrites = true;
    wheel->SendMotorConfig(motor);
    simtest::Spin(10);
    EXPECT_EQ(wheel->FilterLimit(), 1250) << "not before the device took it";
    fake->releaseWrites();
    Settle();
    EXPECT_EQ(wheel->FilterLimit(), 500);
    EXPECT_EQ(moved.last()[0].toInt(), 500);
    wheel->SendWheelBaseConfig(WithFilters(1200));
    Settle();
    EXPECT_EQ(LastWheelBaseWrite().damperFilter, 500);

    // A motor write the device refused moves nothing.
    fake->refuseWrites = true;
    motor.ffbFreq = 4000;
    wheel->SendMotorConfig(motor);
    Settle();
    fake->refuseWrites = false;
    EXPECT_EQ(wheel->FilterLimit(), 500);

    fake->unplug(QStringLiteral("wheel-cmd"));
    Settle();
    AnswerMotor(4000);  // a late answer of the device that went counts for nothing
    EXPECT_EQ(wheel->FilterLimit(), 500);
    EXPECT_EQ(wheel->ReportedFfbFrequency(), 0);
}

// The motor settings are taken even while no wheel base page shows (the shifter's page): the
// limit must not wait for the user to come back to a wheel base page.
TEST_F(FilterLimitTest, TheMotorAnswerIsTakenWhileNoWheelBasePageShows) {
    wheel->SetReportsWanted(false);
    ConnectWheel(/*firstConnection=*/true);
    ASSERT_TRUE(wheel->RequestQ().IsPending(RqMotor));
    AnswerMotor(3000);
    EXPECT_EQ(wheel->FilterLimit(), 1500);
    EXPECT_EQ(AcksOf(RqMotor), 1);

    // Other answers still wait for a wheel base page.
    QSignalSpy records(wheel, &WheelBaseLink::WheelBaseConfigReceived);
    wheel->RequestProfileRecords(6);
    Settle();
    fake->respond(QStringLiteral("wheel-cmd"), DtWheelBaseConfig, RqWheelBase, QByteArray(64, '\0'));
    Settle();
    EXPECT_EQ(records.count(), 0);
    EXPECT_EQ(AcksOf(RqWheelBase), 0);
}

}  // namespace
}  // namespace dravo::test
