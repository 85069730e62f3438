/*
 * Fetches the update information and the update's files over https, driven entirely by
 * QNetworkReply signals on the event loop. Check() starts one reply. Its readyRead and finished
 * slots (InfoData, InfoFinished) keep at most kMaxInfoBytes of the answer and then emit Checked
 * once. Download() walks info_.files one at a time: StartNextDownload opens a .uTMP file and a
 * SHA-256 hash, DownloadData streams into both, and DownloadFinished verifies the file and chains
 * to the next one. reply_ and pendingResult_ together make up Busy(), so a check and a download
 * never overlap, and verified files wait in done_ until Downloaded hands them over.
 */
#include "tools/update_check.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>

#include "common/install_layout.h"
#include "tools/version.h"

namespace dravo {

// The version read here once is both sent in the User-Agent and compared against the version that
// a check reads.
TUpdater::TUpdater(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {
    // Registered so that CheckResult can be carried by queued connections.
    qRegisterMetaType<dravo::TUpdater::CheckResult>();
    currentVersion_ = GetFileVersion();
    address_ = QUrl(QString::fromLatin1(kDefaultUpdateAddress));
    programFile_ = QCoreApplication::applicationFilePath();
    // A redirect may never lead from https to plain http.
    nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    nam_->setTransferTimeout(kTransferTimeoutMs);
    // Unlike the transfer timeout, this deadline fires even while a server keeps trickling bytes.
    // Aborting makes the reply finish, so InfoFinished runs and sees checkTimedOut_.
    checkTimer_.setSingleShot(true);
    connect(&checkTimer_, &QTimer::timeout, this, [this] {
        if (!reply_) return;
        checkTimedOut_ = true;
        reply_->abort();  // InfoFinished says why
    });
}

// Disconnecting first keeps abort() from running InfoFinished or DownloadFinished on an object
// being destroyed, which would emit signals and, during a download, could start the next file.
TUpdater::~TUpdater() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    // A download cut short leaves nothing behind.
    if (file_) file_->remove();
    // Verified files that Downloaded has not handed over are deleted too; after a handover done_
    // is empty.
    for (const DownloadedFile& f : done_) QFile::remove(f.temporary);
}

void TUpdater::SetSslConfiguration(const QSslConfiguration& config) { ssl_ = config; }

void TUpdater::SetTransferTimeout(int ms) { nam_->setTransferTimeout(ms); }

// Builds every request, for both the check and the downloads, so each one gets the same TLS
// settings and User-Agent. Because sslErrors_ is cleared here, ErrorText reports only the errors
// of the latest request.
QNetworkReply* TUpdater::Get(const QUrl& url) {
    QNetworkRequest request(url);
    // A configuration from SetSslConfiguration replaces the default as a whole; only the verify
    // mode is forced afterwards.
    QSslConfiguration ssl = ssl_ ? *ssl_ : QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);  // never relaxed
    request.setSslConfiguration(ssl);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("DravoWheelConfig/") + currentVersion_);
    sslErrors_.clear();
    QNetworkReply* reply = nam_->get(request);
    // The errors are only remembered for the message; they are never ignored.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& e : errors) sslErrors_ << e.errorString();
    });
    return reply;
}

// Example: 60000 ms gives "60" and 1500 ms gives "1.5", because 'g' with 3 significant digits
// drops trailing zeros.
QString TUpdater::NoAnswerText(std::chrono::milliseconds waited) {
    return QStringLiteral("The update server did not answer within %1 s.")
        .arg(QString::number(static_cast<double>(waited.count()) / 1000.0, 'g', 3));
}

// Appends the TLS errors gathered by Get to the reply's own message, joined with "; " inside
// parentheses; with no TLS errors, the message stands alone.
QString TUpdater::ErrorText(QNetworkReply* reply) const {
    QString text = reply->errorString();
    if (!sslErrors_.isEmpty()) text += QStringLiteral(" (") + sslErrors_.join(QStringLiteral("; ")) + QLatin1Char(')');
    return text;
}

// Used for a check that fails before any request is made. UpdateController sets run_ only after
// Check() returns true, so a direct emit would reach its Checked slot while the run is still None.
// pendingResult_ keeps Busy() true until the queued emit.
void TUpdater::Finish(const CheckResult& result) {
    // Answer from the event loop, never from inside Check().
    pendingResult_ = true;
    QTimer::singleShot(0, this, [this, result] {
        pendingResult_ = false;
        emit Checked(result);
    });
}

