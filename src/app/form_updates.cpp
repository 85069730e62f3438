// The about box, and the update controller wired to the menu, the notices and the log.
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QProgressDialog>

#include "app/main_form.h"
#include "app/app_menu.h"
#include "log/ui/notification_stack.h"
#include "tools/about_form.h"
#include "tools/update_controller.h"

namespace dravo {

void TMainForm::CreateUpdater() {
    UpdateOptions options = options_.updates;
    if (!options.openUrl) options.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    updateCtl_ = std::make_unique<UpdateController>(*config_, *prompts_, std::move(options));
    connect(updateCtl_.get(), &UpdateController::Log, this, &TMainForm::SetSysLog);
    connect(updateCtl_.get(), &UpdateController::UpdateAvailable, this,
            [this] { Notify(QStringLiteral("Update available"), 20000, true); });
    connect(updateCtl_.get(), &UpdateController::EndProgramRequested, this, [this] {
        Quit();  // not the close box: the window closes even when it would go into the tray
        QCoreApplication::quit();
    });
    connect(menu_->mMenuCheckUpdates, &QAction::triggered, updateCtl_.get(), &UpdateController::MenuCheck);
    // The download's progress, with Cancel, in a window of its own while it runs.
    connect(updateCtl_.get(), &UpdateController::DownloadStarted, this, [this](const QString& version) {
        delete downloadProgress_;
        downloadProgress_ = new QProgressDialog(QStringLiteral("Downloading version %1...").arg(version),
                                                QStringLiteral("Cancel"), 0, 0, this);
        downloadProgress_->setObjectName(QStringLiteral("DownloadProgress"));
        downloadProgress_->setWindowTitle(QStringLiteral("Update"));
        downloadProgress_->setWindowModality(Qt::WindowModal);
        downloadProgress_->setMinimumDuration(0);
        downloadProgress_->setAutoClose(false);
        downloadProgress_->setAutoReset(false);
        connect(downloadProgress_, &QProgressDialog::canceled, updateCtl_.get(), &UpdateController::CancelDownload);
        downloadProgress_->show();
    });
    connect(updateCtl_.get(), &UpdateController::DownloadProgress, this,
            [this](int file, int files, qint64 received, qint64 total) {
                if (!downloadProgress_) return;
                // Shown in KiB, so that a file of any size fits the bar's range.
                downloadProgress_->setMaximum(total > 0 ? static_cast<int>(total / 1024) + 1 : 0);
                downloadProgress_->setValue(total > 0 ? static_cast<int>(received / 1024) : 0);
                if (files > 1)
                    downloadProgress_->setLabelText(
                        QStringLiteral("Downloading file %1 of %2...").arg(file + 1).arg(files));
            });
    connect(updateCtl_.get(), &UpdateController::DownloadEnded, this, [this] {
        if (!downloadProgress_) return;
        downloadProgress_->hide();
        downloadProgress_->deleteLater();
        downloadProgress_ = nullptr;
    });
    // The link of the "Update available" notice starts the update.
    FStack->SetUpdateHandler([this] { updateCtl_->LinkClicked(); });
}

TFormAbout* TMainForm::AboutBox() {
    if (!FormAbout) {  // made when first shown, then reused
        FormAbout = new TFormAbout(this);
        if (options_.updates.openUrl) FormAbout->SetOpenUrl(options_.updates.openUrl);
    }
    return FormAbout;
}

void TMainForm::mMenuAboutClick() {
    AboutBox();
    // Modal to the program, but no nested event loop: the box closes by itself with OK.
    FormAbout->setWindowModality(Qt::ApplicationModal);
    FormAbout->show();
    FormAbout->raise();
    FormAbout->activateWindow();
}

}  // namespace dravo
