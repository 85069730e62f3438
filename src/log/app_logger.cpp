/*
 * Collects messages from any thread, folds each into one safe line, and either keeps it in a
 * bounded in-memory queue (before open()) or hands it to one of two spdlog async loggers that
 * share a single writer-thread pool and a RotatingDailyFileSink each. A flush posts a numbered
 * marker line through a logger and waits on its sink until the writer thread has reached it, so
 * everything queued earlier is in the file. Closing is split in two: release_() detaches pool and
 * loggers under the mutex and posts their markers, and finish_() waits and joins the writer thread
 * outside the mutex. While open, the application logger is spdlog's default logger; release_()
 * puts the earlier default back.
 */
#include "log/app_logger.h"

#include "log/rotating_daily_sink.h"

#include <QDir>
#include <QFile>

#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <filesystem>

namespace dravo {

namespace {

// Lines waiting for the writer thread; a full queue makes the caller wait (nothing is dropped).
// Each slot is a few hundred bytes, all made when the logs open: a small queue starts faster.
constexpr std::size_t kQueueSize = 1024;
// The longest a single marker wait lasts, so flush() and close() cannot block indefinitely on a
// stalled writer.
constexpr auto kFlushWait = std::chrono::seconds(5);
// Day-month-year time with milliseconds, then the program's own level name through the custom %*
// flag, then the message.
const char* const kLinePattern = "%d-%m-%Y %H:%M:%S.%e [%*] %v";

// %* : the program's own level names.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    // Only the level is written here; the time fields are filled by the other pattern flags.
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const char* name = AppLogger::levelName(msg.level);
        dest.append(name, name + std::char_traits<char>::length(name));
    }
    // spdlog copies formatters through clone(), so the flag must be able to make a fresh instance
    // of itself.
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<LevelNameFlag>(); }
};

// A new formatter per call, because each sink takes ownership of the one it is given.
std::unique_ptr<spdlog::formatter> lineFormatter() {
    auto f = std::make_unique<spdlog::pattern_formatter>();
    f->add_flag<LevelNameFlag>('*').set_pattern(kLinePattern);
    return f;
}

// Bytes that OneLogLine() rewrites: C0 controls but TAB, and DEL.
bool RewrittenByte(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

// The character of the UTF-8 sequence at text[i] and its length; length 0 for a byte that
// starts no whole, valid sequence of two bytes or more (an ASCII byte included).
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
};

// Example: bytes E2 80 AE give lead E2, so length 3 and code 0x2; 0x80 makes it 0x80 and 0xAE
// makes it (0x80 << 6) | 0x2E = 0x202E.
Utf8Char DecodeUtf8(std::string_view text, std::size_t i) {
    // Past the end this yields 0, which fails every range check, so a cut-off sequence comes back
    // with length 0.
    const auto at = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned lead = at(i);
    std::size_t length = 0;
    char32_t code = 0;
    // Leads C0 and C1 never start a sequence, because they could only make overlong two-byte
    // forms.
    unsigned low = 0x80, high = 0xBF;  // the second byte's range: no overlong form, no surrogate
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        // E0 needs a second byte of at least A0 (no overlong form); ED allows at most 9F, which
        // keeps the surrogates D800..DFFF out.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        // F0 needs at least 90 (no overlong form); F4 allows at most 8F, so the code never passes
        // U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned b = at(i + k);
        // The tighter range applies to the second byte only; every later byte must be 80..BF.
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return {};
        code = (code << 6) | (b & 0x3F);
    }
    return {code, length};
}

// "\uHHHH", or "\UHHHHHHHH" beyond U+FFFF.
template <typename Out>
void AppendCode(Out& out, char32_t code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const int digits = code > 0xFFFF ? 8 : 4;
    out += '\\';
    out += code > 0xFFFF ? 'U' : 'u';
    // Four digits shift by 12, 8, 4, 0; eight digits start at 28.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0x0F];
}

