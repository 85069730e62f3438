#include "common/write_pacer.h"

namespace dravo {

WritePacer::WritePacer(std::chrono::milliseconds interval, std::function<void()> write, QObject* parent)
    : QObject(parent), interval_(interval), write_(std::move(write)) {
    // A coarse timer may fire up to 5 % early, which would put two writes closer than the interval.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (pending_) Write();
    });
}

void WritePacer::Request() {
    if (timer_.isActive()) {
        pending_ = true;
        return;
    }
    Write();
}

void WritePacer::Write() {
    pending_ = false;
    // The interval counts from the write, so two writes are never closer than it.
    timer_.start(interval_);
    write_();
}

}  // namespace dravo
