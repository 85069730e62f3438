/*
 * Starts animations either on Qt's own timer or, on the manual clock, paused and moved by hand.
 * The manual clock keeps guarded pointers, because every animation deletes itself when it stops.
 * Advance() and Pending() check each pointer before use.
 */
#include "log/ui/animation_clock.h"

#include <QAbstractAnimation>

#include <algorithm>

namespace dravo {

void TAnimationClock::Start(QAbstractAnimation* animation) { animation->start(QAbstractAnimation::DeleteWhenStopped); }

TAnimationClock& TAnimationClock::Default() {
    // A function-local static, built on first use and shared by every caller.
    static TAnimationClock clock;
    return clock;
}

void TManualAnimationClock::Start(QAbstractAnimation* animation) {
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // One of no duration has already ended in start().
    if (animation->state() != QAbstractAnimation::Running) return;
    // Once paused, the animation no longer follows Qt's timer, so only Advance() moves it.
    animation->pause();
    animations_.append(animation);
}

void TManualAnimationClock::Advance(int ms) {
    while (ms > 0) {
        // For example, Advance(25) runs steps of 10, 10 and 5 ms.
        const int step = std::min(ms, kStepMs);
        ms -= step;
        // A step may start, stop or delete animations: walk a copy, guarded.
        const QList<QPointer<QAbstractAnimation>> now = animations_;
        for (const QPointer<QAbstractAnimation>& a : now) {
            if (!a || a->state() != QAbstractAnimation::Paused) continue;
            const int total = a->totalDuration();
            const int next = a->currentTime() + step;
            // The time is clamped to the total, so a step never passes the end. A negative total
            // (an endless loop) is not clamped. Reaching the end stops the animation, and it
            // deletes itself.
            a->setCurrentTime(total >= 0 ? std::min(next, total) : next);
        }
        // This drops pointers nulled by deletion, and animations that stopped during this step.
        animations_.removeIf([](const QPointer<QAbstractAnimation>& a) {
            return !a || a->state() == QAbstractAnimation::Stopped;
        });
    }
}

int TManualAnimationClock::Pending() const {
    const auto running = [](const QPointer<QAbstractAnimation>& a) {
        return a && a->state() != QAbstractAnimation::Stopped;
    };
    return static_cast<int>(std::count_if(animations_.cbegin(), animations_.cend(), running));
}

}  // namespace dravo
