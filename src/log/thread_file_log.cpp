#include "log/thread_file_log.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace dravo {

struct TThreadFileLog::Request {
    QString fileName;
    QString text;  // the whole line, time stamp included, without the line end
};

TThreadFileLog::TThreadFileLog(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return QTime::currentTime(); })),
      pool_(std::make_unique<TThreadPool>([this](void* data, TSimpleThread&) { HandleRequest(data); }, 1)) {}

TThreadFileLog::~TThreadFileLog() {
    pool_.reset();
    // The worker is gone: whatever it did not write is still listed here.
    for (Request* request : pending_) delete request;
    pending_.clear();
}

void TThreadFileLog::Log(const QString& fileName, const QString& text) {
    auto request = std::make_unique<Request>();
    request->fileName = QDir::current().absoluteFilePath(fileName);
    request->text = QLatin1Char('[') + clock_().toString(QStringLiteral("hh:mm:ss")) + QLatin1String("] ") + text;

    Request* raw = request.get();
    {
        std::lock_guard lock(pendingMutex_);
        pending_.insert(raw);
    }
    request.release();
    try {
        pool_->Add(raw);
    } catch (...) {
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
    WriteToFile(request->fileName, request->text);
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

    const QByteArray bytes = (text + QLatin1String("\r\n")).toLocal8Bit();
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written) throw std::runtime_error("Cannot write " + fileName.toStdString() + ": " + error.toStdString());
}

}  // namespace dravo
