// The about box, and the update controller wired to the menu, the notices and the log.
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>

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
    updateCtl_->SetPromptParent(this);
    connect(updateCtl_.get(), &UpdateController::Log, this, &TMainForm::SetSysLog);
    connect(updateCtl_.get(), &UpdateController::UpdateAvailable, this,
            [this] { Notify(QStringLiteral("Update available"), 20000, true); });
    connect(updateCtl_.get(), &UpdateController::EndProgramRequested, this, [this] {
        close();
        QCoreApplication::quit();
    });
    connect(menu_->mMenuCheckUpdates, &QAction::triggered, updateCtl_.get(), &UpdateController::MenuCheck);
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
