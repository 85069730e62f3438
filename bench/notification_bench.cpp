// Notices posted in bursts, as a flaky cable re-plugs a device, on a clock moved by hand (so the
// figures are the stack's own work, not its animations' durations):
//
//   Notify/SameMessage        one message over and over ("Wheel connected"): the notice on
//                             screen starts its time again
//   Notify/StackOfThree       three different notices stacked, then all released and deleted;
//                             time per round
//   Notify/Burst2000Closed    2,000 notices of two messages (time-outs of 1 ms), then the clock
//                             moved until every notice has closed and its window is deleted;
//                             time per burst
//
// Times are wall-clock times.
#include <QCoreApplication>
#include <QString>
#include <benchmark/benchmark.h>

#include "log/ui/animation_clock.h"
#include "log/ui/notification_stack.h"

namespace dravo::bench {
namespace {

constexpr int kLongMs = 600000;

void DeleteReleased() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void BM_NotifySameMessage(benchmark::State& state) {
    TManualAnimationClock clock;
    TNotificationStack stack(nullptr, &clock);
    for (auto _ : state) stack.Notify(QStringLiteral("Wheel connected"), kLongMs, false);
    state.SetItemsProcessed(state.iterations());
}

void BM_NotifyStackOfThree(benchmark::State& state) {
    TManualAnimationClock clock;
    TNotificationStack stack(nullptr, &clock);
    for (auto _ : state) {
        stack.Notify(QStringLiteral("Wheel connected"), kLongMs, false);
        stack.Notify(QStringLiteral("Shifter connected"), kLongMs, false);
        stack.Notify(QStringLiteral("Update available"), kLongMs, true);
        stack.CloseAll(false);
        DeleteReleased();
    }
    state.SetItemsProcessed(state.iterations() * 3);
}

void BM_NotifyBurst2000Closed(benchmark::State& state) {
    TManualAnimationClock clock;
    TNotificationStack stack(nullptr, &clock);
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i)
            stack.Notify(i % 2 ? QStringLiteral("Wheel connected") : QStringLiteral("Shifter connected"), 1, false);
        clock.Advance(stack.OutAlphaAnimationDuration() + 2 * TManualAnimationClock::kStepMs);
        DeleteReleased();
        if (!stack.List().isEmpty()) {
            state.SkipWithError("the notices did not close");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK(BM_NotifySameMessage)->Name("Notify/SameMessage")->UseRealTime();
BENCHMARK(BM_NotifyStackOfThree)->Name("Notify/StackOfThree")->UseRealTime();
BENCHMARK(BM_NotifyBurst2000Closed)->Name("Notify/Burst2000Closed")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dravo::bench
