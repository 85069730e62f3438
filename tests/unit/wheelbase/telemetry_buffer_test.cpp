// The live plots' data: the ring that keeps the last seconds, the points drawn of it, and the
// recorder that turns telemetry records into rows and rows into CSV.
#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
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
        if (i > 0) {
            EXPECT_LT(points[i - 1].time, points[i].time);
        }
    }
    EXPECT_EQ(top, 500);
    EXPECT_EQ(bottom, -80);
}

// A column once complete is kept from drawing to drawing; what the kept columns give must be
// what a fresh decimation of the same rows gives, while the plot scrolls, after a window or
// width change and after the rows are cleared. Times are multiples of 1/1024 s and the widths
// powers of two, so both sides compute the same columns to the last bit.
TEST(SeriesDecimator, KeptColumnsDrawWhatAFreshDecimationDraws) {
    TelemetryBuffer b(2, 8);
    SeriesDecimator kept(1);
    std::vector<PlotPoint> fromKept, fresh;
    uint32_t noise = 12345;
    double t = 0;
    struct Step {
        double window;
        int columns;
        int rows;  // rows added before each of the drawings
        int drawings;
    };
    const Step steps[] = {{8, 64, 37, 60}, {8, 64, 1, 20}, {4, 64, 50, 10}, {4, 32, 50, 10}, {8, 128, 300, 10}};
    size_t keptColumnsSeen = 0;
    for (const Step& step : steps) {
        b.SetWindow(step.window);
        for (int d = 0; d < step.drawings; ++d) {
            for (int r = 0; r < step.rows; ++r) {
                noise = noise * 1664525u + 1013904223u;
                const float values[] = {0, (r % 7 == 3) ? kNaN : static_cast<float>(noise >> 20) - 2048.0f};
                b.Append(t, values);
                t += 1.0 / 1024;
            }
            const double to = b.Time(b.Size() - 1);
            const double from = to - step.window;
            kept.Decimate(b, from, to, step.columns, fromKept);
            DecimateSeries(b, 1, from, to, step.columns, fresh);
            // The first column may have lost rows older than `from` since it was kept.
            const double width = step.window / step.columns;
            const double firstEnd = (std::floor(from / width) + 1) * width;
            const auto after = [&](const std::vector<PlotPoint>& points) {
                std::vector<std::pair<double, double>> out;
                for (const PlotPoint& p : points)
                    if (p.time >= firstEnd) out.emplace_back(p.time, p.value);
                return out;
            };
            ASSERT_EQ(after(fromKept), after(fresh)) << "window " << step.window << ", drawing " << d;
            for (size_t i = 1; i < fromKept.size(); ++i) ASSERT_LT(fromKept[i - 1].time, fromKept[i].time);
            keptColumnsSeen = std::max(keptColumnsSeen, kept.KeptColumns());
        }
    }
    EXPECT_GT(keptColumnsSeen, 30u);  // the columns were kept, not folded anew each time

    // Cleared rows: nothing of before is drawn.
    b.Clear();
    for (int r = 0; r < 400; ++r, t += 1.0 / 1024) {
        const float values[] = {0, 5.0f};
        b.Append(t, values);
    }
    kept.Decimate(b, t - 8, t, 128, fromKept);  // the width of the drawings before
    ASSERT_FALSE(fromKept.empty());
    for (const PlotPoint& p : fromKept) EXPECT_EQ(p.value, 5.0);
}

// A full ring drops rows that are still inside the window: the kept columns must drop what
// they hold of them, or the plot shows more than the rows (and the export) have.
TEST(SeriesDecimator, AFullRingsDroppedRowsLeaveThePlotToo) {
    TelemetryBuffer b(1, 10, 200);  // 200 rows: 2 s of the 10 s window at 100 rows a second
    SeriesDecimator kept(0);
    std::vector<PlotPoint> points;
    for (int i = 0; i < 1000; ++i) {
        Append(b, i * 0.01, static_cast<float>(i % 17));
        if (i % 10 == 9) kept.Decimate(b, b.Time(b.Size() - 1) - 10, b.Time(b.Size() - 1), 50, points);
    }
    ASSERT_FALSE(points.empty());
    EXPECT_GE(points.front().time, b.Time(0));
}

// A device's float may be infinite: such a value is not drawn, as it is not exported, and the
// value axis is not stretched to it.
TEST(DecimateSeries, ValuesThatAreNotFiniteAreLeftOut) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (int rows : {4, 4000}) {  // drawn as they are, and folded into columns
        TelemetryBuffer b(1, 1000);
        for (int i = 0; i < rows; ++i) Append(b, i, i % 4 == 1 ? kInf : (i % 4 == 2 ? -kInf : 1.0f));
        std::vector<PlotPoint> points;
        DecimateSeries(b, 0, 0, rows, 100, points);
        ASSERT_FALSE(points.empty());
        for (const PlotPoint& p : points) EXPECT_EQ(p.value, 1.0) << rows << " rows";
        SeriesDecimator kept(0);
        kept.Decimate(b, 0, rows, 100, points);
        for (const PlotPoint& p : points) EXPECT_EQ(p.value, 1.0) << rows << " rows, kept columns";
    }
}

