#pragma once
// The program's two log files, written by spdlog from a writer thread of its own:
//   <logs>/application.log  everything the program reports, the click trace and shifter notes;
//                           this logger is installed as spdlog's default logger while open
//   <logs>/debug.log        decoded device records while "Log to File" is on
// Each has one sink that starts a new file daily and at 50 MB, keeping 10 rotated files (see
// log/rotating_daily_sink.h for the file names). Each entry is one line:
//   05-03-2021 14:03:59.120 [INFO] message
//
// Every message is written as one line made safe by OneLogLine().
//
// Messages given before open() are kept in memory and written, with their own time stamps, as
// soon as the files open. When the folder cannot be created or written, open() returns false
// and later messages are dropped quietly. All members may be called from any thread.
#include <QString>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <deque>

namespace spdlog {
class logger;
class async_logger;
namespace details {
class thread_pool;
}
}  // namespace spdlog

namespace dravo {

class RotatingDailyFileSink;

// True for a character that a log shows by its code, never as itself: the C1 controls
// U+0080..U+009F (which terminals act on), the line and paragraph separators U+2028 and U+2029
// (which break lines), the format characters (bidi embeddings, overrides and isolates such as
// U+202E, directional and zero-width marks, the byte-order mark U+FEFF, tag characters: they
// reorder or hide text) and the noncharacters (U+FDD0..U+FDEF, U+xxFFFE, U+xxFFFF).
bool ShownAsCodeInLog(char32_t c);

// `text` as one log line that a terminal or an editor shows as it is: line breaks at the end are
// dropped, every other CR LF, LF or CR becomes " | ", and each other C0 control character and
// DEL is written as "\xHH" (ESC as "\x1B"); each character of ShownAsCodeInLog() as "\uHHHH"
// (beyond U+FFFF as "\UHHHHHHHH"). TAB and the rest of UTF-8 text stay as they are, and so do
// bytes that are no UTF-8. The result holds no character that this function changes, so applying
// it to its own result changes nothing.
std::string OneLogLine(std::string_view text);

// `text` as the log window shows it: LF and TAB stay, every other C0 control character and DEL
// is written as "\xHH", each character of ShownAsCodeInLog() and each lone surrogate as
// "\uHHHH" ("\UHHHHHHHH"). A name can then neither start a line of its own nor turn text around.
QString VisibleLogText(QStringView text);

class AppLogger {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::size_t kMaxFileBytes = 50u * 1024u * 1024u;
    static constexpr int kMaxFiles = 10;
    // Messages kept while no file is open yet; beyond this the oldest are dropped and counted.
    static constexpr std::size_t kMaxPending = 100000;

    AppLogger();
    ~AppLogger();  // close()
    AppLogger(const AppLogger&) = delete;
    AppLogger& operator=(const AppLogger&) = delete;

    // Creates `logsDir` when missing and opens both files there (closing any files opened
    // before). On failure returns false; errorString() then tells why.
    bool open(const QString& logsDir, std::size_t maxFileBytes = kMaxFileBytes, int maxFiles = kMaxFiles);
    bool isOpen() const;
    QString errorString() const;
    QString applicationLogPath() const;  // empty until open() succeeds
    QString debugLogPath() const;

    // Application log. level: 0 debug, 1 information, 2 warning, 3 error; any other level
    // writes nothing. `text` is written as OneLogLine(text) (one entry, one line).
    void app(int level, const std::string& text);
    void appDebug(const std::string& text) { app(0, text); }
    // Debug log, debug level; `text` is written as OneLogLine(text).
    void debug(const std::string& text);

    // Blocks until every message given so far is in the files (bounded by a few seconds).
    void flush();
    // Flushes and closes the debug log; later debug() calls write nothing.
    void closeDebug();
    // Flushes and closes both files and stops the writer thread; later calls write nothing.
    void close();

    // Time source of the line stamps and of the daily switch (tests); empty = system clock.
    void setClock(Clock clock);

    // Level name as written between the brackets, for spdlog's level values.
    static const char* levelName(int spdlogLevel);

private:
    struct Pending {
        std::chrono::system_clock::time_point time;
        bool toDebug;
        int level;  // spdlog level
        std::string text;
    };
    enum class State { Buffering, Open, Failed, Closed };

    void write_(bool toDebug, int spdlogLevel, const std::string& text);  // mutex held
    struct Released;
    Released release_();  // mutex held: hands the open files over for closing
    std::uint64_t postMarker_(const std::shared_ptr<spdlog::async_logger>& logger);  // mutex held
    static void finish_(Released& r);
    std::chrono::system_clock::time_point now_() const;

    mutable std::mutex mutex_;
    State state_ = State::Buffering;
    QString error_;
    QString appPath_, debugPath_;
    Clock clock_;
    std::deque<Pending> pending_;
    std::uint64_t lastMarker_ = 0;
    std::size_t pendingDropped_ = 0;

    std::shared_ptr<spdlog::details::thread_pool> pool_;
    std::shared_ptr<spdlog::async_logger> appLog_, debugLog_;
    std::shared_ptr<RotatingDailyFileSink> appSink_, debugSink_;
    std::shared_ptr<spdlog::logger> previousDefault_;
};

}  // namespace dravo
