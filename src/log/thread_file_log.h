#pragma once
// Appends time-stamped lines to text files on a worker thread, so the caller (usually the
// user-interface thread) never waits for the disk.
//
// Log() stamps the line with the local time of the call, "[hh:mm:ss] text" (24-hour), and
// returns at once. One worker writes the lines, so they reach their files in the order Log()
// was called. Each line is opened, appended and closed on its own: other programs may read
// or move the file between lines.
//
// A line whose file cannot be opened or written (say, its folder does not exist) is lost;
// later lines, to that file or others, are written as usual. Relative file names are taken
// against the working directory at the time of the call.
//
// Files rotate as the application's log files do: a file starts afresh when the local date
// of the line differs from that of the file's last write, or when the line would make it larger
// than the size limit. The older ones are kept beside it, numbered from the newest
// (TestShifter.1.txt) to the oldest kept (TestShifter.N.txt), which the next rotation drops.
//
// Destroying the logger waits for the line being written, if any, and drops the lines still
// waiting.
#include "log/thread_utilities.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace dravo {

class TThreadFileLog {
public:
    // The clock that stamps the lines, called by Log() on the caller's thread; empty means
    // QTime::currentTime().
    using Clock = std::function<QTime()>;

    explicit TThreadFileLog(Clock clock = {});
    ~TThreadFileLog();
    TThreadFileLog(const TThreadFileLog&) = delete;
    TThreadFileLog& operator=(const TThreadFileLog&) = delete;

    // Queues "[hh:mm:ss] text" for fileName; safe to call from any thread.
    void Log(const QString& fileName, const QString& text);

    // The size limit of a file and the rotated files kept (0: none, a full file starts afresh).
    // Lines queued from now on follow them; set from the thread that calls Log().
    void SetRotation(qint64 maxFileBytes, int maxFiles);
    qint64 MaxFileBytes() const { return maxFileBytes_; }
    int MaxFiles() const { return maxFiles_; }

    // Appends text and CR LF to fileName (created when missing) in the system's 8-bit code
    // page. Throws std::runtime_error when the file cannot be opened or written.
    static void WriteToFile(const QString& fileName, const QString& text);

private:
    struct Request;

    void HandleRequest(void* data);
    void Release(Request* request);

    // Moves fileName aside (see above) when the line of `lineBytes` written on `day` is due to
    // start a new file.
    static void RotateIfDue(const QString& fileName, qint64 lineBytes, const QDate& day, qint64 maxFileBytes,
                            int maxFiles);

    Clock clock_;
    qint64 maxFileBytes_;
    int maxFiles_;
    // Every request not yet written and freed: the worker's queue owns none of them, so
    // those it never reaches are freed from here once the worker is gone.
    std::mutex pendingMutex_;
    std::unordered_set<Request*> pending_;
    std::unique_ptr<TThreadPool> pool_;  // last: its worker uses the members above
};

}  // namespace dravo
