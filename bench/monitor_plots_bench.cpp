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
//
// Time is the CPU time of the user-interface thread; one iteration is one record, so the
// share of one core that the stream costs is the CPU time per record times 1,000. Counters:
//   redraws/s   drawings of the plots per second of real time
//   cpu share   CPU seconds per second of stream (0.05 is 5 % of one core)
#include <QCoreApplication>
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

void BM_MonitorPlots(benchmark::State& state, int windowSeconds) {
    double now = 0;  // the page's clock: the stream's own time, one millisecond a record
    auto page = std::make_unique<TMonitorPage>(nullptr, [&now] { return now; });
    page->SetWindowSeconds(windowSeconds);
    page->resize(1060, 500);
    page->show();
    QCoreApplication::processEvents();
    int seq = 0;
    for (; seq < windowSeconds * 1000; ++seq) {  // a full window before the timing
        now = seq * 0.001;
        Feed(*page, seq);
    }
    page->Redraw();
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
    if (page->Recorder().Buffer().Size() < static_cast<size_t>(windowSeconds) * 990)
        state.SkipWithError("the plots did not hold a full window");
    page.reset();
    QCoreApplication::processEvents();

    state.SetItemsProcessed(state.iterations());
    state.counters["redraws/s"] = seconds > 0 ? redraws / seconds : 0;
}

std::string Name(int windowSeconds) { return "MonitorPlots/Window" + std::to_string(windowSeconds) + "s"; }

int RegisterAll() {
    for (int w : {10, 60})
        benchmark::RegisterBenchmark(Name(w).c_str(), BM_MonitorPlots, w)->Iterations(4000)->Unit(benchmark::kMicrosecond);
    return 0;
}

void PrintSummary(const Runs& runs) {
    std::printf("Live plots, 1 kHz telemetry on the Monitor page (row, redraw timer, decimation, chart, repaint):\n");
    for (int w : {10, 60}) {
        const std::string name = Name(w) + "/iterations:4000";
        const auto* run = FindRun(runs, name);
        if (!run) {
            std::printf("  %-28s not run\n", Name(w).c_str());
            continue;
        }
        const double us = 1e6 * run->GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run->time_unit);
        const auto it = run->counters.find("redraws/s");
        const double redraws = it == run->counters.end() ? 0.0 : static_cast<double>(it->second);
        std::printf("  %-28s %.2f us per record, %.1f redraws/s: %.2f %% of one core (goal: under 5 %%)\n",
                    Name(w).c_str(), us, redraws, us / 10.0);
    }
}

[[maybe_unused]] const int registered = RegisterAll();
[[maybe_unused]] const int summarised = AddSummary(PrintSummary);

}  // namespace
}  // namespace dravo::bench
