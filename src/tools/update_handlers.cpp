// The main window's handlers of the about box and the update check: the start-up check, the
// menu check, and the full run started from the "Update available" notice.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app/main_form.h"
#include "common/ui/prompts.h"
#include "log/ui/notification_stack.h"
#include "settings/oskel_config.h"
#include "tools/about_form.h"
#include "tools/upgrade_handover.h"

namespace dravo {

namespace {
const QString kUpdateTitle = QStringLiteral("Check for Updates");

bool StartDetached(const UpdateOptions& o, const QString& program, const QStringList& args) {
    return o.startDetached ? o.startDetached(program, args) : QProcess::startDetached(program, args);
}

void OpenPage(const UpdateOptions& o, const QUrl& url) {
    if (o.openUrl) o.openUrl(url);
    else QDesktopServices::openUrl(url);
}

void EndProgram(const UpdateOptions& o, QWidget* window) {
    if (o.quit) {
        o.quit();
    } else {
        window->close();
        QCoreApplication::quit();
    }
}
}  // namespace

void TMainForm::CreateUpdater() {
    FormAbout = new TFormAbout(this);
    Updater = new TUpdater(this);
    connect(Updater, &TUpdater::Checked, this, &TMainForm::UpdateChecked);
    connect(Updater, &TUpdater::Downloaded, this, &TMainForm::UpdateDownloaded);
    connect(Updater, &TUpdater::DownloadFailed, this, &TMainForm::UpdateFailed);
    if (options_.updates.configure) options_.updates.configure(*Updater);
    // The link of the "Update available" notice starts the update.
    FStack->SetUpdateHandler([this] { UpdateLinkClicked(); });
}

void TMainForm::mMenuAboutClick() {
    // Modal to the program, but no nested event loop: the box closes by itself with OK.
    FormAbout->setWindowModality(Qt::ApplicationModal);
    FormAbout->show();
    FormAbout->raise();
    FormAbout->activateWindow();
}

namespace {
// The address the check reads: the test's, else the setting (only https is ever fetched).
QUrl UpdateAddress(const UpdateOptions& options, TOskelConfig& config) {
    if (!options.address.isEmpty()) return options.address;
    return QUrl(config.ReadString(QStringLiteral("General"), QStringLiteral("UpdateAddress"),
                                  QString::fromLatin1(kDefaultUpdateAddress)));
}
}  // namespace

void TMainForm::StartupUpdateCheck() {
    if (!options_.updates.checkAtStart) return;
    if (!config_->ReadBool(QStringLiteral("General"), QStringLiteral("Check4Updates"), true)) return;
    SetSysLog(1, QStringLiteral("Checking for updates"), true);
    Updater->SetAddress(UpdateAddress(options_.updates, *config_));
    if (Updater->Check()) updateRun_ = UpdateRun::Startup;
}

void TMainForm::mMenuCheckUpdatesClick() {
    if (Updater->Busy()) {
        // The start-up check is still running: its answer now goes to the boxes.
        if (updateRun_ == UpdateRun::Startup) updateRun_ = UpdateRun::Menu;
        return;
    }
    Updater->SetAddress(UpdateAddress(options_.updates, *config_));
    if (Updater->Check()) updateRun_ = UpdateRun::Menu;
}

void TMainForm::UpdateLinkClicked() {
    if (Closing || Updater->Busy()) return;
    Updater->SetAddress(UpdateAddress(options_.updates, *config_));
    if (!Updater->ProgramFolderWritable()) {
        // Installed by a package manager: the package manager replaces the files, not we.
        const QUrl page = Updater->DownloadPage();
        SetSysLog(1, QStringLiteral("The program's folder cannot be written; opening the download page ") +
                         page.toDisplayString(), true);
        OpenPage(options_.updates, page);
        return;
    }
    // A fresh check, so the run uses the information as it is now.
    if (Updater->Check()) updateRun_ = UpdateRun::Full;
}

void TMainForm::UpdateChecked(const TUpdater::CheckResult& result) {
    const UpdateRun run = updateRun_;
    updateRun_ = UpdateRun::None;
    if (Closing) return;
    using Outcome = TUpdater::Outcome;
    switch (run) {
        case UpdateRun::Startup:
            // Silent at start: no box, only the log.
            if (result.outcome == Outcome::Failed)
                SetSysLog(1, QStringLiteral("Could not check for updates: ") + result.error, true);
            else if (result.outcome == Outcome::NoUpdate)
                SetSysLog(1, QStringLiteral("No updates found."), true);
            break;
        case UpdateRun::Menu:
            if (result.outcome == Outcome::Failed) {
                SetSysLog(2, QStringLiteral("Could not check for updates: ") + result.error, true);
                prompts_->Error(this, kUpdateTitle, QStringLiteral("Could not check for updates.\n\n") + result.error);
            } else if (result.outcome == Outcome::NoUpdate) {
                prompts_->Information(this, kUpdateTitle,
                                      QStringLiteral("No update available: version ") + Updater->CurrentVersion() +
                                          QStringLiteral(" is the newest."));
            }
            break;
        case UpdateRun::Full:
            if (result.outcome == Outcome::Failed) {
                UpdateFailed(QStringLiteral("Could not check for updates: ") + result.error);
            } else if (result.outcome == Outcome::NoUpdate) {
                SetSysLog(1, QStringLiteral("No updates found."), true);
            } else if (result.info.method == UpdateInfo::OpenInBrowser) {
                SetSysLog(1, QStringLiteral("Opening the update page ") + result.info.firstAddress.toDisplayString(), true);
                OpenPage(options_.updates, result.info.firstAddress);
            } else {
                QString folder;  // the program's folder
                if (result.info.method == UpdateInfo::SetupProgram) {
                    // A setup program is fetched into a private folder of its own.
                    QTemporaryDir setup(QDir::tempPath() + QStringLiteral("/DravoSetup-XXXXXX"));
                    if (!setup.isValid()) {
                        UpdateFailed(QStringLiteral("Cannot make a folder for the setup program."));
                        return;
                    }
                    setup.setAutoRemove(false);
                    folder = setup.path();
                }
                SetSysLog(1, QStringLiteral("Downloading version ") + result.info.version, true);
                updateRun_ = UpdateRun::Full;
                Updater->Download(folder);
            }
            return;
        case UpdateRun::None:
            return;
    }
    if (result.outcome == Outcome::UpdateAvailable) {
        QString line = QStringLiteral("Update available: version ") + result.info.version;
        if (!result.info.message.isEmpty()) line += QStringLiteral("\r\n") + result.info.message;
        SetSysLog(1, line, true);
        Notify(QStringLiteral("Update available"), 20000, true);
    }
}

void TMainForm::UpdateFailed(const QString& error) {
    updateRun_ = UpdateRun::None;
    if (Closing) return;
    SetSysLog(3, error, true);
    prompts_->Error(this, QStringLiteral("Update"), error);
}

void TMainForm::UpdateDownloaded(const QList<DownloadedFile>& files) {
    updateRun_ = UpdateRun::None;
    if (Closing) {
        for (const DownloadedFile& f : files) QFile::remove(f.temporary);
        return;
    }
    if (Updater->Info().method == UpdateInfo::SetupProgram) {
        // Every file was verified; the first one is the setup program.
        const DownloadedFile& setup = files.first();
        QString error;
        if (!ReplaceVerified(setup.target, setup.temporary, setup.sha256, &error)) {
            UpdateFailed(error);
            return;
        }
        SetSysLog(0, QStringLiteral("[upgrader] Executing setup program: ") + setup.target, true);
        if (!StartDetached(options_.updates, setup.target, {})) {
            UpdateFailed(QStringLiteral("Cannot start the setup program ") + setup.target);
            return;
        }
        EndProgram(options_.updates, this);
        return;
    }
    HandOverUpgrade(files);
}

void TMainForm::HandOverUpgrade(const QList<DownloadedFile>& files) {
    const QString program = QFileInfo(Updater->ProgramFile()).absoluteFilePath();
    const DownloadedFile* self = nullptr;
    // Files other than the program itself are moved into place now (each checked once more).
    for (const DownloadedFile& f : files) {
        if (QFileInfo(f.target).absoluteFilePath() == program) {
            self = &f;
            continue;
        }
        QString error;
        if (!ReplaceVerified(f.target, f.temporary, f.sha256, &error)) {
            for (const DownloadedFile& g : files) QFile::remove(g.temporary);
            UpdateFailed(error);
            return;
        }
        SetSysLog(1, QStringLiteral("Updated ") + QDir::toNativeSeparators(f.target), true);
    }
    if (!self) {
        SetSysLog(1, QStringLiteral("The update is installed; it takes effect when the program starts again."), true);
        return;
    }
    // The program file is replaced by the updater once this process has ended.
    const UpgradeCommand cmd = BuildUpgradeCommand(QCoreApplication::applicationFilePath(), program, self->sha256,
                                                   QCoreApplication::applicationPid());
    SetSysLog(0, QStringLiteral("[upgrader] Executing upgrader: ") + cmd.CommandLine(), true);
    if (!StartDetached(options_.updates, cmd.program, cmd.arguments)) {
        QFile::remove(self->temporary);
        UpdateFailed(QStringLiteral("Cannot start the updater ") + cmd.program);
        return;
    }
    EndProgram(options_.updates, this);
}

}  // namespace dravo
