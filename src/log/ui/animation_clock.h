#pragma once
// What moves the notice windows in time. Their slides and fades are property animations and
// their delayed calls are pause animations whose end runs the call, so one clock drives all of
// them and a test can hold that clock in its hand.
//
//   TAnimationClock          leaves the animations to Qt's animation timer. It ticks only while
//                            something slides or fades; while only delays are pending it waits
//                            for the nearest one with a single timer, and with nothing pending
//                            nothing runs.
//   TManualAnimationClock    keeps every animation it starts still until Advance(ms) moves them
//                            all through the same time, in steps of kStepMs, as the real timer
//                            would (what a step starts begins with the next step).
//
// Either way an animation deletes itself once it stops, at its end or cancelled.
#include <QList>
#include <QPointer>

class QAbstractAnimation;

namespace dravo {

class TAnimationClock {
public:
    virtual ~TAnimationClock() = default;
    virtual void Start(QAbstractAnimation* animation);
    // The clock used where none is given.
    static TAnimationClock& Default();
};

class TManualAnimationClock : public TAnimationClock {
public:
    static constexpr int kStepMs = 10;

    void Start(QAbstractAnimation* animation) override;
    void Advance(int ms);
    // Animations started on this clock that have not stopped yet.
    int Pending() const;

private:
    QList<QPointer<QAbstractAnimation>> animations_;
};

}  // namespace dravo
