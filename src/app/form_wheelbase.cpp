// The wheel base link wired to its pages, the status bar and the settings; the handlers of the
// Base, Hardware and Debug pages.
#include "app/main_form.h"
#include "app/status_bar.h"
#include "common/ui/prompts.h"
#include "device/wheelbase_controller.h"
#include "settings/oskel_config.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo {

void TMainForm::ConnectWheelBase() {
    WheelBaseLink* link = wheelBase_.get();
    ConnectLogOf(*link);
    connect(link, &WheelBaseLink::ConnectionChanged, this, &TMainForm::ShowWheelBaseConnection);
    connect(link, &WheelBaseLink::RestartingChanged, this, [this](bool restarting) {
        if (restarting) SetAppStatus(kLogInfo, QStringLiteral("The wheel base is restarting..."));
        ShowWheelBaseConnection(wheelBase_->Connected());
    });
    connect(link, &WheelBaseLink::WheelBaseConfigReceived, TabBase, &TBasePage::ShowWheelBaseConfig);
    connect(link, &WheelBaseLink::UserEffectConfigReceived, TabBase, &TBasePage::ShowUserEffectConfig);
    connect(link, &WheelBaseLink::JoystickReportReceived, this, [this](const TJoystickReport& report) {
        if (activeTag_ == PageTag::Base) TabBase->ShowWheelPosition(report.X);
    });

    connect(TabBase, &TBasePage::AnimateClicked, this, [this](bool on) {
        Guard([&] { config_->WriteBool(QStringLiteral("General"), QStringLiteral("AnimatedWheel"), on); });
    });
    // The page's tab says when it holds changes not yet applied.
    connect(TabBase, &TBasePage::UnappliedChangesChanged, this, [this](bool changed) {
        pages_->setTabText(pages_->indexOf(TabBase), changed ? QStringLiteral("Base *") : QStringLiteral("Base"));
        wheelBase_->SetRefreshProfileOnReconnect(!changed);
    });
    connect(TabBase, &TBasePage::WheelAngleHover, this,
            [this](const QString& text) { statusBar_->SetPanelText(TStatusBar::kInfoPanel, text); });
    wheelCtl_ = std::make_unique<WheelBaseController>(*link, *prompts_);
    wheelCtl_->SetPromptParent(this);
    connect(TabBase, &TBasePage::CenterizeClicked, wheelCtl_.get(), &WheelBaseController::Centre);
    connect(TabBase, &TBasePage::CalibrateClicked, wheelCtl_.get(), &WheelBaseController::Calibrate);
    // A later connection reads the hardware settings by itself; the first one reads them when
    // the Hardware page is the one showing.
    connect(link, &WheelBaseLink::FirstConnection, this, [this] {
        if (activeTag_ == PageTag::Hardware) TabHardwareShow();
    });
    // Nothing was read from the wheel base yet: the pages' values are not live.
    ShowWheelBaseConnection(false);
}

void TMainForm::ConnectHardwarePage() {
    // Made when first shown: it reads the hardware settings each time it shows, so no record
    // that came before is missed; the state it shows is taken from the link as it is now.
    WheelBaseLink* link = wheelBase_.get();
    connect(link, &WheelBaseLink::MotorConfigReceived, TabHardware, &THardwarePage::ShowMotorConfig);
    connect(link, &WheelBaseLink::JoystickConfigReceived, TabHardware, &THardwarePage::ShowJoystickConfig);
    connect(link, &WheelBaseLink::HardwareSaveRunningChanged, TabHardware, &THardwarePage::SetSaveRunning);
    connect(TabHardware, &THardwarePage::ReconnectClicked, this, &TMainForm::btnReconnectWheelBaseClick);
    // Save stores what the page shows: Apply first, then the save, which ends in a restart.
    connect(TabHardware, &THardwarePage::SaveClicked, this,
            [this] { wheelCtl_->SaveHardware(TabHardware->BuildJoystickConfig(), TabHardware->BuildMotorConfig()); });
    connect(TabHardware, &THardwarePage::ApplyClicked, this,
            [this] { wheelCtl_->ApplyHardware(TabHardware->BuildJoystickConfig(), TabHardware->BuildMotorConfig()); });
    TabHardware->SetSaveRunning(link->HardwareSaveRunning());
    TabHardware->SetStale(!link->Connected());
}

TDebugPage* TMainForm::DebugPage() {
    if (TabDebug) return TabDebug;
    // Made when first opened (it has no tab until then). From then on it draws what comes while
    // it is on the screen and keeps the latest of each kind while it is not.
    TabDebug = new TDebugPage(pages_);
    TabDebug->hide();
    TabDebug->SetLogToFile(wheelBase_->LogRecords());
    TabDebug->SetStale(!wheelBase_->Connected());
    WheelBaseLink* link = wheelBase_.get();
    connect(link, &WheelBaseLink::EncoderReportReceived, TabDebug, &TDebugPage::ShowEncoderReport);
    connect(link, &WheelBaseLink::PWMReportReceived, TabDebug, &TDebugPage::ShowPWMReport);
    connect(link, &WheelBaseLink::CalculatedDataReceived, TabDebug, &TDebugPage::ShowCalculatedData);
    connect(link, &WheelBaseLink::BiquadReportReceived, TabDebug, &TDebugPage::ShowBiquadReport);
    connect(link, &WheelBaseLink::FFBReportReceived, TabDebug, &TDebugPage::ShowFFBReport);
    connect(link, &WheelBaseLink::JoystickReportReceived, TabDebug, &TDebugPage::ShowJoystickReport);
    connect(TabDebug, &TDebugPage::LogToFileClicked, this, [this](bool on) {
        wheelBase_->SetLogRecords(on);
        Guard([&] { config_->WriteBool(QStringLiteral("Debug"), QStringLiteral("LogToFile"), on); });
    });
    return TabDebug;
}

void TMainForm::ShowWheelBaseConnection(bool connected) {
    const bool restarting = !connected && wheelBase_->Restarting();
    statusBar_->SetPanelText(TStatusBar::kWheelBaseIcon, connected    ? QStringLiteral("Connected")
                                                         : restarting ? QStringLiteral("Restarting")
                                                                      : QStringLiteral("Disconnected"));
    // What the pages show came from the device: while it is gone it is not live.
    TabBase->SetStale(!connected);
    if (TabHardware) TabHardware->SetStale(!connected);
    if (TabDebug) TabDebug->SetStale(!connected);
}

void TMainForm::TabBaseShow() {
    // Changes not yet applied stay on the page: it is read again only when it holds none.
    if (TabBase->HasUnappliedChanges()) {
        SetAppStatus(kLogInfo, QStringLiteral("The Base page keeps your changes; Apply sends them."));
        return;
    }
    wheelBase_->RefreshProfileRecords();
}

void TMainForm::TabHardwareShow() {
    wheelBase_->RequestJoystickConfig();
    wheelBase_->RequestMotorConfig();
}

}  // namespace dravo