// The points between breaks, as (time, value) runs.
std::vector<std::vector<std::pair<double, double>>> Runs(const std::vector<PlotPoint>& points) {
    std::vector<std::vector<std::pair<double, double>>> runs(1);
    for (const PlotPoint& p : points) {
        if (p.IsBreak())
            runs.emplace_back();
        else
            runs.back().emplace_back(p.time, p.value);
    }
    return runs;
}

// Rows rising from 0 to 1 for 2 s, nothing for 5 s (a pause), then rows rising from 2 to 3 for
// 2 s: the points of each side are drawn, the last before the gap and the first after it among
// them, but no line joins them. The rows are few (drawn as they are) or many (folded into
// columns), the gap between columns or inside one.
TEST(DecimateSeries, AGapPartsTheLineIntoOneRunPerSide) {
    struct GapCase {
        const char* name;
        int rowsPerSecond;
        double gapStart;  // the last row before the gap; the first after is 5 s later
        int columns;
    };
    const GapCase cases[] = {
        {"few rows", 2, 2.0, 100},
        {"many rows, gap between columns", 1000, 2.0, 90},
        {"many rows, gap inside a column", 1000, 2.0, 1},
    };
    for (const GapCase& c : cases) {
        TelemetryBuffer b(1, 60);
        const int n = static_cast<int>(2 * c.rowsPerSecond);
        for (int i = 0; i <= n; ++i) Append(b, i * 2.0 / n, static_cast<float>(i) / n);
        for (int i = 0; i <= n; ++i) {
            const float v[] = {2.0f + static_cast<float>(i) / n};
            b.Append(c.gapStart + 5 + i * 2.0 / n, v, i == 0);
        }
        const double to = b.Time(b.Size() - 1);
        std::vector<PlotPoint> points;
        DecimateSeries(b, 0, to - 9, to, c.columns, points);
        const auto runs = Runs(points);
        ASSERT_EQ(runs.size(), 2u) << c.name;
        for (const auto& p : runs[0]) EXPECT_TRUE(p.first <= c.gapStart && p.second <= 1.0) << c.name;
        for (const auto& p : runs[1]) EXPECT_TRUE(p.first >= c.gapStart + 5 && p.second >= 2.0) << c.name;
        EXPECT_EQ(runs[0].back().first, c.gapStart) << c.name;
        EXPECT_EQ(runs[1].front().first, c.gapStart + 5) << c.name;
        // A decimator that kept its columns from drawing to drawing gives the same.
        SeriesDecimator kept(0);
        std::vector<PlotPoint> again;
        kept.Decimate(b, to - 9.5, to - 0.5, c.columns, again);
        kept.Decimate(b, to - 9, to, c.columns, again);
        EXPECT_EQ(Runs(again), runs) << c.name;
    }
}

// Only the rows on the plot count: a gap before them, or unknown values round it, add no
// break at either end, and two gaps in a row are one break.
TEST(DecimateSeries, AGapBreaksNeitherEndNorTwice) {
    TelemetryBuffer b(1, 100);
    const float one[] = {1}, unknown[] = {kNaN};
    b.Append(0, one);
    b.Append(10, one, true);  // before the plot's start
    b.Append(11, one);
    b.Append(20, unknown, true);
    b.Append(30, one, true);
    b.Append(40, unknown, true);
    std::vector<PlotPoint> points;
    DecimateSeries(b, 0, 5, 40, 100, points);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].time, 10);
    EXPECT_EQ(points[1].time, 11);
    EXPECT_TRUE(points[2].IsBreak());
    EXPECT_EQ(points[3].time, 30);
}

// Vertical distance in pixels from a dropped point to the line through the kept ones.
double Off(const std::vector<PlotPoint>& kept, const PlotPoint& p, double yScale) {
    const auto it = std::lower_bound(kept.begin(), kept.end(), p.time,
                                     [](const PlotPoint& k, double time) { return k.time < time; });
    if (it == kept.begin() || it == kept.end()) return it != kept.end() && it->time == p.time ? 0 : 1e9;
    const PlotPoint& a = *(it - 1);
    const PlotPoint& c = *it;
    const double f = (p.time - a.time) / (c.time - a.time);
    return std::abs((a.value + f * (c.value - a.value)) - p.value) * yScale;
}

struct SimplifyCase {
    const char* name;
    std::vector<double> values;  // at times 0, 1, 2, ...
    std::vector<double> keptTimes;
};

