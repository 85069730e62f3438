#pragma once
// The update check: reads the update information from an https address, tells whether a newer
// version can be had, and downloads its files next to their targets with the extra extension
// ".uTMP", checking each file's SHA-256 against the one the information gives.
//
// Everything runs on the event loop and nothing waits: Check() and Download() return at once
// and answer with a signal. Certificates are checked with the system's trust (or the one a test
// gives); a peer that cannot be verified ends the check with an error. A check has a deadline as
// a whole (a server that sends a byte now and then never ends it otherwise) and a transfer ends
// after a time without any data; either is said as such. No timer runs between checks.
#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "tools/update_info.h"

class QCryptographicHash;
class QFile;
class QNetworkAccessManager;

namespace dravo {

inline constexpr char kDefaultUpdateAddress[] = "https://www.dravo-racing.com/updates/DravoWheelConfig.txt";

// What the main window lets tests change about updates.
struct UpdateOptions {
    bool checkAtStart = true;  // false: no start-up check, whatever General/Check4Updates says
    QUrl address;              // empty: the setting General/UpdateAddress (default above)
    // Called on the new updater before it is used (a test trusts its own certificate authority
    // or names another program file here).
    std::function<void(class TUpdater&)> configure;
    // Starts a program that outlives this one; default QProcess::startDetached.
    std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
    // Opens a web page in the default browser; default QDesktopServices::openUrl.
    std::function<bool(const QUrl&)> openUrl;
    // Ends the program after the hand-over; default: close the main window and quit.
    std::function<void()> quit;
};

// A verified download: its place, and the file holding it until it is moved there.
struct DownloadedFile {
    QString target;
    QString temporary;  // target + ".uTMP" (or in a private folder for a setup program)
    QByteArray sha256;
};

class TUpdater : public QObject {
    Q_OBJECT
public:
    enum class Outcome { UpdateAvailable, NoUpdate, Failed };
    struct CheckResult {
        Outcome outcome = Outcome::Failed;
        QString error;  // for Failed
        UpdateInfo info;
    };

    // The largest update information read; a longer answer is refused.
    static constexpr qint64 kMaxInfoBytes = 256 * 1024;
    // The largest file downloaded, whatever the information states: the program and a setup
    // program are a few megabytes.
    static constexpr qint64 kMaxDownloadBytes = 256ll * 1024 * 1024;
    // How much of an answer waits in memory before it is written out (or refused).
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;
    // The longest a check may take, from Check() to its answer.
    static constexpr std::chrono::milliseconds kCheckDeadline{60000};
    // The longest a transfer may go without any data.
    static constexpr int kTransferTimeoutMs = 30000;

    explicit TUpdater(QObject* parent = nullptr);
    ~TUpdater() override;

    void SetCurrentVersion(const QString& version) { currentVersion_ = version; }
    QString CurrentVersion() const { return currentVersion_; }
    void SetAddress(const QUrl& address) { address_ = address; }
    QUrl Address() const { return address_; }
    // Replaces the TLS settings (the peer is always verified; a test adds its own authority).
    void SetSslConfiguration(const QSslConfiguration& config);
    // The program file that a self-upgrade replaces (default: the running program).
    void SetProgramFile(const QString& path) { programFile_ = path; }
    QString ProgramFile() const { return programFile_; }
    // Milliseconds without any data before a transfer is given up.
    void SetTransferTimeout(int ms);
    // The whole check's deadline (default kCheckDeadline); for the next Check().
    void SetCheckDeadline(std::chrono::milliseconds deadline) { checkDeadline_ = deadline; }
    // The ceiling for one downloaded file (default kMaxDownloadBytes); a file whose size the
    // information states may not be larger than stated either.
    void SetMaxDownloadBytes(qint64 bytes) { maxDownloadBytes_ = bytes; }

    bool Busy() const { return reply_ != nullptr || pendingResult_; }
    // The information of the last check that read one.
    const UpdateInfo& Info() const { return info_; }

    // Reads the update information; Checked() follows. False when a check or download is running.
    bool Check();
    // Downloads the files of the last check (into `folder`; empty: the program file's folder) and
    // verifies each; Downloaded() or DownloadFailed() follows. A file that does not match its
    // SHA-256 is deleted, and so is every file this run fetched before.
    bool Download(const QString& folder = {});
    // Stops a download: what it fetched is deleted and DownloadCancelled() follows.
    void CancelDownload();

    // The file name that `url` is saved as in `folder`; empty when the address names none.
    static QString TargetFor(const QUrl& url, const QString& folder);
    // True when an update may replace the file `name` beside the program: the program file itself
    // and dravoctl. Everything else there (the settings file, the profiles, the logs) is the
    // user's, whatever an update lists.
    bool IsProgramsOwnFile(const QString& name) const;
    // The first file of the last check's information that is not the program's own (the name
    // it would have beside the program); empty when every file is.
    QString ForeignFile() const;
    // The page a user can fetch the update from by hand: the first listed address for an update
    // that is opened in the browser, else the root of the update server.
    QUrl DownloadPage() const;
    // True when files can be written beside the program and it is not an installed copy (the
    // package manager replaces those).
    bool ProgramFolderWritable() const;

signals:
    void Checked(const dravo::TUpdater::CheckResult& result);
    void Downloaded(const QList<dravo::DownloadedFile>& files);
    void DownloadFailed(const QString& error);
    void DownloadCancelled();
    // File `file` (0-based) of `files`: `received` bytes of `total` (-1 while the size is not known).
    void DownloadProgress(int file, int files, qint64 received, qint64 total);

private:
    QNetworkReply* Get(const QUrl& url);
    void InfoData();
    void InfoFinished();
    qint64 DownloadLimit() const;
    void StartNextDownload();
    void DownloadData();
    void DownloadFinished();
    void FailDownload(const QString& error);
    void Finish(const CheckResult& result);
    QString ErrorText(QNetworkReply* reply) const;
    static QString NoAnswerText(std::chrono::milliseconds waited);

    QNetworkAccessManager* nam_;
    std::optional<QSslConfiguration> ssl_;
    QString currentVersion_;
    QUrl address_;
    QString programFile_;
    UpdateInfo info_;
    QPointer<QNetworkReply> reply_;
    QStringList sslErrors_;
    QByteArray infoText_;
    bool infoTooLong_ = false;
    std::chrono::milliseconds checkDeadline_ = kCheckDeadline;
    QTimer checkTimer_;
    bool checkTimedOut_ = false;
    qint64 maxDownloadBytes_ = kMaxDownloadBytes;
    qint64 received_ = 0;
    bool tooLarge_ = false;
    bool cancelled_ = false;
    bool pendingResult_ = false;
    // The download run.
    QString folder_;
    int nextFile_ = 0;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<QCryptographicHash> hash_;
    QList<DownloadedFile> done_;
};

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::TUpdater::CheckResult)
