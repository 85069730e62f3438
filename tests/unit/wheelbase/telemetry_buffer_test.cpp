// The live plots' data: the ring that keeps the last seconds, the points drawn of it, and the
// recorder that turns telemetry records into rows and rows into CSV.
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "wheelbase/telemetry_buffer.h"
#include "wheelbase/telemetry_recorder.h"

namespace dravo::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<double> Times(const TelemetryBuffer& b) {
    std::vector<double> t;
    for (size_t i = 0; i < b.Size(); ++i) t.push_back(b.Time(i));
    return t;
}

void Append(TelemetryBuffer& b, double time, float value) {
    const float v[] = {value};
    b.Append(time, v);
}

struct WindowCase {
    const char* name;
    double window;
    std::vector<double> appended;
    std::vector<double> kept;
};

TEST(TelemetryBuffer, KeepsOnlyTheWindowBehindTheNewestRow) {
    const WindowCase cases[] = {
        {"all inside", 10, {0, 1, 5, 9.5}, {0, 1, 5, 9.5}},
        {"exactly the window back is kept", 10, {0, 4, 10}, {0, 4, 10}},
        {"older ones go", 10, {0, 1, 2, 11.5, 12}, {2, 11.5, 12}},
        {"a gap empties all but the newest", 5, {0, 1, 2, 100}, {100}},
    };
    for (const WindowCase& c : cases) {
        TelemetryBuffer b(1, c.window);
        for (double t : c.appended) Append(b, t, static_cast<float>(t));
        EXPECT_EQ(Times(b), c.kept) << c.name;
        for (size_t i = 0; i < b.Size(); ++i) EXPECT_EQ(b.Value(i, 0), static_cast<float>(b.Time(i))) << c.name;
    }
}

TEST(TelemetryBuffer, AShorterWindowDropsAtOnceAndALongerOneKeepsMore) {
    TelemetryBuffer b(1, 60);
    for (int i = 0; i <= 60; ++i) Append(b, i, static_cast<float>(i));
    ASSERT_EQ(b.Size(), 61u);
    const uint64_t before = b.Revision();
    b.SetWindow(5);
    EXPECT_EQ(Times(b), (std::vector<double>{55, 56, 57, 58, 59, 60}));
    EXPECT_NE(b.Revision(), before);
    b.SetWindow(30);
    Append(b, 61, 61);
    EXPECT_EQ(b.Size(), 7u);  // what was dropped does not come back
}

// A 1 kHz stream through a ring that wraps many times keeps its rows in order, with their values.
TEST(TelemetryBuffer, WrapsAroundInOrderAndGrowsAsNeeded) {
    TelemetryBuffer b(3, 1.0);
    for (int i = 0; i < 5000; ++i) {  // 1,024 rows a second: the times are exact
        const float v[] = {static_cast<float>(i), static_cast<float>(-i), static_cast<float>(2 * i)};
        b.Append(i / 1024.0, v);
    }
    ASSERT_EQ(b.Size(), 1025u);  // rows 3975 .. 4999
    for (size_t i = 0; i < b.Size(); ++i) {
        const int n = 3975 + static_cast<int>(i);
        ASSERT_EQ(b.Time(i), n / 1024.0);
        ASSERT_EQ(b.Value(i, 0), static_cast<float>(n));
        ASSERT_EQ(b.Value(i, 1), static_cast<float>(-n));
        ASSERT_EQ(b.Value(i, 2), static_cast<float>(2 * n));
    }
    EXPECT_EQ(b.LowerBound(4.5), 4608u - 3975u);
    EXPECT_EQ(b.LowerBound(0), 0u);
    EXPECT_EQ(b.LowerBound(9), b.Size());
}

TEST(TelemetryBuffer, AFullRingDropsItsOldestRowAndMissingValuesAreNotKnown) {
    TelemetryBuffer b(2, 100, 4);
    for (int i = 0; i < 6; ++i) Append(b, i, static_cast<float>(i));  // one value of two given
    EXPECT_EQ(Times(b), (std::vector<double>{2, 3, 4, 5}));
    EXPECT_EQ(b.Value(0, 0), 2.0f);
    EXPECT_TRUE(std::isnan(b.Value(0, 1)));
}