// Returns true whenever a Checked signal will follow, a rejected address included; it returns
// false only when busy.
bool TUpdater::Check() {
    if (Busy()) return false;
    if (!address_.isValid() || address_.scheme() != QLatin1String("https") || address_.host().isEmpty()) {
        Finish({Outcome::Failed,
                QStringLiteral("The update address is not an https address: ") + address_.toDisplayString(), {}});
        return true;
    }
    infoText_.clear();
    infoTooLong_ = false;
    checkTimedOut_ = false;
    reply_ = Get(address_);
    // The deadline starts together with the request; InfoFinished stops it.
    checkTimer_.start(checkDeadline_);
    // A buffer one byte past the limit is enough to show that an answer is too long, without
    // holding any more of it.
    reply_->setReadBufferSize(kMaxInfoBytes + 1);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        // A stated length over the limit ends the transfer before its body.
        const QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        // Example: a stated Content-Length of 262145 is one byte over kMaxInfoBytes (262144) and
        // aborts. A reply without the header is limited only by InfoData.
        if (length.isValid() && length.toLongLong() > kMaxInfoBytes) {
            infoTooLong_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, &TUpdater::InfoData);
    connect(reply_, &QNetworkReply::finished, this, &TUpdater::InfoFinished);
    return true;
}

// Runs on each readyRead and once more from InfoFinished. Example: with 262000 bytes already kept,
// a read asks for 145, so the total can reach 262145, which proves the answer is too long.
void TUpdater::InfoData() {
    if (!reply_ || infoTooLong_) return;
    // Never more than the limit is kept, on every read.
    infoText_ += reply_->read(kMaxInfoBytes + 1 - infoText_.size());
    // At limit + 1 the partial text is dropped, so nothing of an oversize answer is ever parsed.
    if (infoText_.size() > kMaxInfoBytes) {
        infoTooLong_ = true;
        infoText_.clear();
        reply_->abort();
    }
}

void TUpdater::InfoFinished() {
    InfoData();  // what is left in the reply
    // Taking reply_ and clearing it first means a nested or repeated call finds it null and
    // returns, so Checked is emitted once per check. Clearing it also makes Busy() false before
    // Checked is emitted.
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply) return;
    checkTimer_.stop();
    // Deleted later so that it can still be read below.
    reply->deleteLater();
    CheckResult result;
    // 0 when no HTTP answer arrived.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Bytes still waiting after InfoData mean more arrived than could be kept. The order of the
    // branches picks the message: too long beats both timeouts, which beat network errors, which
    // beat the HTTP status.
    if (infoTooLong_ || reply->bytesAvailable() > 0) {
        result.error = QStringLiteral("The update information is too long.");
    } else if (checkTimedOut_) {
        result.error = NoAnswerText(checkDeadline_);
    } else if (reply->error() == QNetworkReply::OperationCanceledError) {
        // Nothing here cancels it: the network layer did, after a time without any data.
        result.error = NoAnswerText(std::chrono::milliseconds(nam_->transferTimeout()));
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = ErrorText(reply);
    } else if (status != 200) {
        result.error = QStringLiteral("The update server answered %1.").arg(status);
    } else {
        result.info = ParseUpdateInfo(infoText_);
        if (!result.info.valid) {
            result.error = QStringLiteral("The update information holds no version.");
        } else {
            // Only a valid answer replaces info_, so Info(), ForeignFile(), DownloadPage() and
            // Download() keep the last good information after a failed check.
            info_ = result.info;
            result.outcome = IsUpdateAvailable(info_, currentVersion_) ? Outcome::UpdateAvailable : Outcome::NoUpdate;
        }
    }
    emit Checked(result);
}

