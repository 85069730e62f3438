#pragma once
// One writer thread for one open device node: takes output reports off a queue, in order, and
// writes them one at a time, so that a device that stops taking reports holds up nobody but the
// reports queued behind it.
#include <QByteArray>
#include <QtGlobal>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dravo {

class HidrawWriter {
public:
    // Called on the writer thread for each report, in queue order; true when the device took the
    // whole report. It may block for as long as the device takes.
    using WriteFn = std::function<bool(const QByteArray& report)>;
    // Called on the writer thread right after each write, with its ticket and result.
    using FinishFn = std::function<void(quint64 ticket, bool ok)>;

    HidrawWriter(WriteFn write, FinishFn finish);
    ~HidrawWriter();
    HidrawWriter(const HidrawWriter&) = delete;
    HidrawWriter& operator=(const HidrawWriter&) = delete;

    // Queues one report. Ignored once a stop was requested.
    void enqueue(QByteArray report, quint64 ticket);
    // No write starts after this; a write in progress runs to its end. Does not wait.
    void requestStop();
    // Requests the stop, waits for the thread to end and returns the tickets of the reports that
    // were never written, in queue order. No callback runs after stop() has returned.
    std::vector<quint64> stop();

private:
    struct Job {
        QByteArray report;
        quint64 ticket = 0;
    };
    void run();

    WriteFn write_;
    FinishFn finish_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace dravo
