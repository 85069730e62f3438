#pragma once
// A file sink for spdlog that starts a new file both when the local date changes and when the
// file would grow past a size limit.
//
// Rotated files sit beside the live file and are numbered from the newest:
//   application.log      the file being written
//   application.1.log    the most recent rotated file
//   ...
//   application.N.log    the oldest kept file (N = maxFiles); it is dropped at the next rotation.
//
// The date of a line is the time stamp of its log message, so a logger that stamps messages
// with an injected clock controls the daily switch as well. A file that already exists when the
// sink opens is dated by its last write, so the first line of a new day rotates yesterday's file.
//
// Every line is flushed to the operating system as soon as it is written: the log is read while
// the program runs and must survive a crash.
//
// Flush markers: a message at level "off" whose text is markerText(id) is not written; it tells
// the sink that everything queued before it has been handled. An async logger's caller posts
// one and waits for it with waitMarker() to know its earlier lines are in the file.
#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

namespace dravo {

class RotatingDailyFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Opens (appends to) `file`; throws spdlog::spdlog_ex when it cannot be opened.
    // maxFiles <= 0 keeps no rotated files: a rotation then starts the live file afresh.
    RotatingDailyFileSink(std::filesystem::path file, std::size_t maxFileBytes, int maxFiles);
    ~RotatingDailyFileSink() override;

    // "dir/application.log", 3 -> "dir/application.3.log"; index 0 is the live file itself.
    static std::filesystem::path rotatedName(const std::filesystem::path& file, int index);

    static std::string markerText(std::uint64_t id);
    // Blocks until a marker with this id (or a later one) has arrived, or the timeout passes.
    bool waitMarker(std::uint64_t id, std::chrono::milliseconds timeout);

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override;

private:
    void rotate_();
    void ensureOpen_();
    bool takeMarker_(const spdlog::details::log_msg& msg);
    static int localDay(std::chrono::system_clock::time_point t);

    std::filesystem::path file_;
    std::size_t maxFileBytes_;
    int maxFiles_;
    spdlog::details::file_helper helper_;
    bool fileOpen_ = false;
    std::chrono::steady_clock::time_point lastReopenTry_{};
    std::size_t currentSize_ = 0;
    int fileDay_ = 0;  // yyyymmdd of the live file's last line; 0 while unknown

    std::uint64_t markerSeen_ = 0;
    std::mutex markerMutex_;
    std::condition_variable markerArrived_;
};

}  // namespace dravo