QString TUpdater::TargetFor(const QUrl& url, const QString& folder) {
    // Only the last part of the address's path names the file: it never leaves `folder`. The
    // part is taken before decoding, so an encoded slash cannot make a path of it.
    const QString encoded = url.path(QUrl::FullyEncoded);
    // Example: the path /a/b%2Fc gives "b%2Fc", which decodes to "b/c" and is refused below, while
    // /a/setup.exe gives setup.exe inside folder. A path ending in '/' gives an empty name.
    const QString name = QUrl::fromPercentEncoding(encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    return QDir(folder).filePath(name);
}

// Compares bare file names. The suffix copies the program's own ".exe" with its case, so a program
// file ending in ".EXE" allows "dravoctl.EXE" but not "dravoctl.exe", because == is
// case-sensitive.
bool TUpdater::IsProgramsOwnFile(const QString& name) const {
    const QString program = QFileInfo(programFile_).fileName();
    const QString suffix = program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? program.right(4) : QString();
    return !program.isEmpty() && (name == program || name == QStringLiteral("dravoctl") + suffix);
}

// Names are judged against the program's folder, not the download folder. An address naming no
// file counts as foreign and is reported in its display form.
QString TUpdater::ForeignFile() const {
    const QString folder = QFileInfo(programFile_).absolutePath();
    for (const UpdateFile& f : info_.files) {
        const QString target = TargetFor(f.url, folder);
        const QString name = target.isEmpty() ? f.url.toDisplayString() : QFileInfo(target).fileName();
        if (target.isEmpty() || !IsProgramsOwnFile(name)) return name;
    }
    return {};
}

QUrl TUpdater::DownloadPage() const {
    if (info_.method == UpdateInfo::OpenInBrowser && !info_.firstAddress.isEmpty()) return info_.firstAddress;
    QUrl root;
    root.setScheme(QStringLiteral("https"));
    root.setHost(address_.host());
    if (address_.port() > 0) root.setPort(address_.port());
    root.setPath(QStringLiteral("/"));
    return root;
}

bool TUpdater::ProgramFolderWritable() const {
    const QString dir = QFileInfo(programFile_).absolutePath();
    if (!QFileInfo(dir).isDir()) return false;
    // An installed copy (the Debian package, cmake --install) is its package manager's to replace,
    // even where it could be written (run by root).
    if (!InstalledUdevRule(dir).isEmpty()) return false;
    // The probe is removed when it goes out of scope.
    QTemporaryFile probe(dir + QStringLiteral("/.dravo-update-probe-XXXXXX"));
    return probe.open();  // the file system answers: read-only mounts and ACLs count too
}

// Works from info_ of the last valid check. Returns true whenever an answer signal will follow.
bool TUpdater::Download(const QString& folder) {
    if (Busy()) return false;
    folder_ = folder.isEmpty() ? QFileInfo(programFile_).absolutePath() : folder;
    nextFile_ = 0;
    cancelled_ = false;
    done_.clear();
    if (info_.files.isEmpty()) {
        // Queued for the same reason as in Finish. pendingResult_ is set before control returns,
        // so Busy() is already true.
        QTimer::singleShot(0, this, [this] { FailDownload(QStringLiteral("The update lists no file to download.")); });
        pendingResult_ = true;
        return true;
    }
    StartNextDownload();
    return true;
}

// Runs once per file, first from Download and then from DownloadFinished after each verified file.
// pendingResult_ is cleared because either a new reply or a final signal takes over.
void TUpdater::StartNextDownload() {
    pendingResult_ = false;
    // Every file is verified: the list goes to the receiver, which from here on owns the .uTMP
    // files.
    if (nextFile_ >= info_.files.size()) {
        const QList<DownloadedFile> files = done_;
        done_.clear();  // handed over: no longer ours to delete
        emit Downloaded(files);
        return;
    }
    const UpdateFile& f = info_.files[nextFile_];
    const QString target = TargetFor(f.url, folder_);
    if (target.isEmpty()) {
        FailDownload(QStringLiteral("The update address names no file: ") + f.url.toDisplayString());
        return;
    }
    file_ = std::make_unique<QFile>(target + QStringLiteral(".uTMP"));
    // A new file of our own: whatever had that name goes first, and a link planted there after
    // that makes the open fail instead of being followed.
    QFile::remove(file_->fileName());
    if (!file_->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString error = file_->errorString();
        file_.reset();
        FailDownload(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(target) + QStringLiteral(".uTMP: ") +
                     error);
        return;
    }
    // A fresh hash and fresh counters for each file; the limit follows nextFile_.
    hash_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    received_ = 0;
    tooLarge_ = false;
    reply_ = Get(f.url);
    // The file goes to the disk as it comes: at most this much of it waits in memory.
    reply_->setReadBufferSize(kReadBufferBytes);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        // Example: a file stated as 5000 bytes whose header says 6000 is aborted before its body
        // arrives.
        if (length.isValid() && length.toLongLong() > DownloadLimit()) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::readyRead, this, &TUpdater::DownloadData);
    connect(reply_, &QNetworkReply::finished, this, &TUpdater::DownloadFinished);
}

