// The wheel picture's redraw: the dark 200 x 200 wheel turned into the shown bitmap, by
// DrawWheel and, for comparison, by QPainter on a QImage (translate, rotate, translate back,
// drawImage, no smooth pixmap transform).
//
//   WheelPicture/DrawWheel                 TWheelPicture::DrawWheel (repaint request included)
//   WheelPicture/QPainter                  the same picture and bitmap (32-bit ARGB, not
//                                          premultiplied), composition mode Source, which like
//                                          DrawWheel copies the covered pixels with their alpha
//   WheelPicture/QPainter/Premultiplied    both images premultiplied, QPainter's fastest format
//
// Every iteration draws the next angle of a ring of whole degrees that avoids multiples of 90,
// the same ring for every variant. Time is the CPU time of the whole process per redraw: QPainter
// hands parts of a large drawing to Qt's thread pool, which the calling thread's time would
// leave out.
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

#include "bench_hooks.h"
#include "wheelbase/ui/wheel_picture.h"

namespace dravo::bench {
namespace {

// Whole degrees in both directions, as a wheel swept left and right gives them.
std::array<float, 64> AngleRing() {
    std::array<float, 64> ring{};
    for (size_t i = 0; i < ring.size(); ++i) {
        const int degrees = static_cast<int>(i) * 37 % 900 - 450;
        ring[i] = static_cast<float>(degrees % 90 == 0 ? degrees + 1 : degrees);
    }
    return ring;
}

void BM_DrawWheel(benchmark::State& state) {
    TWheelPicture picture;
    const auto ring = AngleRing();
    size_t next = 0;
    for (auto _ : state) {
        picture.DrawWheel(picture.SrcDark(), ring[next]);
        next = (next + 1) % ring.size();
    }
    benchmark::DoNotOptimize(picture.Bitmap().constBits());
    state.SetItemsProcessed(state.iterations());
}

void BM_QPainterRotate(benchmark::State& state, QImage::Format format) {
    TWheelPicture picture;
    const QImage source = picture.SrcDark().convertToFormat(format);
    QImage target = picture.Bitmap().convertToFormat(format);
    const QPointF centre((source.width() - 1) / 2.0, (source.height() - 1) / 2.0);
    const auto ring = AngleRing();
    size_t next = 0;
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.translate(centre);
        p.rotate(-ring[next]);  // QPainter turns clockwise on the screen for positive angles
        p.translate(-centre);
        p.drawImage(0, 0, source);
        p.end();
        next = (next + 1) % ring.size();
    }
    benchmark::DoNotOptimize(target.constBits());
    state.SetItemsProcessed(state.iterations());
}

constexpr const char* kDrawWheel = "WheelPicture/DrawWheel";
constexpr const char* kQPainter = "WheelPicture/QPainter";
constexpr const char* kQPainterPremultiplied = "WheelPicture/QPainter/Premultiplied";

int RegisterAll() {
    benchmark::RegisterBenchmark(kDrawWheel, BM_DrawWheel)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(kQPainter, BM_QPainterRotate, QImage::Format_ARGB32)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark(kQPainterPremultiplied, BM_QPainterRotate, QImage::Format_ARGB32_Premultiplied)
        ->Unit(benchmark::kMicrosecond)
        ->MeasureProcessCPUTime();
    return 0;
}

// Google Benchmark names a run measured in process time with this suffix.
const benchmark::BenchmarkReporter::Run* FindProcessRun(const Runs& runs, const char* name) {
    return FindRun(runs, std::string(name) + "/process_time");
}

double MicrosecondsPerRedraw(const benchmark::BenchmarkReporter::Run& run) {
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
}

// Both times side by side and DrawWheel's time as a share of QPainter's.
void PrintSummary(const Runs& runs) {
    std::printf("Wheel picture redraw (200 x 200, nearest neighbour; CPU time of all threads):\n");
    const auto* own = FindProcessRun(runs, kDrawWheel);
    if (!own) {
        std::printf("  %-36s not run\n", kDrawWheel);
        return;
    }
    const double ownUs = MicrosecondsPerRedraw(*own);
    std::printf("  %-36s %9.2f us per redraw\n", kDrawWheel, ownUs);
    for (const char* name : {kQPainter, kQPainterPremultiplied}) {
        const auto* other = FindProcessRun(runs, name);
        if (!other) {
            std::printf("  %-36s not run\n", name);
            continue;
        }
        const double otherUs = MicrosecondsPerRedraw(*other);
        std::printf("  %-36s %9.2f us per redraw; DrawWheel / QPainter = %.2f\n", name, otherUs,
                    otherUs > 0 ? ownUs / otherUs : 0.0);
    }
    std::printf("  goal for reference: DrawWheel / QPainter (same images) at most 1.0\n");
}

[[maybe_unused]] const int registered = RegisterAll();
[[maybe_unused]] const int summarised = AddSummary(PrintSummary);

}  // namespace
}  // namespace dravo::bench
