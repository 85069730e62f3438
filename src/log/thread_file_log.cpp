/*
 * Queues log lines from any thread and writes them on one pool worker, so lines keep the order of
 * the calls. Log() builds a Request on the caller's thread, records it in pending_ and passes the
 * raw pointer to the pool. HandleRequest rotates the target file if due, appends the line, and
 * Release unregisters and frees the request whatever happened. The destructor stops the worker
 * first, then frees whatever is still in pending_.
 */
#include "log/thread_file_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "log/app_logger.h"
#include "log/rotating_daily_sink.h"

namespace dravo {

// Rotation limits are copied in at Log() time, so SetRotation never changes lines already queued.
struct TThreadFileLog::Request {
    QString fileName;
    QString text;  // the whole line, time stamp included, without the line end
    QDate day;     // the local date of the call
    qint64 maxFileBytes = 0;
    int maxFiles = 0;
};

// A single worker thread is what keeps lines in the order of Log() calls.
TThreadFileLog::TThreadFileLog(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return QTime::currentTime(); })),
      maxFileBytes_(static_cast<qint64>(AppLogger::kMaxFileBytes)),
      maxFiles_(AppLogger::kMaxFiles),
      pool_(std::make_unique<TThreadPool>([this](void* data, TSimpleThread&) { HandleRequest(data); }, 1)) {}

TThreadFileLog::~TThreadFileLog() {
    // Resetting the pool joins the worker, so no Release can run during the loop below.
    pool_.reset();
    // The worker is gone: whatever it did not write is still listed here.
    for (Request* request : pending_) delete request;
    pending_.clear();
}

void TThreadFileLog::Log(const QString& fileName, const QString& text) {
    auto request = std::make_unique<Request>();
    // The name is made absolute now; later changes of the working directory do not move queued
    // lines.
    request->fileName = QDir::current().absoluteFilePath(fileName);
    request->text = QLatin1Char('[') + clock_().toString(QStringLiteral("hh:mm:ss")) + QLatin1String("] ") + text;
    // The day comes from the system date, not from the injected clock.
    request->day = QDate::currentDate();
    request->maxFileBytes = maxFileBytes_;
    request->maxFiles = maxFiles_;

    Request* raw = request.get();
    {
        std::lock_guard lock(pendingMutex_);
        // The set owns the request from here on; release() only stops the unique_ptr from freeing
        // it as well.
        pending_.insert(raw);
    }
    request.release();
    try {
        pool_->Add(raw);
    } catch (...) {
        // If the queue refuses the item (for example once it is finalized), it is unregistered and
        // freed here before the exception goes on.
        Release(raw);
        throw;
    }
}

void TThreadFileLog::HandleRequest(void* data) {
    auto* request = static_cast<Request*>(data);
    // Freed whether the line was written or not.
    struct ReleaseOnExit {
        TThreadFileLog* log;
        Request* request;
        ~ReleaseOnExit() { log->Release(request); }
    } release{this, request};
    // Counts the CR LF and the local 8-bit encoding, matching the bytes WriteToFile appends.
    const qint64 lineBytes = (request->text + QLatin1String("\r\n")).toLocal8Bit().size();
    RotateIfDue(request->fileName, lineBytes, request->day, request->maxFileBytes, request->maxFiles);
    WriteToFile(request->fileName, request->text);
}

void TThreadFileLog::SetRotation(qint64 maxFileBytes, int maxFiles) {
    maxFileBytes_ = maxFileBytes;
    maxFiles_ = maxFiles;
}

void TThreadFileLog::RotateIfDue(const QString& fileName, qint64 lineBytes, const QDate& day, qint64 maxFileBytes,
                                 int maxFiles) {
    const QFileInfo info(fileName);
    // A missing or empty file never rotates.
    if (!info.isFile() || info.size() == 0) return;
    const bool newDay = info.lastModified().date() != day;
    // With a limit of 1000, a size of 990 and a line of 20 bytes, 1010 > 1000 rotates.
    const bool full = info.size() + lineBytes > maxFileBytes;
    if (!newDay && !full) return;
    namespace fs = std::filesystem;
    const fs::path file(fileName.toStdU16String());
    std::error_code ec;
    if (maxFiles <= 0) {
        // With no rotated files kept, the file is deleted and WriteToFile creates it anew.
        fs::remove(file, ec);
        return;
    }
    // The same names and order as the application's log files: the oldest kept is replaced.
    // A move that fails leaves the lines where they are, and writing goes on in that file.
    for (int i = maxFiles; i >= 1; --i) {
        // Index 0 is the live file, so the last pass moves it to .1.
        const fs::path src = RotatingDailyFileSink::rotatedName(file, i - 1);
        if (!fs::exists(src, ec)) continue;
        const fs::path dst = RotatingDailyFileSink::rotatedName(file, i);
        fs::remove(dst, ec);
        fs::rename(src, dst, ec);
    }
}

void TThreadFileLog::Release(Request* request) {
    {
        std::lock_guard lock(pendingMutex_);
        pending_.erase(request);
    }
    delete request;
}

void TThreadFileLog::WriteToFile(const QString& fileName, const QString& text) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error("Cannot open " + fileName.toStdString() + ": " + file.errorString().toStdString());

    // The encoding must match the count made in HandleRequest for the size check to hold.
    const QByteArray bytes = (text + QLatin1String("\r\n")).toLocal8Bit();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    // The error text is taken before close(), so close() cannot change it.
    const QString error = file.errorString();
    file.close();
    if (!written) throw std::runtime_error("Cannot write " + fileName.toStdString() + ": " + error.toStdString());
}

}  // namespace dravo
