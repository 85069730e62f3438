// The live plots under a 1 kHz telemetry stream: the Monitor page on the screen (offscreen
// platform, the size it has in the main window), one record a millisecond in real time (the
// encoder report, the calculated data and the effects report in turn, each a row of the plots),
// the event loop running after every record, so that the page's redraw timer draws the plots
// at its own pace (about 30 times a second) and the repaints happen as on a desktop. Before the
// timing the plots are filled with a whole window of rows, so every drawing decimates a full
// window.
//
//   MonitorPlots/Window10s   the default 10 s window (10,000 rows shown)
//   MonitorPlots/Window60s   the longest window (60,000 rows shown)
//   MonitorPlots/Hidden10s   the same stream with the page hidden: the cost of the rows, the
//                            event loop and the pacing alone, without a drawing
//
// Time is the CPU time of the user-interface thread; one iteration is one record, so the
// share of one core that the stream costs is the CPU time per record times 1,000. Each stream
// runs three times and the summary quotes the median. Counters:
//   redraws/s   drawings of the plots per second of real time
//   points      the points the charts hold after the last drawing
//   cpu share   CPU seconds per second of stream (0.05 is 5 % of one core)
#include <QCoreApplication>
#include <QChartView>
#include <QLineSeries>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_hooks.h"
#include "pacer.h"
#include "wheelbase/ui/monitor_page.h"

