/*
 * Writes each formatted spdlog line to the live file and rotates the numbered files first when the
 * local day changes or the line would overflow the size limit. sink_it_ runs under base_sink's
 * mutex and is the only path to the disk: it filters flush markers, reopens a file lost in a
 * failed rotation, checks for rotation, then writes and flushes. fileOpen_, currentSize_ and
 * fileDay_ carry the live file's state between lines. Markers use a separate mutex and condition
 * variable so a waiting caller never blocks the logger.
 */
#include "log/rotating_daily_sink.h"

#include <spdlog/details/os.h>

#include <algorithm>
#include <charconv>
#include <string_view>
#include <system_error>

namespace dravo {

namespace fs = std::filesystem;

RotatingDailyFileSink::RotatingDailyFileSink(fs::path file, std::size_t maxFileBytes, int maxFiles)
    : file_(std::move(file)), maxFileBytes_(maxFileBytes), maxFiles_(maxFiles) {
    // The second argument is spdlog's truncate flag; false appends to what the file already holds.
    helper_.open(file_.string(), false);
    fileOpen_ = true;
    currentSize_ = helper_.size();
    // An empty file keeps fileDay_ at 0, so its first line can never trigger a day rotation.
    if (currentSize_ > 0) {
        std::error_code ec;
        const auto stamp = fs::last_write_time(file_, ec);
        // If the time stamp cannot be read, ec is set and the day stays unknown (0).
        if (!ec) fileDay_ = localDay(std::chrono::file_clock::to_sys(stamp));
    }
}

RotatingDailyFileSink::~RotatingDailyFileSink() = default;

fs::path RotatingDailyFileSink::rotatedName(const fs::path& file, int index) {
    if (index <= 0) return file;
    // A file without an extension works too: "log" with index 1 gives "log.1".
    fs::path name = file.parent_path() / file.stem();
    name += "." + std::to_string(index);
    name += file.extension();
    return name;
}

int RotatingDailyFileSink::localDay(std::chrono::system_clock::time_point t) {
    const std::tm tm = spdlog::details::os::localtime(std::chrono::system_clock::to_time_t(t));
    // year*10000 + month*100 + day, so two values differ exactly when the calendar day differs.
    return (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
}

void RotatingDailyFileSink::sink_it_(const spdlog::details::log_msg& msg) {
    if (takeMarker_(msg)) return;

    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    ensureOpen_();

    const int day = localDay(msg.time);
    // A size check needs no known day; a day check does, since fileDay_ 0 means unknown.
    const bool newDay = fileDay_ != 0 && day != fileDay_;
    const bool full = currentSize_ + line.size() > maxFileBytes_;
    // Nothing rotates while currentSize_ is 0, so a single line larger than maxFileBytes_ is still
    // written to an empty file. With a limit of 1000, a size of 980 and a line of 30, 1010 > 1000
    // rotates first.
    if (currentSize_ > 0 && (newDay || full)) rotate_();

    helper_.write(line);
    helper_.flush();
    currentSize_ += line.size();
    fileDay_ = day;
}

void RotatingDailyFileSink::flush_() {
    if (fileOpen_) helper_.flush();
}

void RotatingDailyFileSink::rotate_() {
    helper_.close();
    std::error_code ec;
    if (maxFiles_ > 0) {
        // Shift application.(i-1).log -> application.i.log from the oldest down; the oldest
        // kept file is overwritten and so dropped.
        for (int i = maxFiles_; i >= 1; --i) {
            // With maxFiles_ 3 the loop moves .2 to .3, then .1 to .2, then the live file (index
            // 0) to .1. Errors are only collected in ec and never stop the loop.
            const fs::path src = rotatedName(file_, i - 1);
            if (!fs::exists(src, ec)) continue;
            const fs::path dst = rotatedName(file_, i);
            fs::remove(dst, ec);
            fs::rename(src, dst, ec);
        }
    } else {
        // With no rotated files kept, the live file is deleted and the reopen below creates it
        // empty.
        fs::remove(file_, ec);
    }
    // Append, never truncate: when the live file could not be moved aside (a failed rename),
    // its lines stay and writing simply continues in it; otherwise this creates a fresh file.
    fileOpen_ = false;
    helper_.reopen(false);
    fileOpen_ = true;
    // A non-zero size here means the live file was not moved aside.
    currentSize_ = helper_.size();
}

void RotatingDailyFileSink::ensureOpen_() {
    if (fileOpen_) return;
    // The file went away in a failed rotation. Try again now and then, not on every line: each
    // attempt may cost the file helper's retry delays.
    const auto now = std::chrono::steady_clock::now();
    // The zero time point marks "never tried", so the first attempt happens at once. A second one
    // within 5 seconds throws without touching the disk, and base_sink hands that exception to
    // spdlog.
    if (lastReopenTry_ != std::chrono::steady_clock::time_point{} && now - lastReopenTry_ < std::chrono::seconds(5))
        spdlog::throw_spdlog_ex("log file " + file_.string() + " is not open");
    lastReopenTry_ = now;
    // If open throws, fileOpen_ stays false and the next attempt is paced by lastReopenTry_.
    helper_.open(file_.string(), false);
    fileOpen_ = true;
    currentSize_ = helper_.size();
}

namespace {
constexpr std::string_view kMarkerPrefix = "\x01" "flush-marker:";
}

std::string RotatingDailyFileSink::markerText(std::uint64_t id) {
    return std::string(kMarkerPrefix) + std::to_string(id);
}

bool RotatingDailyFileSink::takeMarker_(const spdlog::details::log_msg& msg) {
    // A level-off message without the prefix is not a marker and is written like any other line.
    if (msg.level != spdlog::level::off) return false;
    const std::string_view text(msg.payload.data(), msg.payload.size());
    if (text.substr(0, kMarkerPrefix.size()) != kMarkerPrefix) return false;
    std::uint64_t id = 0;
    const std::string_view digits = text.substr(kMarkerPrefix.size());
    // Digits that do not parse leave id at 0, which cannot raise markerSeen_.
    std::from_chars(digits.data(), digits.data() + digits.size(), id);
    {
        std::lock_guard<std::mutex> lock(markerMutex_);
        // max keeps markerSeen_ from going back when markers arrive out of id order.
        markerSeen_ = std::max(markerSeen_, id);
    }
    markerArrived_.notify_all();
    return true;
}

bool RotatingDailyFileSink::waitMarker(std::uint64_t id, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(markerMutex_);
    // Returns false on timeout. An id of 0 or one already passed returns true at once.
    return markerArrived_.wait_for(lock, timeout, [&] { return markerSeen_ >= id; });
}

}  // namespace dravo