// Example: a stated size of 3000000 with the default ceiling gives 3000000; a stated size of -1
// gives the ceiling of 268435456; a stated size above the ceiling is capped to it.
qint64 TUpdater::DownloadLimit() const {
    const qint64 stated = nextFile_ < info_.files.size() ? info_.files[nextFile_].size : -1;
    return stated >= 0 ? std::min(stated, maxDownloadBytes_) : maxDownloadBytes_;
}

void TUpdater::CancelDownload() {
    // Acts only while a download reply and file exist; during a check it does nothing.
    if (!reply_ || !file_) return;
    cancelled_ = true;
    reply_->abort();  // DownloadFinished deletes what was fetched
}

// Drains everything buffered on each readyRead, since the reply holds at most kReadBufferBytes.
void TUpdater::DownloadData() {
    if (!reply_ || !file_ || tooLarge_) return;
    const qint64 limit = DownloadLimit();
    while (reply_->bytesAvailable() > 0) {
        // Checked on every read: never a byte past the limit reaches the disk.
        const QByteArray chunk = reply_->read(std::min<qint64>(kReadBufferBytes, limit - received_ + 1));
        if (chunk.isEmpty()) break;
        received_ += chunk.size();
        // Example: with a limit of 1000 and 990 bytes received, the read may take 11 bytes; if it
        // does, received_ becomes 1001 and the download aborts.
        if (received_ > limit) {
            tooLarge_ = true;
            reply_->abort();  // DownloadFinished reports it
            return;
        }
        // Hashed after the limit check, so the hash covers exactly the bytes that are written.
        hash_->addData(chunk);
        if (file_->write(chunk) != chunk.size()) {
            reply_->abort();  // DownloadFinished reports it
            return;
        }
    }
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    const qint64 stated = info_.files[nextFile_].size;
    // The size the information states takes precedence over Content-Length; the total is -1 when
    // neither is known.
    const qint64 total = stated >= 0 ? stated : length.isValid() ? length.toLongLong() : -1;
    emit DownloadProgress(nextFile_, static_cast<int>(info_.files.size()), received_, total);
}

// Checks run in this order: cancellation, then size, network error, HTTP status and write error,
// and finally the hash.
void TUpdater::DownloadFinished() {
    DownloadData();  // what is left in the reply
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply || !file_) return;
    reply->deleteLater();
    const UpdateFile& f = info_.files[nextFile_];
    const QString name = f.url.fileName();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Flushed before closing so that a write error shows up here and is not lost in close().
    const bool written = file_->flush() && file_->error() == QFileDevice::NoError;
    file_->close();
    if (cancelled_) {
        file_->remove();
        file_.reset();
        pendingResult_ = false;
        for (const DownloadedFile& d : done_) QFile::remove(d.temporary);
        done_.clear();
        emit DownloadCancelled();
        return;
    }
    if (tooLarge_ || reply->error() != QNetworkReply::NoError || status != 200 || !written) {
        const QString why = tooLarge_ ? QStringLiteral("it is larger than %1 bytes").arg(DownloadLimit())
                            : reply->error() != QNetworkReply::NoError ? ErrorText(reply)
                            : status != 200 ? QStringLiteral("the server answered %1").arg(status)
                                            : file_->errorString();
        file_->remove();
        file_.reset();
        FailDownload(QStringLiteral("The download of ") + name + QStringLiteral(" failed: ") + why);
        return;
    }
    if (hash_->result() != f.sha256) {
        const QString path = QDir::toNativeSeparators(file_->fileName());
        file_->remove();
        file_.reset();
        FailDownload(QStringLiteral("The download of ") + name +
                     QStringLiteral(" does not match its SHA-256 and was deleted: ") + path);
        return;
    }
    // The target is the temporary name without its 5-character ".uTMP".
    done_.append({file_->fileName().chopped(5), file_->fileName(), f.sha256});
    file_.reset();
    // Moves on to the next file; the chain ends in StartNextDownload emitting Downloaded, or in a
    // failure.
    ++nextFile_;
    StartNextDownload();
}

// The shared end of every failed run. Each caller has already removed or never opened the current
// file, so only the earlier verified files are left to delete.
void TUpdater::FailDownload(const QString& error) {
    pendingResult_ = false;
    for (const DownloadedFile& f : done_) QFile::remove(f.temporary);
    done_.clear();
    emit DownloadFailed(error);
}

}  // namespace dravo
