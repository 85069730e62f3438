// The main window's glue for the preferences dialog: it asks the wheel base for the general
// configuration each time the dialog shows and writes it back, then stores it, on OK.
#include "app/app_menu.h"
#include "app/main_form.h"
#include "device/wheelbase_controller.h"
#include "profiles/live_apply.h"
#include "settings/autostart.h"
#include "settings/ui/settings_form.h"

namespace dravo {

TFormSettings* TMainForm::Preferences() {
    if (FormSettings) return FormSettings;
    // Made when first opened, then reused.
    FormSettings = new TFormSettings(*config_, this);
    connect(FormSettings, &TFormSettings::WriteFailed, this,
            [this](const QString& msg) { SetSysLog(kLogError, msg, true); });
    connect(FormSettings, &TFormSettings::FormShow, &devices_->WheelBase(), &WheelBaseLink::RequestGeneralConfig);
    connect(FormSettings, &TFormSettings::OkClicked, this,
            [this] { wheelCtl_->WriteGeneralConfig(FormSettings->GeneralConfig()); });
    connect(FormSettings, &TFormSettings::ApplyAsYouMoveChanged, this, [this](bool on) {
        liveApply_->SetEnabled(on);
        ShowChangesSentAsMade();
    });
    connect(&devices_->WheelBase(), &WheelBaseLink::GeneralConfigReceived, FormSettings,
            &TFormSettings::ShowGeneralConfig);
    FormSettings->FormCreate();
    return FormSettings;
}

void TMainForm::mMenuPrefClick() {
    // Modal to the window, without a loop of its own: the program goes on handling reports.
    if (Preferences()->isVisible()) return;
    // The desktop as it is now: its tray, and the autostart folder of the environment.
    FormSettings->SetTrayAvailable(TrayAvailable());
    FormSettings->SetAutostart(Autostart::ThisProgram());
    FormSettings->open();
}

}  // namespace dravo
