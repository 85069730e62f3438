/*
 * Runs one background thread that polls the caller's device descriptor together with an eventfd,
 * passes each report it reads to onReport_, and calls onEnd_ once when reading fails before the
 * thread returns. stop() raises the atomic flag, writes to the eventfd to cut the poll short, and
 * joins. The destructor stops the thread before closing the eventfd, so the thread never polls a
 * closed wake-up descriptor.
 */
#include "device/hid/hidraw_reader.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace dravo {

HidrawReader::HidrawReader(int fd, size_t bufferSize, ReportFn onReport, EndFn onEnd)
    : fd_(fd), onReport_(std::move(onReport)), onEnd_(std::move(onEnd)) {
    // Without the wake-up descriptor stop() still works, through the poll timeout.
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // A size of 0 becomes 1, because a zero-length read returns 0, which the loop takes as end of
    // file and would end the reader at once.
    thread_ = std::thread([this, bufferSize] { run(bufferSize == 0 ? 1 : bufferSize); });
}

HidrawReader::~HidrawReader() {
    stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void HidrawReader::stop() {
    stopping_.store(true);
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
}

void HidrawReader::run(size_t bufferSize) {
    std::vector<uint8_t> buffer(bufferSize);
    while (!stopping_.load()) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // Without an eventfd only the device is polled, and a stop is noticed within
        // kPollTimeoutMs.
        const int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, kPollTimeoutMs);
        // Checked right after poll, so a report that is ready when stop() is called is never
        // delivered.
        if (stopping_.load()) return;
        if (ready < 0) {
            if (errno == EINTR) continue;
            onEnd_(errno);
            return;
        }
        if (ready == 0) continue;
        const short events = fds[0].revents;
        if (events & POLLIN) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n > 0) {
                onReport_(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
                continue;
            }
            // A read of 0 bytes is end of file and ends the reader with EIO.
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            onEnd_(n < 0 ? errno : EIO);
            return;
        }
        // A hang-up or error without readable data ends the reader.
        if (events & (POLLERR | POLLHUP | POLLNVAL)) {
            onEnd_(EIO);
            return;
        }
    }
}

}  // namespace dravo