namespace dravo::bench {
namespace {

// The record of step `seq` of a wheel turned to and fro.
void Feed(TMonitorPage& page, int seq) {
    const double t = seq * 0.001;
    switch (seq % 3) {
        case 0: {
            TEncoderReport e;
            e.CPR = 40000;
            e.CurrentPos = static_cast<int32_t>(20000 * std::sin(t * 1.7));
            page.ShowEncoderReport(e);
            break;
        }
        case 1: {
            TCalculatedData d;
            d.totalForce = static_cast<float>(1500 * std::sin(t * 1.7 + 0.3));
            d.stopForce = std::fabs(d.totalForce) > 1400 ? 200.0f : 0.0f;
            d.userForce = static_cast<float>(-5000 * std::sin(t * 1.7));
            d.totalForceGain = 0.3f;
            page.ShowCalculatedData(d);
            break;
        }
        default: {
            TFFBReport f;
            f.springForce = static_cast<float>(-3000 * std::sin(t * 1.7));
            f.damperForce = static_cast<float>(200 * std::cos(t * 23));
            f.totalForce = f.springForce + f.damperForce;
            page.ShowFFBReport(f);
            break;
        }
    }
}

// The page as the main window shows it, in the dark look the program starts with, on the clock
// `now`.
std::unique_ptr<TMonitorPage> MakePage(double& now) {
    auto page = std::make_unique<TMonitorPage>(nullptr, [&now] { return now; });
    page->SetTheme(0);
    page->resize(1060, 500);
    page->show();
    return page;
}

int Points(const TMonitorPage& page) {
    int points = 0;
    for (int s = 0; s < TelemetryRecorder::kSeriesCount; ++s) points += static_cast<int>(page.Line(s)->count());
    return points;
}

void BM_MonitorPlots(benchmark::State& state, int windowSeconds, bool shown) {
    double now = 0;  // the page's clock: the stream's own time, one millisecond a record
    auto page = MakePage(now);
    page->SetWindowSeconds(windowSeconds);
    QCoreApplication::processEvents();
    int seq = 0;
    for (; seq < windowSeconds * 1000; ++seq) {  // a full window before the timing
        now = seq * 0.001;
        Feed(*page, seq);
    }
    page->Redraw();
    if (!shown) page->hide();
    QCoreApplication::processEvents();

    const int redrawsBefore = page->RedrawCount();
    Pacer pacer(1000000);  // one record per millisecond
    for (auto _ : state) {
        pacer.Wait();
        now = seq * 0.001;
        Feed(*page, seq++);
        QCoreApplication::processEvents();  // the redraw timer and the repaints that are due
    }
    const double seconds = static_cast<double>(pacer.Elapsed()) / 1e9;
    const int redraws = page->RedrawCount() - redrawsBefore;
    const int points = Points(*page);
    if (page->Recorder().Buffer().Size() < static_cast<size_t>(windowSeconds) * 990)
        state.SkipWithError("the plots did not hold a full window");
    page.reset();
    QCoreApplication::processEvents();

    state.SetItemsProcessed(state.iterations());
    state.counters["redraws/s"] = seconds > 0 ? redraws / seconds : 0;
    state.counters["points"] = points;
}

// One drawing alone, without the stream's pacing, after 33 more records (a drawing's worth at
// 1 kHz): Drawing is the decimation and the chart's geometry, DrawingAndRepaint adds the repaint
// it causes; Repaint repaints both charts whole without a new drawing.
enum class Part { Drawing, DrawingAndRepaint, Repaint };

void BM_MonitorPlotsPart(benchmark::State& state, Part part) {
    double now = 0;
    auto page = MakePage(now);
    QCoreApplication::processEvents();
    int seq = 0;
    for (; seq < 10000; ++seq) {
        now = seq * 0.001;
        Feed(*page, seq);
    }
    page->Redraw();
    QCoreApplication::processEvents();
    const QList<QChartView*> views = page->findChildren<QChartView*>();
    for (auto _ : state) {
        for (int i = 0; i < 33; ++i, ++seq) {
            now = seq * 0.001;
            Feed(*page, seq);
        }
        if (part == Part::Repaint) {
            for (QChartView* v : views) v->viewport()->repaint();
            continue;
        }
        page->Redraw();
        if (part == Part::DrawingAndRepaint) QCoreApplication::processEvents();
    }
    state.counters["points"] = Points(*page);
}

struct Stream {
    const char* name;
    int windowSeconds;
    bool shown;
};
constexpr Stream kStreams[] = {
    {"MonitorPlots/Window10s", 10, true},
    {"MonitorPlots/Window60s", 60, true},
    {"MonitorPlots/Hidden10s", 10, false},  // the stream alone: rows, event loop, pacing
};

int RegisterAll() {
    for (const Stream& s : kStreams)
        benchmark::RegisterBenchmark(s.name, BM_MonitorPlots, s.windowSeconds, s.shown)
            ->Iterations(4000)
            ->Repetitions(3)  // a shared machine's noise: the summary quotes the median
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MonitorPlots/Drawing", BM_MonitorPlotsPart, Part::Drawing)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MonitorPlots/DrawingAndRepaint", BM_MonitorPlotsPart, Part::DrawingAndRepaint)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("MonitorPlots/Repaint", BM_MonitorPlotsPart, Part::Repaint)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}

void PrintSummary(const Runs& runs) {
    std::printf("Live plots, 1 kHz telemetry on the Monitor page (row, redraw timer, decimation, chart, repaint):\n");
    for (const Stream& s : kStreams) {
        const auto* run = FindRun(runs, std::string(s.name) + "/iterations:4000/repeats:3");
        if (!run) {
            std::printf("  %-26s not run\n", s.name);
            continue;
        }
        const double us = 1e6 * run->GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run->time_unit);
        const auto counter = [&](const char* key) {
            const auto it = run->counters.find(key);
            return it == run->counters.end() ? 0.0 : static_cast<double>(it->second);
        };
        if (s.shown)
            std::printf("  %-26s %.2f us per record, %.1f redraws/s of %.0f points: %.2f %% of one core (goal: under 5 %%)\n",
                        s.name, us, counter("redraws/s"), counter("points"), us / 10.0);
        else
            std::printf("  %-26s %.2f us per record, page hidden, no drawing: %.2f %% of one core\n", s.name, us,
                        us / 10.0);
    }
}

[[maybe_unused]] const int registered = RegisterAll();
[[maybe_unused]] const int summarised = AddSummary(PrintSummary);

}  // namespace
}  // namespace dravo::bench
