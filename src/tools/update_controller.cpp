/*
 * Connects the updater to the user and decides, for each run, whether a check's answer goes only
 * to the log, to message boxes, or on to a download and install. run_ records which entry point
 * started the current check (StartupCheck, MenuCheck or LinkClicked), and Checked reads it and
 * resets it. In a confirmed Full run, Downloaded either starts a setup program, or HandOver moves
 * the verified files into place and starts the upgrader for the program file itself. Launching
 * programs, opening pages and quitting go through the UpdateOptions hooks, and closing_ silences
 * every answer.
 */
#include "tools/update_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "common/prompts.h"
#include "log/log_level.h"
#include "settings/oskel_config.h"
#include "tools/upgrade_handover.h"

namespace dravo {

namespace {
const QString kUpdateTitle = QStringLiteral("Check for Updates");
}  // namespace

// options_.configure runs last, after every connection to the updater is made.
UpdateController::UpdateController(TOskelConfig& config, Prompts& prompts, UpdateOptions options, QObject* parent)
    : QObject(parent), config_(config), prompts_(prompts), options_(std::move(options)), updater_(new TUpdater(this)) {
    connect(updater_, &TUpdater::Checked, this, &UpdateController::Checked);
    connect(updater_, &TUpdater::Downloaded, this, &UpdateController::Downloaded);
    // A failed download first tells listeners that the download ended, then reports the error like
    // any other failure.
    connect(updater_, &TUpdater::DownloadFailed, this, [this](const QString& error) {
        emit DownloadEnded();
        Failed(error);
    });
    connect(updater_, &TUpdater::DownloadCancelled, this, [this] {
        run_ = Run::None;
        emit DownloadEnded();
        emit Log(kLogInfo, QStringLiteral("The download was cancelled; nothing was changed."), true);
    });
    connect(updater_, &TUpdater::DownloadProgress, this, &UpdateController::DownloadProgress);
    if (options_.configure) options_.configure(*updater_);
}

// Disconnecting first means the updater's destructor, which aborts its reply and removes files,
// emits nothing into this controller while it is being destroyed.
UpdateController::~UpdateController() {
    // A check or download still running ends here, leaving no file behind.
    updater_->disconnect(this);
    delete updater_;
}

// The address the check reads: the test's, else the setting (only https is ever fetched).
QUrl UpdateController::Address() const {
    if (!options_.address.isEmpty()) return options_.address;
    return QUrl(config_.ReadString(QStringLiteral("General"), QStringLiteral("UpdateAddress"),
                                   QString::fromLatin1(kDefaultUpdateAddress)));
}

void UpdateController::OpenPage(const QUrl& url) {
    // Without a hook, nothing is opened.
    if (options_.openUrl) options_.openUrl(url);
}

bool UpdateController::StartDetached(const QString& program, const QStringList& arguments) {
    return options_.startDetached ? options_.startDetached(program, arguments)
                                  : QProcess::startDetached(program, arguments);
}

// Without a quit hook, the request goes out as EndProgramRequested.
void UpdateController::EndProgram() {
    if (options_.quit) options_.quit();
    else emit EndProgramRequested();
}

void UpdateController::StartupCheck() {
    if (!options_.checkAtStart) return;
    if (!config_.ReadBool(QStringLiteral("General"), QStringLiteral("Check4Updates"), true)) return;
    emit Log(kLogInfo, QStringLiteral("Checking for updates"), true);
    updater_->SetAddress(Address());
    // run_ is set only when Check() accepts; a busy updater leaves the current run as it is.
    if (updater_->Check()) run_ = Run::Startup;
}

void UpdateController::MenuCheck() {
    if (updater_->Busy()) {
        // The start-up check is still running: its answer now goes to the boxes.
        if (run_ == Run::Startup) run_ = Run::Menu;
        return;
    }
    updater_->SetAddress(Address());
    if (updater_->Check()) run_ = Run::Menu;
}

void UpdateController::LinkClicked() {
    // Refused while closing or busy, so a second click during a check or download does nothing.
    if (closing_ || updater_->Busy()) return;
    updater_->SetAddress(Address());
    if (!updater_->ProgramFolderWritable()) {
        // Installed by a package manager: the package manager replaces the files, not we.
        const QUrl page = updater_->DownloadPage();
        emit Log(kLogInfo,
                 QStringLiteral("The program's folder cannot be written; opening the download page ") +
                     page.toDisplayString(),
                 true);
        OpenPage(page);
        return;
    }
    // A fresh check, so the run uses the information as it is now.
    if (updater_->Check()) run_ = Run::Full;
}

void UpdateController::Checked(const TUpdater::CheckResult& result) {
    // run_ is read and reset first. The branch that starts a download sets it to Full again, and
    // Failed resets it in any case.
    const Run run = run_;
    run_ = Run::None;
    if (closing_) return;
    using Outcome = TUpdater::Outcome;
    switch (run) {
        case Run::Startup:
            // Silent at start: no box, only the log.
            if (result.outcome == Outcome::Failed)
                emit Log(kLogInfo, QStringLiteral("Could not check for updates: ") + result.error, true);
            else if (result.outcome == Outcome::NoUpdate)
                emit Log(kLogInfo, QStringLiteral("No updates found."), true);
            break;
        case Run::Menu:
            if (result.outcome == Outcome::Failed) {
                emit Log(kLogWarning, QStringLiteral("Could not check for updates: ") + result.error, true);
                prompts_.Error(kUpdateTitle, QStringLiteral("Could not check for updates.\n\n") + result.error);
            } else if (result.outcome == Outcome::NoUpdate) {
                prompts_.Information(kUpdateTitle, QStringLiteral("No update available: version ") +
                                                       updater_->CurrentVersion() + QStringLiteral(" is the newest."));
            }
            break;
        // A Full run always returns from the switch, so the code after the switch serves only
        // Startup and Menu runs.
        case Run::Full:
            if (result.outcome == Outcome::Failed) {
                Failed(QStringLiteral("Could not check for updates: ") + result.error);
            } else if (result.outcome == Outcome::NoUpdate) {
                emit Log(kLogInfo, QStringLiteral("No updates found."), true);
            } else if (result.info.method == UpdateInfo::OpenInBrowser) {
                emit Log(kLogInfo,
                         QStringLiteral("Opening the update page ") + result.info.firstAddress.toDisplayString(), true);
                OpenPage(result.info.firstAddress);
            } else {
                // Only the program's own files are replaced: an update naming the settings file
                // (or anything else beside the program) is refused before anything is fetched.
                if (result.info.method == UpdateInfo::SelfUpgrade) {
                    if (const QString foreign = updater_->ForeignFile(); !foreign.isEmpty()) {
                        Failed(QStringLiteral("The update would replace \"%1\", which is not one of the program's "
                                              "files; it was not installed and nothing was changed.")
                                   .arg(foreign));
                        return;
                    }
                }
                // The question comes after the foreign-file check, so the user is never asked
                // about an update that would be refused.
                if (!prompts_.Question(
                        QStringLiteral("Update"),
                        QStringLiteral("A new version %1 is available. Install it now?").arg(result.info.version))) {
                    emit Log(kLogInfo,
                             QStringLiteral("The update to version %1 was not installed.").arg(result.info.version),
                             true);
                    return;
                }
                // Left empty, Download uses the program file's folder.
                QString folder;  // the program's folder
                if (result.info.method == UpdateInfo::SetupProgram) {
                    // A setup program is fetched into a private folder of its own.
                    QTemporaryDir setup(QDir::tempPath() + QStringLiteral("/DravoSetup-XXXXXX"));
                    if (!setup.isValid()) {
                        Failed(QStringLiteral("Cannot make a folder for the setup program."));
                        return;
                    }
                    // Auto-remove is off because the folder must outlive this scope for the
                    // download and for the setup program it holds.
                    setup.setAutoRemove(false);
                    folder = setup.path();
                }
                emit Log(kLogInfo, QStringLiteral("Downloading version ") + result.info.version, true);
                // Set again because it was reset above.
                run_ = Run::Full;
                emit DownloadStarted(result.info.version);
                updater_->Download(folder);
            }
            return;
        case Run::None:
            return;
    }
    // Reached only from Startup and Menu runs. An available update is logged together with its
    // message and announced; installing waits for LinkClicked.
    if (result.outcome == Outcome::UpdateAvailable) {
        QString line = QStringLiteral("Update available: version ") + result.info.version;
        if (!result.info.message.isEmpty()) line += QStringLiteral("\r\n") + result.info.message;
        emit Log(kLogInfo, line, true);
        emit UpdateAvailable();
    }
}

void UpdateController::Failed(const QString& error) {
    run_ = Run::None;
    if (closing_) return;
    emit Log(kLogError, error, true);
    prompts_.Error(QStringLiteral("Update"), error);
}

void UpdateController::CancelDownload() { updater_->CancelDownload(); }

void UpdateController::Downloaded(const QList<DownloadedFile>& files) {
    run_ = Run::None;
    emit DownloadEnded();
    // While closing, the fetched files are only deleted and nothing is installed.
    if (closing_) {
        for (const DownloadedFile& f : files) QFile::remove(f.temporary);
        return;
    }
    // No check can run during a download, so Info() still holds the information this download
    // used.
    if (updater_->Info().method == UpdateInfo::SetupProgram) {
        // Every file was verified; the first one is the setup program.
        const DownloadedFile& setup = files.first();
        QString error;
        if (!ReplaceVerified(setup.target, setup.temporary, setup.sha256, &error)) {
            Failed(error);
            return;
        }
        emit Log(kLogDebug, QStringLiteral("[upgrader] Executing setup program: ") + setup.target, true);
        if (!StartDetached(setup.target, {})) {
            Failed(QStringLiteral("Cannot start the setup program ") + setup.target);
            return;
        }
        EndProgram();
        return;
    }
    HandOver(files);
}

// Compares absolute paths to pick out the running program's file, which is left for the upgrader;
// every other file is replaced now.
void UpdateController::HandOver(const QList<DownloadedFile>& files) {
    const QString program = QFileInfo(updater_->ProgramFile()).absoluteFilePath();
    const DownloadedFile* self = nullptr;
    // Files other than the program itself are moved into place now (each checked once more).
    for (const DownloadedFile& f : files) {
        if (QFileInfo(f.target).absoluteFilePath() == program) {
            self = &f;
            continue;
        }
        QString error;
        if (!ReplaceVerified(f.target, f.temporary, f.sha256, &error)) {
            // On the first failure, every remaining .uTMP of the run is deleted and nothing
            // further is replaced.
            for (const DownloadedFile& g : files) QFile::remove(g.temporary);
            Failed(error);
            return;
        }
        emit Log(kLogInfo, QStringLiteral("Updated ") + QDir::toNativeSeparators(f.target), true);
    }
    // The list holds no program file, so the program keeps running.
    if (!self) {
        emit Log(kLogInfo, QStringLiteral("The update is installed; it takes effect when the program starts again."),
                 true);
        return;
    }
    // The program file is replaced by the updater once this process has ended.
    const UpgradeCommand cmd = BuildUpgradeCommand(QCoreApplication::applicationFilePath(), program, self->sha256,
                                                   QCoreApplication::applicationPid());
    emit Log(kLogDebug, QStringLiteral("[upgrader] Executing upgrader: ") + cmd.CommandLine(), true);
    // If the upgrader cannot start, the program's new file is deleted, while files replaced above
    // stay in place.
    if (!StartDetached(cmd.program, cmd.arguments)) {
        QFile::remove(self->temporary);
        Failed(QStringLiteral("Cannot start the updater ") + cmd.program);
        return;
    }
    EndProgram();
}

}  // namespace dravo
