#pragma once
// Real-time pacing for the streaming benchmarks: Wait() sleeps until the next due time, one
// period after the one before, counted from the pacer's making, so a stream keeps its rate
// on average even when one step ran late.
#include <QElapsedTimer>
#include <chrono>
#include <thread>

namespace dravo::bench {

class Pacer {
public:
    explicit Pacer(qint64 periodNs) : period_(periodNs) { clock_.start(); }

    void Wait() {
        due_ += period_;
        const qint64 wait = due_ - clock_.nsecsElapsed();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
    }
    // Nanoseconds since the pacer was made.
    qint64 Elapsed() const { return clock_.nsecsElapsed(); }

private:
    QElapsedTimer clock_;
    qint64 period_;
    qint64 due_ = 0;
};

}  // namespace dravo::bench