// The length of the UTF-8 sequence at text[i] when it is a character that OneLogLine() escapes;
// else 0.
std::size_t EscapedSequence(std::string_view text, std::size_t i) {
    const Utf8Char c = DecodeUtf8(text, i);
    // Zero for ASCII, for bytes that start no valid sequence and for characters that stay as they
    // are.
    return c.length != 0 && ShownAsCodeInLog(c.code) ? c.length : 0;
}

// Lets write_() pass text through without building a copy when nothing would change.
bool IsOneLogLine(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (RewrittenByte(static_cast<unsigned char>(text[i])) || EscapedSequence(text, i) != 0) return false;
    return true;
}

}  // namespace

bool ShownAsCodeInLog(char32_t c) {
    // Noncharacters are FDD0..FDEF plus every code whose low 16 bits are FFFE or FFFF: masking
    // with 0xFFFE matches both.
    if (c >= 0x80 && c <= 0x9F) return true;
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Format: return true;
    default: return false;
    }
}

QString VisibleLogText(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        char32_t code = c.unicode();
        // A valid pair is judged as the one character it encodes, and the low half is skipped by
        // the extra ++i.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            if (!ShownAsCodeInLog(code)) {
                out += c;
                out += text[i + 1];
            } else {
                AppendCode(out, code);
            }
            ++i;
        } else if (code == '\n' || code == '\t') {
            out += c;
        } else if (code < 0x20 || code == 0x7F) {
            // ESC (0x1B) becomes "\x1B"; BEL (7) is padded to "\x07".
            out += QStringLiteral("\\x") + QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else if (c.isSurrogate() || ShownAsCodeInLog(code)) {
            AppendCode(out, code);
        } else {
            out += c;
        }
    }
    return out;
}

