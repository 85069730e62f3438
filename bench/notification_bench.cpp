// Notices posted in bursts, as a flaky cable re-plugs a device:
//
//   Notify/SameMessage        one message over and over ("Wheel connected")
//   Notify/DifferentMessages  a new message every time (each takes the oldest notice's window)
//   Notify/Burst2000Closed    2,000 notices of two messages, then every notice closed and its
//                             window deleted (time-outs of 1 ms); time per burst
//
// Times are wall-clock times.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QWidget>
#include <benchmark/benchmark.h>

#include "log/ui/notification_stack.h"

namespace dravo::bench {
namespace {

constexpr int kLongMs = 600000;

void BM_NotifySameMessage(benchmark::State& state) {
    QWidget owner;
    TNotificationStack stack(&owner);
    for (auto _ : state) stack.Notify(QStringLiteral("Wheel connected"), kLongMs, false);
    state.SetItemsProcessed(state.iterations());
}

void BM_NotifyDifferentMessages(benchmark::State& state) {
    QWidget owner;
    TNotificationStack stack(&owner);
    int i = 0;
    for (auto _ : state) stack.Notify(QStringLiteral("Notice %1").arg(++i), kLongMs, false);
    state.SetItemsProcessed(state.iterations());
}

void BM_NotifyBurst2000Closed(benchmark::State& state) {
    QWidget owner;
    TNotificationStack stack(&owner);
    for (auto _ : state) {
        for (int i = 0; i < 2000; ++i)
            stack.Notify(i % 2 ? QStringLiteral("Wheel connected") : QStringLiteral("Shifter connected"), 1, false);
        const QDeadlineTimer deadline(10000);
        while (!owner.findChildren<QLabel*>(QStringLiteral("NotificationWindow")).isEmpty()) {
            if (deadline.hasExpired()) {
                state.SkipWithError("the notices did not close");
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    state.SetItemsProcessed(state.iterations() * 2000);
}

BENCHMARK(BM_NotifySameMessage)->Name("Notify/SameMessage")->UseRealTime();
BENCHMARK(BM_NotifyDifferentMessages)->Name("Notify/DifferentMessages")->UseRealTime();
BENCHMARK(BM_NotifyBurst2000Closed)->Name("Notify/Burst2000Closed")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dravo::bench
