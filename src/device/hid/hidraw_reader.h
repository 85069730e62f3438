#pragma once
// One reader thread for one open device node: waits for input reports with poll() and hands each
// one to a callback. Stopping wakes the thread at once and waits for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

namespace dravo {

class HidrawReader {
public:
    // Called on the reader thread with each report exactly as read from the node.
    using ReportFn = std::function<void(std::span<const uint8_t> report)>;
    // Called on the reader thread once when reading fails (the device is gone); the thread then
    // ends. error is the errno value (EIO when the node reported a hang-up or end of file).
    using EndFn = std::function<void(int error)>;

    // Starts reading fd, which stays owned by the caller and must stay open until stop() returns.
    // bufferSize is the largest report expected; longer reports are cut by the operating system.
    HidrawReader(int fd, size_t bufferSize, ReportFn onReport, EndFn onEnd);
    ~HidrawReader();
    HidrawReader(const HidrawReader&) = delete;
    HidrawReader& operator=(const HidrawReader&) = delete;

    // Ends the thread and waits for it. No callback runs after stop() has returned.
    void stop();

    // How long one poll() waits at most; the wake-up descriptor normally ends a wait earlier.
    static constexpr int kPollTimeoutMs = 100;

private:
    void run(size_t bufferSize);

    int fd_;
    int wakeFd_ = -1;
    std::atomic<bool> stopping_{false};
    ReportFn onReport_;
    EndFn onEnd_;
    std::thread thread_;
};

}  // namespace dravo
