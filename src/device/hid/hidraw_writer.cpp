/*
 * Runs one thread that sleeps on wake_ until a job is queued or a stop is requested. It takes one
 * job under the mutex, then writes and reports it outside the lock, so enqueue never waits for a
 * slow device. stop() joins the thread and hands back the tickets still queued.
 */
#include "device/hid/hidraw_writer.h"

namespace dravo {

HidrawWriter::HidrawWriter(WriteFn write, FinishFn finish) : write_(std::move(write)), finish_(std::move(finish)) {
    thread_ = std::thread([this] { run(); });
}

HidrawWriter::~HidrawWriter() { stop(); }

void HidrawWriter::enqueue(QByteArray report, quint64 ticket) {
    {
        const std::lock_guard lock(mutex_);
        // A report dropped here gets no finish callback and does not appear in stop()'s list.
        if (stopping_) return;
        queue_.push_back({std::move(report), ticket});
    }
    wake_.notify_one();
}

void HidrawWriter::requestStop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
}

std::vector<quint64> HidrawWriter::stop() {
    requestStop();
    if (thread_.joinable()) thread_.join();
    std::vector<quint64> unwritten;
    const std::lock_guard lock(mutex_);
    for (const Job& job : queue_) unwritten.push_back(job.ticket);
    queue_.clear();
    return unwritten;
}

void HidrawWriter::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Checked before the queue, so jobs still waiting stay queued for stop() to return.
            if (stopping_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        const bool ok = write_(job.report);
        finish_(job.ticket, ok);
    }
}

}  // namespace dravo
