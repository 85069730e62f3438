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

#include "common/install_layout.h"
#include "tools/version.h"

namespace dravo {

TUpdater::TUpdater(QObject* parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {
    qRegisterMetaType<dravo::TUpdater::CheckResult>();
    currentVersion_ = GetFileVersion();
    address_ = QUrl(QString::fromLatin1(kDefaultUpdateAddress));
    programFile_ = QCoreApplication::applicationFilePath();
    // A redirect may never lead from https to plain http.
    nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    nam_->setTransferTimeout(30000);
}

TUpdater::~TUpdater() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    // A download cut short leaves nothing behind.
    if (file_) file_->remove();
    for (const DownloadedFile& f : done_) QFile::remove(f.temporary);
}

void TUpdater::SetSslConfiguration(const QSslConfiguration& config) { ssl_ = config; }

void TUpdater::SetTransferTimeout(int ms) { nam_->setTransferTimeout(ms); }

QNetworkReply* TUpdater::Get(const QUrl& url) {
    QNetworkRequest request(url);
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

QString TUpdater::ErrorText(QNetworkReply* reply) const {
    QString text = reply->errorString();
    if (!sslErrors_.isEmpty()) text += QStringLiteral(" (") + sslErrors_.join(QStringLiteral("; ")) + QLatin1Char(')');
    return text;
}

void TUpdater::Finish(const CheckResult& result) {
    // Answer from the event loop, never from inside Check().
    pendingResult_ = true;
    QTimer::singleShot(0, this, [this, result] {
        pendingResult_ = false;
        emit Checked(result);
    });
}

bool TUpdater::Check() {
    if (Busy()) return false;
    if (!address_.isValid() || address_.scheme() != QLatin1String("https") || address_.host().isEmpty()) {
        Finish({Outcome::Failed,
                QStringLiteral("The update address is not an https address: ") + address_.toDisplayString(), {}});
        return true;
    }
    reply_ = Get(address_);
    QNetworkReply* reply = reply_;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxInfoBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &TUpdater::InfoFinished);
    return true;
}

void TUpdater::InfoFinished() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply) return;
    reply->deleteLater();
    CheckResult result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->error() == QNetworkReply::OperationCanceledError
                           ? QStringLiteral("The update information is too long.")
                           : ErrorText(reply);
    } else if (status != 200) {
        result.error = QStringLiteral("The update server answered %1.").arg(status);
    } else {
        result.info = ParseUpdateInfo(reply->readAll());
        if (!result.info.valid) {
            result.error = QStringLiteral("The update information holds no version.");
        } else {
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
    const QString name = QUrl::fromPercentEncoding(encoded.mid(encoded.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    return QDir(folder).filePath(name);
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
    QTemporaryFile probe(dir + QStringLiteral("/.dravo-update-probe-XXXXXX"));
    return probe.open();  // the file system answers: read-only mounts and ACLs count too
}

bool TUpdater::Download(const QString& folder) {
    if (Busy()) return false;
    folder_ = folder.isEmpty() ? QFileInfo(programFile_).absolutePath() : folder;
    nextFile_ = 0;
    done_.clear();
    if (info_.files.isEmpty()) {
        QTimer::singleShot(0, this, [this] { FailDownload(QStringLiteral("The update lists no file to download.")); });
        pendingResult_ = true;
        return true;
    }
    StartNextDownload();
    return true;
}

void TUpdater::StartNextDownload() {
    pendingResult_ = false;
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
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString error = file_->errorString();
        file_.reset();
        FailDownload(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(target) + QStringLiteral(".uTMP: ") +
                     error);
        return;
    }
    hash_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    reply_ = Get(f.url);
    connect(reply_, &QNetworkReply::readyRead, this, &TUpdater::DownloadData);
    connect(reply_, &QNetworkReply::finished, this, &TUpdater::DownloadFinished);
}

void TUpdater::DownloadData() {
    if (!reply_ || !file_) return;
    const QByteArray chunk = reply_->readAll();
    hash_->addData(chunk);
    if (file_->write(chunk) != chunk.size()) {
        reply_->abort();  // DownloadFinished reports it
    }
}

void TUpdater::DownloadFinished() {
    DownloadData();  // what is left in the reply
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    if (!reply || !file_) return;
    reply->deleteLater();
    const UpdateFile& f = info_.files[nextFile_];
    const QString name = f.url.fileName();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool written = file_->flush() && file_->error() == QFileDevice::NoError;
    file_->close();
    if (reply->error() != QNetworkReply::NoError || status != 200 || !written) {
        const QString why = reply->error() != QNetworkReply::NoError ? ErrorText(reply)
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
    done_.append({file_->fileName().chopped(5), file_->fileName(), f.sha256});
    file_.reset();
    ++nextFile_;
    StartNextDownload();
}

void TUpdater::FailDownload(const QString& error) {
    pendingResult_ = false;
    for (const DownloadedFile& f : done_) QFile::remove(f.temporary);
    done_.clear();
    emit DownloadFailed(error);
}

}  // namespace dravo
