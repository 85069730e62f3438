// The shifter's position stream with the Shifter page and its grid showing:
//
//   ShifterStream/Grid   the simulated shifter's reports (its button word and position response
//                        for each of 1,000 ticks a second, the lever wandering through the gates)
//                        handed to the program on their due time, 2,000 reports a second in real
//                        time, with "Shifter Configuration" chosen so the cursor shows; the event
//                        loop runs after every report, so the label updates, the gear
//                        indicators, the 100 ms grid tick and the repaints they cause are part of
//                        the cost. The firmware's own work is done before the run.
//   ShifterStream/GridWithSimulator
//                        the simulated shifter at its fastest rate (1,000 ticks a second, each a
//                        button report and a position response) with the lever wandering
//                        through the gates, "Shifter Configuration" chosen so the cursor shows;
//                        the event loop runs between reports, so the label updates, the gear
//                        indicators, the 100 ms grid tick and the repaints they cause are part
//                        of the cost
//
// Time is the CPU time of the user-interface thread; with the simulator that thread also runs
// the simulated firmware and its timer, so that figure is an upper bound. Counters:
//   items/s       reports handled per second of that CPU time
// The summary adds the share of one core the stream takes at its real rate (2,000 reports/s).
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDeadlineTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <vector>

#include "app/main_form.h"
#include "shifter/shifter_controller.h"
#include "device/hid_backend.h"
#include "device/protocol.h"
#include "shifter_model.h"
#include "bench_hooks.h"
#include "pacer.h"
#include "report_bytes.h"
#include "device/shifter_link.h"
#include "shifter/ui/shifter_grid.h"
#include "shifter/ui/shifter_page.h"
#include "simulated_bus.h"