TEST(DecimateSeries, FewRowsAreDrawnAsTheyAreWithoutUnknownValues) {
    TelemetryBuffer b(1, 10);
    for (float v : {1.0f, kNaN, 3.0f, 4.0f}) Append(b, b.Size(), v);
    std::vector<PlotPoint> points;
    DecimateSeries(b, 0, 1, 3, 100, points);  // rows 1..3 in range
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].time, 2);
    EXPECT_EQ(points[0].value, 3);
    EXPECT_EQ(points[1].time, 3);
}

// 10,000 rows on 100 columns: at most two points a column, and a one-row spike still shows.
TEST(DecimateSeries, ManyRowsKeepEachColumnsLowestAndHighest) {
    TelemetryBuffer b(1, 10);
    for (int i = 0; i < 10000; ++i) Append(b, i / 1000.0, i == 4321 ? 500.0f : (i == 7000 ? -80.0f : 1.0f));
    std::vector<PlotPoint> points;
    DecimateSeries(b, 0, 0, 10, 100, points);
    EXPECT_LE(points.size(), 200u);
    EXPECT_GE(points.size(), 100u);
    double top = -1e9, bottom = 1e9;
    for (size_t i = 0; i < points.size(); ++i) {
        top = std::max(top, points[i].value);
        bottom = std::min(bottom, points[i].value);
        if (i > 0) EXPECT_LT(points[i - 1].time, points[i].time);
    }
    EXPECT_EQ(top, 500);
    EXPECT_EQ(bottom, -80);
}

// A known stream: 2 s apart each record kind once, then a second encoder report.
TEST(TelemetryRecorder, CsvHasTheColumnsAndValuesOfTheRows) {
    double now = 1.0;
    TelemetryRecorder rec([&] { return now; });
    TEncoderReport e;
    e.CurrentPos = 1000;
    e.CPR = 4000;
    rec.AddEncoderReport(e);  // 90 degrees
    now = 1.0125;
    TCalculatedData d;
    d.totalForce = 1558.68f;
    d.stopForce = 0;
    d.userForce = -5195.5f;
    rec.AddCalculatedData(d);
    now = 2.5;
    TFFBReport f;
    f.totalForce = 0.1f;
    rec.AddFFBReport(f);
    now = 3.0004;
    e.CurrentPos = -1;
    rec.AddEncoderReport(e);
    const QByteArray expected =
        "Time (s),Wheel Angle (deg),Total Force,Stop Force,User Force,Effects Force\n"
        "1.000,90,,,,\n"
        "1.012,90,1558.68,0,-5195.5,\n"
        "2.500,90,1558.68,0,-5195.5,0.1\n"
        "3.000,-0.09,1558.68,0,-5195.5,0.1\n";
    EXPECT_EQ(rec.Csv().toStdString(), expected.toStdString());

    // The decimal separator is '.' whatever the locale.
    QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray german = rec.Csv();
    QLocale::setDefault(saved);
    EXPECT_EQ(german, expected);
}

TEST(TelemetryRecorder, AnEncoderWithoutCountsPerTurnHasNoAngle) {
    TelemetryRecorder rec([] { return 0.0; });
    TEncoderReport e;
    e.CurrentPos = 77;
    e.CPR = 0;
    rec.AddEncoderReport(e);
    ASSERT_EQ(rec.Buffer().Size(), 1u);
    EXPECT_TRUE(std::isnan(rec.Buffer().Value(0, TelemetryRecorder::Angle)));
    EXPECT_TRUE(rec.Csv().endsWith("\n0.000,,,,,\n"));
}

TEST(TelemetryRecorder, PausedItKeepsWhatItHadAndDropsNothing) {
    double now = 0;
    TelemetryRecorder rec([&] { return now; }, 5);
    TCalculatedData d;
    for (int i = 0; i < 5; ++i) {
        now = i;
        d.totalForce = static_cast<float>(i);
        rec.AddCalculatedData(d);
    }
    const QByteArray shown = rec.Csv();
    rec.SetPaused(true);
    for (int i = 5; i < 50; ++i) {
        now = i;
        rec.AddCalculatedData(d);
        rec.AddEncoderReport(TEncoderReport{});
        rec.AddFFBReport(TFFBReport{});
    }
    EXPECT_EQ(rec.Csv(), shown);
    rec.SetPaused(false);
    now = 50;
    rec.AddCalculatedData(d);
    EXPECT_EQ(rec.Buffer().Size(), 1u);  // the rows from before the pause are past the window
}

}  // namespace
}  // namespace dravo::test
