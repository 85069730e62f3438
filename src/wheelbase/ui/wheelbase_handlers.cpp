// The wheel base link wired to its pages, the status bar and the settings; the handlers of the
// Base, Hardware and Debug pages.
#include "app/main_form.h"
#include "app/status_bar.h"
#include "settings/oskel_config.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo {

void TMainForm::ConnectWheelBase() {
    WheelBaseLink* link = wheelBase_.get();
    ConnectLogOf(*link);
    connect(link, &WheelBaseLink::ConnectionChanged, this, &TMainForm::ShowWheelBaseConnection);
    // The status text is set only when a restart begins; the connection panel is refreshed both
    // when it begins and when it ends, so it can show Restarting or fall back.
    connect(link, &WheelBaseLink::RestartingChanged, this, [this](bool restarting) {
        if (restarting) SetAppStatus(1, QStringLiteral("The wheel base is restarting..."));
        ShowWheelBaseConnection(wheelBase_->Connected());
    });
    connect(link, &WheelBaseLink::ApplyRequested, this, &TMainForm::btnApplyClick);
    connect(link, &WheelBaseLink::WheelBaseConfigReceived, TabBase, &TBasePage::ShowWheelBaseConfig);
    connect(link, &WheelBaseLink::UserEffectConfigReceived, TabBase, &TBasePage::ShowUserEffectConfig);
    connect(link, &WheelBaseLink::MotorConfigReceived, TabHardware, &THardwarePage::ShowMotorConfig);
    connect(link, &WheelBaseLink::JoystickConfigReceived, TabHardware, &THardwarePage::ShowJoystickConfig);
    connect(link, &WheelBaseLink::JoystickReportReceived, this, [this](const TJoystickReport& report) {
        // Only the Base page's wheel follows these reports, and only while that page is active;
        // the Debug page's connection below still gets every joystick report.
        if (activeTag_ == PageTag::Base) TabBase->ShowWheelPosition(report.X);
    });
    connect(link, &WheelBaseLink::HardwareSaveRunningChanged, TabHardware, &THardwarePage::SetSaveRunning);
    connect(link, &WheelBaseLink::EncoderReportReceived, TabDebug, &TDebugPage::ShowEncoderReport);
    connect(link, &WheelBaseLink::PWMReportReceived, TabDebug, &TDebugPage::ShowPWMReport);
    connect(link, &WheelBaseLink::CalculatedDataReceived, TabDebug, &TDebugPage::ShowCalculatedData);
    connect(link, &WheelBaseLink::BiquadReportReceived, TabDebug, &TDebugPage::ShowBiquadReport);
    connect(link, &WheelBaseLink::FFBReportReceived, TabDebug, &TDebugPage::ShowFFBReport);
    connect(link, &WheelBaseLink::JoystickReportReceived, TabDebug, &TDebugPage::ShowJoystickReport);

    connect(TabBase, &TBasePage::AnimateClicked, this, [this](bool on) {
        // The Base page's animation choice is kept under General/AnimatedWheel, written inside
        // Guard.
        Guard([&] { config_->WriteBool(QStringLiteral("General"), QStringLiteral("AnimatedWheel"), on); });
    });
    connect(TabBase, &TBasePage::WheelAngleHover, this, [this](const QString& text) { statusBar_->SetPanelText(2, text); });
    connect(TabBase, &TBasePage::ApplyClicked, this, &TMainForm::btnApplyClick);
    connect(TabHardware, &THardwarePage::ReconnectClicked, this, &TMainForm::btnReconnectWheelBaseClick);
    connect(TabHardware, &THardwarePage::SaveClicked, this, &TMainForm::btnHardwareSaveClick);
    connect(TabDebug, &TDebugPage::LogToFileClicked, this, [this](bool on) {
        // The link starts or stops logging records before the choice is written under
        // Debug/LogToFile.
        wheelBase_->SetLogRecords(on);
        Guard([&] { config_->WriteBool(QStringLiteral("Debug"), QStringLiteral("LogToFile"), on); });
    });
}

void TMainForm::ShowWheelBaseConnection(bool connected) {
    // Restarting is read only while disconnected: a connected link always shows Connected,
    // whatever Restarting() says.
    const bool restarting = !connected && wheelBase_->Restarting();
    statusBar_->SetPanelText(3, connected    ? QStringLiteral("Connected")
                                : restarting ? QStringLiteral("Restarting")
                                             : QStringLiteral("Disconnected"));
}

// Each time the Base page shows, the link is asked to refresh the profile records.
void TMainForm::TabBaseShow() { wheelBase_->RefreshProfileRecords(); }

void TMainForm::TabHardwareShow() {
    // Both configs are asked for at every showing; the replies reach THardwarePage through the
    // MotorConfigReceived and JoystickConfigReceived connections above.
    wheelBase_->RequestJoystickConfig();
    wheelBase_->RequestMotorConfig();
}

void TMainForm::btnApplyClick() {
    // The count goes up before checking, so a click that is rejected is counted too.
    ++applyCount_;
    // A Q factor or peak gain that is not a number: nothing is sent, neither record.
    QString error;
    // On failure BuildWheelBaseConfig leaves its reason in error, which goes to the system log
    // with level 3.
    const std::optional<TWheelBaseConfig> wheelBase = TabBase->BuildWheelBaseConfig(&error);
    if (!wheelBase) {
        SetSysLog(3, error, true);
        return;
    }
    // The wheel base record is sent first, then the user effect record.
    wheelBase_->SendWheelBaseConfig(*wheelBase);
    wheelBase_->SendUserEffectConfig(TabBase->BuildUserEffectConfig());
}

// The running state of the save comes back through HardwareSaveRunningChanged to
// THardwarePage::SetSaveRunning.
void TMainForm::btnHardwareSaveClick() { wheelBase_->HardwareSave(); }

}  // namespace dravo