std::string OneLogLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Checked first: only leads C2..F4 can start an escaped sequence, and none of them is a
        // rewritten byte.
        if (const std::size_t n = EscapedSequence(text, i)) {
            AppendCode(out, DecodeUtf8(text, i).code);
            // Skips the rest of the sequence; the loop's own ++i moves past its last byte.
            i += n - 1;
        } else if (!RewrittenByte(c)) {
            // Bytes that are no valid UTF-8 end up here too and are kept unchanged.
            out += static_cast<char>(c);
        } else if (c == '\r' || c == '\n') {
            // "a\r\nb\rc" becomes "a | b | c".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;  // CR LF is one break
            out += " | ";
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// Carries the pool and both loggers with their markers out of the locked section, so waiting and
// joining happen without the mutex.
struct AppLogger::Released {
    struct Pending {
        std::shared_ptr<spdlog::async_logger> logger;
        std::uint64_t marker = 0;
    };
    std::shared_ptr<spdlog::details::thread_pool> pool;
    Pending app, debug;
};

namespace {
// Waits until the writer thread has reached the marker, so that everything queued before it
// is in the file.
void waitForMarker(const std::shared_ptr<spdlog::async_logger>& logger, std::uint64_t marker) {
    // Marker 0 means none was posted: postMarker_() returns 0 for a missing logger, and real ids
    // start at 1.
    if (!logger || marker == 0) return;
    // Every logger made by makeLogger() has exactly one sink, and it is a RotatingDailyFileSink.
    auto sink = std::static_pointer_cast<RotatingDailyFileSink>(logger->sinks().front());
    sink->waitMarker(marker, kFlushWait);
}

std::shared_ptr<spdlog::async_logger> makeLogger(const std::string& name, std::shared_ptr<RotatingDailyFileSink> sink,
                                                 const std::shared_ptr<spdlog::details::thread_pool>& pool) {
    sink->set_formatter(lineFormatter());
    // Block rather than drop when the queue is full: no line may be lost.
    auto logger = std::make_shared<spdlog::async_logger>(name, std::move(sink), pool, spdlog::async_overflow_policy::block);
    // Trace lets every level through, including the marker, which is logged at level off, the
    // highest value.
    logger->set_level(spdlog::level::trace);
    return logger;
}
}  // namespace

// The ids rise across both loggers, so each marker is unique.
std::uint64_t AppLogger::postMarker_(const std::shared_ptr<spdlog::async_logger>& logger) {
    if (!logger) return 0;
    const std::uint64_t id = ++lastMarker_;
    // The marker goes through the same queue as ordinary lines, so it reaches the sink only after
    // everything logged earlier through this logger.
    logger->log(spdlog::level::off, RotatingDailyFileSink::markerText(id));
    return id;
}

AppLogger::AppLogger() = default;

AppLogger::~AppLogger() { close(); }

const char* AppLogger::levelName(int spdlogLevel) {
    switch (spdlogLevel) {
    case spdlog::level::trace: return "TRACE";
    case spdlog::level::debug: return "DEBUG";
    case spdlog::level::info: return "INFO";
    case spdlog::level::warn: return "WARN";
    case spdlog::level::err: return "ERROR";
    case spdlog::level::critical: return "CRITICAL";
    default: return "";
    }
}

bool AppLogger::open(const QString& logsDir, std::size_t maxFileBytes, int maxFiles) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (state_ == State::Open) {
        // The old files are drained and the writer thread joined with the lock released, so other
        // threads' calls are not held up meanwhile.
        Released old = release_();
        lock.unlock();
        finish_(old);
        lock.lock();
    }
    error_.clear();
    appPath_.clear();
    debugPath_.clear();

    // After a failure, the buffered messages are discarded and the Failed state makes write_()
    // drop later ones.
    auto fail = [&](const QString& why) {
        error_ = why;
        state_ = State::Failed;
        // Swapping with an empty deque also frees its memory, which clear() would not.
        std::deque<Pending>().swap(pending_);
        return false;
    };

    const QDir dir(logsDir);
    // An empty name is refused outright rather than resolved against the current directory.
    if (logsDir.isEmpty() || !QDir().mkpath(dir.absolutePath()))
        return fail(QStringLiteral("Cannot create the logs folder \"%1\"").arg(logsDir));

    const QString appPath = dir.absoluteFilePath(QStringLiteral("application.log"));
    const QString debugPath = dir.absoluteFilePath(QStringLiteral("debug.log"));
    std::shared_ptr<RotatingDailyFileSink> appSink, debugSink;
    // Either sink constructor may throw when a file cannot be opened; the exception text goes into
    // errorString().
    try {
        appSink = std::make_shared<RotatingDailyFileSink>(
            std::filesystem::path(QFile::encodeName(appPath).toStdString()), maxFileBytes, maxFiles);
        debugSink = std::make_shared<RotatingDailyFileSink>(
            std::filesystem::path(QFile::encodeName(debugPath).toStdString()), maxFileBytes, maxFiles);
    } catch (const std::exception& e) {
        return fail(QStringLiteral("Cannot open the log files in \"%1\": %2").arg(logsDir, QString::fromLocal8Bit(e.what())));
    }

    // One writer thread serves both files.
    pool_ = std::make_shared<spdlog::details::thread_pool>(kQueueSize, 1);
    appLog_ = makeLogger("application", std::move(appSink), pool_);
    debugLog_ = makeLogger("debug", std::move(debugSink), pool_);

    // The first default seen is kept, so a reopen does not record this object's own logger as the
    // one to restore.
    if (!previousDefault_) previousDefault_ = spdlog::default_logger();
    spdlog::set_default_logger(appLog_);

    appPath_ = appPath;
    debugPath_ = debugPath;
    state_ = State::Open;

    if (pendingDropped_ > 0) {
        // The warning takes the time of the oldest kept message, so it sorts ahead of the replayed
        // lines.
        appLog_->log(pending_.empty() ? now_() : pending_.front().time, spdlog::source_loc{}, spdlog::level::warn,
                     std::to_string(pendingDropped_) + " earlier log messages were dropped before the log opened");
        pendingDropped_ = 0;
    }
    // The replayed lines keep their original order, time stamps, levels and target file.
    for (const Pending& p : pending_) {
        auto& logger = p.toDebug ? debugLog_ : appLog_;
        logger->log(p.time, spdlog::source_loc{}, static_cast<spdlog::level::level_enum>(p.level),
                    spdlog::string_view_t(p.text.data(), p.text.size()));
    }
    std::deque<Pending>().swap(pending_);
    return true;
}

bool AppLogger::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == State::Open;
}