namespace dravo::bench {
namespace {

constexpr double kStreamRate = 2000.0;  // reports per second at 1,000 ticks

void Pump(int ms) {
    QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!deadline.hasExpired());
}

// One shifter whose input reports are emitted straight from the calling thread.
class FeedBackend final : public HidBackend {
public:
    FeedBackend() {
        device_.id = QStringLiteral("/dev/hidraw-bench-shifter");
        device_.vendorId = protocol::kVendorId;
        device_.productId = 0x7000;
        device_.productName = QStringLiteral("Dravo H-Shifter");
        device_.readWrite = true;
        device_.outputReportLength = 64;
        device_.inputReportLength = 64;
    }
    void start() override {}
    void enumerate() override {}
    bool open(const QString& id) override { return id == device_.id; }
    void close(const QString&) override {}
    void write(const QString& id, const QByteArray&, quint64 ticket) override {
        QMetaObject::invokeMethod(this, [this, id, ticket] { emit writeFinished(id, ticket, true); }, Qt::QueuedConnection);
    }
    void Announce() { emit deviceArrived(device_); }
    void Feed(quint8 reportId, const QByteArray& data) { emit inputReport(device_.id, reportId, data); }

private:
    HidDeviceInfo device_;
};

struct Report {
    quint8 reportId = 0;
    QByteArray data;
};


// Two seconds of the simulated shifter's traffic: the lever visits every gate, and each tick
// sends the button word and the position response, as the firmware does while streaming.
std::vector<Report> RecordedStream() {
    sim::ShifterModel model(0x7000);
    std::vector<Report> out;
    const int columns[] = {500, 1500, 2500, 3500};
    constexpr int kTicks = 2000;
    for (int i = 0; i < kTicks; ++i) {
        const double leg = i / 62.5;  // 16 legs over the recording
        const int column = columns[static_cast<int>(leg / 4) % 4];
        const double phase = leg - std::floor(leg);
        const int stop = static_cast<int>(leg) % 4;  // neutral, up, neutral, down
        const int from[] = {2048, 600, 2048, 3500};
        const int y = static_cast<int>(from[stop] + (from[(stop + 1) % 4] - from[stop]) * phase);
        model.holdLever({column, y});
        TShifter s;
        s.buttons = model.buttons();
        out.push_back({protocol::kShifterButtonReportId, Padded(s.encode())});
        out.push_back({protocol::kResponseReportId,
                       Padded(model.positionReport().encode(), {kShifterPositionDataType, protocol::RqShifter})});
    }
    return out;
}

// The main window on `backend`, in a temporary folder, shown.
std::unique_ptr<TMainForm> ShowForm(const QTemporaryDir& dir, std::unique_ptr<HidBackend> backend) {
    MainFormOptions options;
    options.settingsFile = dir.filePath(QStringLiteral("DravoWheelConfig.ini"));
    options.logsDir = dir.filePath(QStringLiteral("logs"));
    options.showLogWindow = false;
    options.updates.checkAtStart = false;  // never the update server
    auto form = std::make_unique<TMainForm>(std::move(backend), options);
    form->show();
    Pump(100);
    return form;
}

void BM_ShifterStreamDirect(benchmark::State& state) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto owned = std::make_unique<FeedBackend>();
    FeedBackend& backend = *owned;
    auto form = ShowForm(dir, std::move(owned));
    backend.Announce();
    Pump(50);
    TShifterPage* page = form->ShifterPage();
    form->PageControl()->setCurrentWidget(page);
    page->ShifterSelector->setCurrentIndex(1);
    form->ShifterControl().Choose(1);
    page->SetReportEntry(1);
    Pump(400);
    const std::vector<Report> ring = RecordedStream();
    for (int i = 0; i < 200; ++i) backend.Feed(ring[static_cast<size_t>(i)].reportId, ring[static_cast<size_t>(i)].data);
    Pump(200);
    if (!form->Shifters().CurrentShifter() || !page->Grid()->OnlineCursor()->isVisible()) {
        state.SkipWithError("the shifter was not chosen or the grid does not show its cursor");
        return;
    }
    Pacer pacer(500000);  // 2,000 reports a second
    size_t next = 0;
    for (auto _ : state) {
        pacer.Wait();
        backend.Feed(ring[next].reportId, ring[next].data);
        QCoreApplication::processEvents();  // the timers and repaints that are due
        if (++next == ring.size()) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
    form.reset();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ShifterStreamDirect)
    ->Name("ShifterStream/Grid")
    ->Iterations(8000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_ShifterStream(benchmark::State& state) {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    auto owned = std::make_unique<sim::SimulatedBus>();
    sim::SimulatedBus& bus = *owned;
    bus.addShifter(0x7000);
    auto form = ShowForm(dir, std::move(owned));
    TShifterPage* page = form->ShifterPage();
    form->PageControl()->setCurrentWidget(page);
    page->ShifterSelector->setCurrentIndex(1);
    form->ShifterControl().Choose(1);
    Pump(600);
    page->SetReportEntry(1);
    form->ShifterControl().ReportChosen(1);
    bus.setRate(1000);
    Pump(300);
    if (!form->Shifters().CurrentShifter() || !page->isVisible() || !page->Grid()->OnlineCursor()->isVisible()) {
        state.SkipWithError("the shifter was not chosen or the grid does not show its cursor");
        return;
    }
    long reports = 0;
    QObject::connect(form->HIDCtl(), &HidController::DeviceData, form.get(), [&reports] { ++reports; });
    const QPoint cursorBefore = page->Grid()->CursorOnGrid();
    for (auto _ : state) {
        const long target = reports + 1;
        while (reports < target) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.SetItemsProcessed(state.iterations());
    if (page->Grid()->CursorOnGrid() == cursorBefore) state.SkipWithError("the cursor did not move");
    bus.setRate(0);
    form.reset();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ShifterStream)->Name("ShifterStream/GridWithSimulator")->Iterations(6000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

const int summary = AddSummary([](const Runs& runs) {
    for (const char* name : {"ShifterStream/Grid", "ShifterStream/GridWithSimulator"}) {
        const auto* run = FindRun(runs, name);
        if (!run) continue;
        const double perReport = run->GetAdjustedCPUTime();  // microseconds
        std::printf("%s: %.1f us of CPU per report with the grid showing (goal under 50 us); "
                    "%.1f %% of one core at %.0f reports/s\n",
                    name, perReport, perReport * kStreamRate / 1e4, kStreamRate);
    }
});

}  // namespace
}  // namespace dravo::bench
