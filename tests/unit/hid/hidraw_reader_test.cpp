/*
 * Tests HidrawReader against a connected socket pair that takes the place of a device node. The
 * fixture starts the reader on one end and collects each report under a mutex. It counts end
 * callbacks in atomics, and the tests poll these with Eventually. The tests cover whole in-order
 * reports, a hang-up that ends the reader once with EIO, and a stop that lets no later report or
 * end callback through.
 */
#include "device/hid/hidraw_reader.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace dravo {
namespace {

// A datagram socket pair stands in for a device node: one report per datagram.
class HidrawReaderTest : public testing::Test {
protected:
    // SOCK_SEQPACKET keeps record boundaries, so each send below arrives as exactly one report,
    // neither split nor merged with the next.
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0); }
    void TearDown() override {
        // The reader goes first, so it is done with fds[0] before that descriptor is closed.
        reader.reset();
        ::close(fds[0]);
        // The hang-up test sets fds[1] to -1 after closing it, so it is not closed twice.
        if (fds[1] >= 0) ::close(fds[1]);
    }
    void startReader() {
        reader = std::make_unique<HidrawReader>(
            fds[0], 64,
            [this](std::span<const uint8_t> r) {
                // Reports are copied into owned vectors under the mutex because the test thread
                // reads the list while reports still arrive.
                std::lock_guard lock(mutex);
                reports.emplace_back(r.begin(), r.end());
            },
            [this](int error) {
                // Both counters are atomics, so tests can poll them without taking the mutex.
                endError = error;
                ++ends;
            });
    }
    size_t reportCount() {
        std::lock_guard lock(mutex);
        return reports.size();
    }
    template <typename F>
    static bool Eventually(F done) {
        // Polls up to 1000 times with 5 ms sleeps, about 5 s in all, then checks once more so a
        // condition met during the last sleep still passes.
        for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return done();
    }

    int fds[2] = {-1, -1};
    std::unique_ptr<HidrawReader> reader;
    std::mutex mutex;
    std::vector<std::vector<uint8_t>> reports;
    std::atomic<int> ends{0};
    std::atomic<int> endError{0};
};

TEST_F(HidrawReaderTest, HandsOverEachReportWholeAndInOrder) {
    startReader();
    // A three-byte report, a one-byte report and a full 64-byte one; comparing whole vectors
    // checks both content and order.
    const std::vector<std::vector<uint8_t>> sent{{65, 1, 2}, {1}, std::vector<uint8_t>(64, 0xAB)};
    for (const auto& r : sent) ASSERT_EQ(::send(fds[1], r.data(), r.size(), 0), static_cast<ssize_t>(r.size()));
    ASSERT_TRUE(Eventually([&] { return reportCount() == sent.size(); }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports, sent);
    EXPECT_EQ(ends, 0);
}

TEST_F(HidrawReaderTest, HangUpEndsTheReaderOnceWithAnError) {
    startReader();
    ::close(fds[1]);
    fds[1] = -1;
    ASSERT_TRUE(Eventually([&] { return ends > 0; }));
    // The peer closing its end reaches the end callback as EIO.
    EXPECT_EQ(endError, EIO);
    // ends stays 1: stopping a reader that has already ended does not call the end callback again.
    reader->stop();  // joining an ended reader is fine
    EXPECT_EQ(ends, 1);
}

TEST_F(HidrawReaderTest, StopEndsAnIdleReaderWithoutCallbacks) {
    startReader();
    reader->stop();
    // A second stop must also be harmless.
    reader->stop();
    const uint8_t late[] = {65, 1};
    ASSERT_EQ(::send(fds[1], late, sizeof late, 0), 2);
    // The datagram sits unread in the socket; the 20 ms give a reader that wrongly kept running
    // time to deliver it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(reportCount(), 0u);
    EXPECT_EQ(ends, 0);
}

}  // namespace
}  // namespace dravo