// One pixel a time step and a value unit, tolerance 0.25 pixels.
TEST(SimplifyLine, KeepsTheEndsTurnsAndStepsAndDropsWhatLiesOnTheLine) {
    const SimplifyCase cases[] = {
        {"a straight slope", {0, 1, 2, 3, 4, 5}, {0, 5}},
        {"flat, a step, flat", {2, 2, 2, 6, 6, 6}, {0, 2, 3, 5}},
        {"a one-sample spike", {0, 0, 0, 9, 0, 0, 0}, {0, 2, 3, 4, 6}},
        {"wobbles under the tolerance", {0, 0.1, 0, -0.1, 0, 0.1, 0}, {0, 6}},
        {"a turn", {0, 1, 2, 3, 2, 1, 0}, {0, 3, 6}},
        {"two points stay", {4, 7}, {0, 1}},
    };
    for (const SimplifyCase& c : cases) {
        std::vector<PlotPoint> points;
        for (size_t i = 0; i < c.values.size(); ++i) points.push_back({static_cast<double>(i), c.values[i]});
        const int n = static_cast<int>(c.values.size());
        SimplifyLine(points, 0, n, n, 0, 100, 100);
        std::vector<double> times;
        for (const PlotPoint& p : points) times.push_back(p.time);
        EXPECT_EQ(times, c.keptTimes) << c.name;
    }
}

// A break is kept where it is, and each side is simplified on its own: a slope that goes on
// straight across the break still keeps the points on either side of it.
TEST(SimplifyLine, KeepsBreaksAndSimplifiesEachSideApart) {
    std::vector<PlotPoint> points;
    for (int i = 0; i < 4; ++i) points.push_back({static_cast<double>(i), static_cast<double>(i)});
    points.push_back(PlotPoint::Break());
    for (int i = 7; i < 10; ++i) points.push_back({static_cast<double>(i), static_cast<double>(i)});
    SimplifyLine(points, 0, 10, 10, 0, 100, 100);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points[0].time, 0);
    EXPECT_EQ(points[1].time, 3);
    EXPECT_TRUE(points[2].IsBreak());
    EXPECT_EQ(points[3].time, 7);
    EXPECT_EQ(points[4].time, 9);
}

// A rough random line: whatever is dropped lies within the tolerance of the line drawn, the
// ends stay, and the order is kept.
TEST(SimplifyLine, EveryDroppedPointLiesWithinTheToleranceOfTheLineDrawn) {
    uint32_t noise = 99;
    std::vector<PlotPoint> points;
    double v = 0;
    for (int i = 0; i < 20000; ++i) {
        noise = noise * 1664525u + 1013904223u;
        v += (static_cast<double>(noise >> 8) / (1 << 24) - 0.5) * (i % 500 < 250 ? 0.05 : 3.0);
        points.push_back({i * 0.0005 + (noise % 3) * 1e-5, v});
    }
    const std::vector<PlotPoint> all = points;
    const double low = -200, high = 200;
    const int columns = 900, rows = 300;
    SimplifyLine(points, 0, 10, columns, low, high, rows);
    EXPECT_LT(points.size(), all.size() / 2);  // the smooth half of the line goes
    EXPECT_EQ(points.front().time, all.front().time);
    EXPECT_EQ(points.back().time, all.back().time);
    for (size_t i = 1; i < points.size(); ++i) ASSERT_LT(points[i - 1].time, points[i].time);
    const double yScale = rows / (high - low);
    double worst = 0;
    for (const PlotPoint& p : all) worst = std::max(worst, Off(points, p, yScale));
    EXPECT_LE(worst, 0.25 + 1e-9);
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

// Pausing, or the records stopping (MarkGap), puts an empty row in the CSV between the rows
// before and after: a spreadsheet's chart draws no line across it. Nothing marks the start, and
// a gap that comes to nothing (no row after it, or only a Clear) leaves no row.
TEST(TelemetryRecorder, TheCsvHasAnEmptyRowWhereNothingWasRecorded) {
    double now = 0;
    TelemetryRecorder rec([&] { return now; }, 60);
    TCalculatedData d;
    const auto add = [&](double t) {
        now = t;
        d.totalForce = static_cast<float>(t);
        rec.AddCalculatedData(d);
    };
    rec.MarkGap();  // before any row
    add(1);
    rec.SetPaused(true);
    add(2);  // not recorded
    rec.SetPaused(false);
    add(9);
    rec.MarkGap();
    add(20);
    add(21);
    rec.MarkGap();  // nothing after it yet
    const QByteArray expected =
        "Time (s),Wheel Angle (deg),Total Force,Stop Force,User Force,Effects Force\n"
        "1.000,,1,0,0,\n"
        ",,,,,\n"
        "9.000,,9,0,0,\n"
        ",,,,,\n"
        "20.000,,20,0,0,\n"
        "21.000,,21,0,0,\n";
    EXPECT_EQ(rec.Csv().toStdString(), expected.toStdString());
    EXPECT_TRUE(rec.Buffer().AfterGap(1));
    EXPECT_FALSE(rec.Buffer().AfterGap(3));

    rec.Clear();
    add(30);
    EXPECT_EQ(rec.Csv().toStdString(),
              "Time (s),Wheel Angle (deg),Total Force,Stop Force,User Force,Effects Force\n30.000,,30,0,0,\n");
}

}  // namespace
}  // namespace dravo::test
