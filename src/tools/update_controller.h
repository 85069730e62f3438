#pragma once
// The update runs: the quiet check at start-up, the check from the menu (answered in boxes), and
// the full run from the "Update available" notice (a fresh check, the download, every file's
// SHA-256, then the hand-over to the updater or the setup program, or the download page for a
// copy that a package manager installed). It owns the updater and the state of the running run;
// it needs no widget (QtCore and QtNetwork).
#include <QObject>
#include <QString>

#include "tools/update_check.h"

namespace dravo {

class Prompts;
class TOskelConfig;

class UpdateController : public QObject {
    Q_OBJECT
public:
    // `options.openUrl` and `options.quit` are the window's to give (opening a page needs the
    // desktop); without `quit`, EndProgramRequested asks the window to end the program.
    UpdateController(TOskelConfig& config, Prompts& prompts, UpdateOptions options, QObject* parent = nullptr);
    ~UpdateController() override;

    TUpdater& Updater() const { return *updater_; }
    // From the moment the window closes no result is acted on (a finished download is deleted).
    void SetClosing(bool on) { closing_ = on; }

    // The start-up check, when the options and General/Check4Updates allow it: silent, only logged.
    void StartupCheck();
    // Help > Check for Updates: the answer in a box (a start-up check still running hands its
    // answer to the box).
    void MenuCheck();
    // The link of the "Update available" notice: the full run. It asks before it downloads.
    void LinkClicked();
    // The progress window's Cancel: the download stops and what it fetched is deleted.
    void CancelDownload();

signals:
    // A line for the log (level as in log/log_level.h; `ui`: also in the log window).
    void Log(int level, const QString& msg, bool ui);
    // A newer version can be had: the window shows the update notice.
    void UpdateAvailable();
    // The updater or the setup program runs: the program must end now.
    void EndProgramRequested();
    // A download runs (the window shows its progress, with Cancel), moves on, and ends (done,
    // failed or cancelled). `total` is -1 while the size is not known.
    void DownloadStarted(const QString& version);
    void DownloadProgress(int file, int files, qint64 received, qint64 total);
    void DownloadEnded();

private:
    enum class Run { None, Startup, Menu, Full };
    QUrl Address() const;
    void Checked(const TUpdater::CheckResult& result);
    void Downloaded(const QList<DownloadedFile>& files);
    void Failed(const QString& error);
    void HandOver(const QList<DownloadedFile>& files);
    void OpenPage(const QUrl& url);
    bool StartDetached(const QString& program, const QStringList& arguments);
    void EndProgram();

    TOskelConfig& config_;
    Prompts& prompts_;
    UpdateOptions options_;
    TUpdater* updater_;  // a child
    Run run_ = Run::None;
    bool closing_ = false;
};

}  // namespace dravo