QString AppLogger::errorString() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

QString AppLogger::applicationLogPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return appPath_;
}

QString AppLogger::debugLogPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return debugPath_;
}

void AppLogger::setClock(Clock clock) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = std::move(clock);
}

std::chrono::system_clock::time_point AppLogger::now_() const {
    return clock_ ? clock_() : std::chrono::system_clock::now();
}

void AppLogger::app(int level, const std::string& text) {
    static constexpr spdlog::level::level_enum kLevels[] = {spdlog::level::debug, spdlog::level::info,
                                                            spdlog::level::warn, spdlog::level::err};
    // Out-of-range levels return before the lock is taken; 0..3 map to debug, info, warn and err.
    if (level < 0 || level > 3) return;
    std::lock_guard<std::mutex> lock(mutex_);
    write_(false, kLevels[level], text);
}

void AppLogger::debug(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    write_(true, spdlog::level::debug, text);
}

void AppLogger::write_(bool toDebug, int spdlogLevel, const std::string& text) {
    std::string folded;
    std::string_view body(text);
    // `body` points into `folded` when folding was needed; both live until the function returns.
    if (!IsOneLogLine(body)) body = folded = OneLogLine(body);
    switch (state_) {
    case State::Buffering:
        // Once 100000 messages are held, each new one pushes out the oldest and raises the drop
        // count reported at open().
        if (pending_.size() >= kMaxPending) {
            pending_.pop_front();
            ++pendingDropped_;
        }
        pending_.push_back({now_(), toDebug, spdlogLevel, std::string(body)});
        return;
    case State::Open:
        // debugLog_ is null after closeDebug(), so debug lines vanish then.
        if (auto& logger = toDebug ? debugLog_ : appLog_)
            logger->log(now_(), spdlog::source_loc{}, static_cast<spdlog::level::level_enum>(spdlogLevel),
                        spdlog::string_view_t(body.data(), body.size()));
        return;
    case State::Failed:
    case State::Closed:
        return;
    }
}

void AppLogger::flush() {
    Released::Pending app, debug;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Markers are posted under the lock but waited on outside it, so other threads can keep
        // logging while the flush waits.
        app = {appLog_, postMarker_(appLog_)};
        debug = {debugLog_, postMarker_(debugLog_)};
    }
    waitForMarker(app.logger, app.marker);
    waitForMarker(debug.logger, debug.marker);
}

void AppLogger::closeDebug() {
    Released::Pending debug;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        debug = {debugLog_, postMarker_(debugLog_)};
        // The local copy keeps the logger alive until its marker is reached, even though the
        // member is already cleared.
        debugLog_.reset();
    }
    waitForMarker(debug.logger, debug.marker);
}

void AppLogger::close() {
    Released r;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only an open logger has files to release; Buffering and Failed just drop their queue.
        if (state_ == State::Open) r = release_();
        state_ = State::Closed;
        std::deque<Pending>().swap(pending_);
    }
    finish_(r);
}

AppLogger::Released AppLogger::release_() {
    // The default is restored only if this logger is still it; with no earlier default, an
    // empty-named logger takes its place.
    if (appLog_ && spdlog::default_logger_raw() == appLog_.get()) {
        spdlog::set_default_logger(previousDefault_ ? previousDefault_ : std::make_shared<spdlog::logger>(""));
        previousDefault_.reset();
    }
    // The markers are posted before the members are cleared, while the loggers can still take
    // lines.
    Released r{std::move(pool_), {appLog_, postMarker_(appLog_)}, {debugLog_, postMarker_(debugLog_)}};
    pool_.reset();
    appLog_.reset();
    debugLog_.reset();
    return r;
}

void AppLogger::finish_(Released& r) {
    // Waits for both markers, drops the loggers, then the pool, in that order.
    waitForMarker(r.app.logger, r.app.marker);
    waitForMarker(r.debug.logger, r.debug.marker);
    r.app.logger.reset();
    r.debug.logger.reset();
    // Joins the writer thread once it has handled everything still queued; the last
    // references to the loggers and their files go with it.
    r.pool.reset();
}

}  // namespace dravo
