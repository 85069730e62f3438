#pragma once
// Paces the writes of one value that changes often (a slider being dragged): the first change
// is written at once, later ones at most once per interval, and the last change is always
// written. Nothing is queued: each write sends the value as it is when it goes out.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace dravo {

class WritePacer : public QObject {
    Q_OBJECT
public:
    WritePacer(std::chrono::milliseconds interval, std::function<void()> write, QObject* parent = nullptr);

    // The value changed: written now, or at the end of the running interval.
    void Request();
    // A change waits for its interval to end.
    bool Pending() const { return pending_; }
    // The waiting change is dropped (the value was sent another way, or must not go).
    void Cancel() { pending_ = false; }
    // The waiting change is written now (before the program closes or moves on).
    void Flush() {
        if (pending_) Write();
    }

private:
    void Write();

    std::chrono::milliseconds interval_;
    std::function<void()> write_;
    QTimer timer_;
    bool pending_ = false;
};

}  // namespace dravo
