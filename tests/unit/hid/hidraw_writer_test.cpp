// The writer thread of one device node: order, and what a stop leaves unwritten.
#include "device/hid/hidraw_writer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace dravo {
namespace {

// A device whose writes can be held at the door: each write waits while the latch is closed.
class LatchedDevice {
public:
    // Counts the entry and wakes waiters before blocking on the latch, so a test can see that a
    // write has begun while it is held. The report is recorded only after the latch opens. Reports
    // of one byte or less return false, which acts as a device refusal.
    bool write(const QByteArray& report) {
        std::unique_lock lock(mutex_);
        ++entered_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        taken_.push_back(report);
        return report.size() > 1;
    }
    // Records results in callback order, so tests can check both order and success.
    void finish(quint64 ticket, bool ok) {
        const std::lock_guard lock(mutex_);
        finished_.emplace_back(ticket, ok);
        changed_.notify_all();
    }
    void close() { set(false); }
    void open() { set(true); }
    // The 10 s limit turns a writer that never writes into a failure instead of a hang.
    bool waitEntered(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return entered_ >= n; });
    }
    bool waitFinished(size_t n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return finished_.size() >= n; });
    }
    std::vector<QByteArray> taken() {
        const std::lock_guard lock(mutex_);
        return taken_;
    }
    std::vector<std::pair<quint64, bool>> finished() {
        const std::lock_guard lock(mutex_);
        return finished_;
    }
    int entered() {
        const std::lock_guard lock(mutex_);
        return entered_;
    }

private:
    // open_ changes under the lock and waiters are woken after it is released; they recheck the
    // predicate, so no wakeup is lost.
    void set(bool open) {
        {
            const std::lock_guard lock(mutex_);
            open_ = open;
        }
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int entered_ = 0;
    std::vector<QByteArray> taken_;
    std::vector<std::pair<quint64, bool>> finished_;
};

TEST(HidrawWriter, WritesOneAtATimeInQueueOrderOffTheCallersThread) {
    LatchedDevice device;
    // The latch is closed before the writer exists, so the first write blocks inside the device.
    device.close();
    HidrawWriter writer([&device](const QByteArray& r) { return device.write(r); },
                        [&device](quint64 ticket, bool ok) { device.finish(ticket, ok); });
    writer.enqueue("a1", 1);
    writer.enqueue("b", 2);  // one byte: the device refuses it
    writer.enqueue("c3", 3);
    // Reaching this line shows that all three enqueue calls returned while write 1 was still held,
    // so writes run on another thread.
    ASSERT_TRUE(device.waitEntered(1)) << "enqueue() returned while the first write waits";
    // Three reports are queued but only one write has entered.
    EXPECT_EQ(device.entered(), 1) << "one write at a time";
    device.open();
    ASSERT_TRUE(device.waitFinished(3));
    EXPECT_EQ(device.taken(), (std::vector<QByteArray>{"a1", "b", "c3"}));
    // Ticket 2 fails because "b" is one byte long; the writer still goes on to ticket 3.
    EXPECT_EQ(device.finished(), (std::vector<std::pair<quint64, bool>>{{1, true}, {2, false}, {3, true}}));
    // Everything was written, so stop hands back nothing.
    EXPECT_TRUE(writer.stop().empty());
}

TEST(HidrawWriter, StopLetsTheWriteInProgressEndAndHandsBackTheRestUnwritten) {
    LatchedDevice device;
    device.close();
    HidrawWriter writer([&device](const QByteArray& r) { return device.write(r); },
                        [&device](quint64 ticket, bool ok) { device.finish(ticket, ok); });
    writer.enqueue("a1", 1);
    writer.enqueue("b2", 2);
    writer.enqueue("c3", 3);
    ASSERT_TRUE(device.waitEntered(1));
    // The stop request arrives while a1 is held in the device.
    writer.requestStop();
    writer.enqueue("d4", 4);  // too late: ignored
    device.open();
    // stop waits for the write in progress to finish once the latch opens. It returns the tickets
    // never written, 2 and 3 in queue order, and gives them no finish callback; ticket 4 was never
    // queued.
    EXPECT_EQ(writer.stop(), (std::vector<quint64>{2, 3}));
    EXPECT_EQ(device.taken(), std::vector<QByteArray>{"a1"});
    EXPECT_EQ(device.finished(), (std::vector<std::pair<quint64, bool>>{{1, true}}));
    EXPECT_TRUE(writer.stop().empty()) << "stopping again is harmless";
}

}  // namespace
}  // namespace dravo
