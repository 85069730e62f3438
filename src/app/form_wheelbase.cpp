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
    WheelBaseLink* link = &devices_->WheelBase();
    ConnectLogOf(*link);
    connect(link, &WheelBaseLink::ConnectionChanged, this, &TMainForm::ShowWheelBaseConnection);
    connect(link, &WheelBaseLink::RestartingChanged, this, [this](bool restarting) {
        if (restarting) SetAppStatus(kLogInfo, QStringLiteral("The wheel base is restarting..."));
        ShowWheelBaseConnection(devices_->WheelBase().Connected());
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
    connect(TabBase, &TBasePage::UnappliedChangesChanged, this, &TMainForm::ShowUnappliedMarks);
    connect(TabBase, &TBasePage::WheelAngleHover, this,
            [this](const QString& text) { statusBar_->SetPanelText(TStatusBar::kInfoPanel, text); });
    wheelCtl_ = std::make_unique<WheelBaseController>(*link, *prompts_);
    // What needs the wheel base is greyed, with the reason, while it cannot take commands.
    connect(wheelCtl_.get(), &WheelBaseController::AvailabilityChanged, TabBase, &TBasePage::SetWheelBaseAvailable);
    TabBase->SetWheelBaseAvailable(wheelCtl_->Available(), wheelCtl_->UnavailableReason());
    connect(TabBase, &TBasePage::CenterizeClicked, wheelCtl_.get(), &WheelBaseController::Centre);
    connect(TabBase, &TBasePage::CalibrateClicked, wheelCtl_.get(), &WheelBaseController::Calibrate);
    // A later connection reads the hardware settings by itself; the first one reads them when
    // the Hardware page is the one showing.
    connect(link, &WheelBaseLink::FirstConnection, this, [this] {
        if (activeTag_ == PageTag::Hardware) TabHardwareShow();
    });
    // The filter sliders never go past the limit the link keeps, from the first record shown.
    TabBase->SetFilterLimit(link->FilterLimit());
    connect(link, &WheelBaseLink::FilterLimitChanged, TabBase, &TBasePage::SetFilterLimit);
    // Nothing was read from the wheel base yet: the pages' values are not live.
    ShowWheelBaseConnection(false);
}

void TMainForm::ConnectHardwarePage() {
    // Made when first shown: it reads the hardware settings each time it shows, so no record
    // that came before is missed; the state it shows is taken from the link as it is now.
    WheelBaseLink* link = &devices_->WheelBase();
    // The records come again on every showing and re-plug; changes not applied stay over them.
    connect(link, &WheelBaseLink::MotorConfigReceived, TabHardware, &THardwarePage::ReceiveMotorConfig);
    connect(link, &WheelBaseLink::JoystickConfigReceived, TabHardware, &THardwarePage::ReceiveJoystickConfig);
    connect(link, &WheelBaseLink::HardwareSaveRunningChanged, TabHardware, &THardwarePage::SetSaveRunning);
    connect(TabHardware, &THardwarePage::ReconnectClicked, this, &TMainForm::btnReconnectWheelBaseClick);
    // Save stores what the page shows: Apply first, then the save, which ends in a restart.
    connect(TabHardware, &THardwarePage::SaveClicked, this, [this] {
        const bool sent = devices_->WheelBase().Connected();
        wheelCtl_->SaveHardware(TabHardware->BuildJoystickConfig(), TabHardware->BuildMotorConfig());
        if (sent) TabHardware->MarkApplied();
    });
    connect(TabHardware, &THardwarePage::ApplyClicked, this, &TMainForm::ApplyHardwarePage);
    connect(TabHardware, &THardwarePage::UnappliedChangesChanged, this, &TMainForm::ShowUnappliedMarks);
    connect(wheelCtl_.get(), &WheelBaseController::AvailabilityChanged, TabHardware,
            &THardwarePage::SetWheelBaseAvailable);
    TabHardware->SetWheelBaseAvailable(wheelCtl_->Available(), wheelCtl_->UnavailableReason());
    TabHardware->SetSaveRunning(link->HardwareSaveRunning());
    TabHardware->SetStale(!link->Connected());
}

bool TMainForm::ApplyHardwarePage() {
    // Without a wheel base nothing goes out (the link says so): the changes stay unapplied.
    const bool sent = devices_->WheelBase().Connected();
    wheelCtl_->ApplyHardware(TabHardware->BuildJoystickConfig(), TabHardware->BuildMotorConfig());
    if (sent) TabHardware->MarkApplied();
    return sent;
}

bool TMainForm::ApplyBasePage() {
    const bool sent = devices_->WheelBase().Connected();
    if (!devices_->Profiles().Apply()) return false;
    if (sent) TabBase->MarkApplied();
    return sent;
}

void TMainForm::ShowChangesSentAsMade() {
    TabBase->SetChangesSentAsMade(liveApply_->Enabled() && devices_->WheelBase().Connected());
}

void TMainForm::ShowUnappliedMarks() {
    // Read from the pages each time, so a mark never outlives the changes or misses a page
    // made later.
    const bool base = TabBase->HasUnappliedChanges();
    pages_->setTabText(pages_->indexOf(TabBase),
                       TabBase->ShowsUnappliedMark() ? QStringLiteral("Base *") : QStringLiteral("Base"));
    if (TabHardware) {
        const bool hardware = TabHardware->HasUnappliedChanges();
        pages_->setTabText(pages_->indexOf(TabHardware), hardware ? QStringLiteral("Hardware *") : QStringLiteral("Hardware"));
    }
    // A wheel base found again must not read the profile's records over the Base page's changes.
    devices_->WheelBase().SetRefreshProfileOnReconnect(!base);
}

bool TMainForm::SettleUnapplied(const QString& before, bool revert) {
    // A move made a moment ago goes out now rather than counting as a change not applied.
    liveApply_->Flush();
    const bool base = TabBase->HasUnappliedChanges();
    const bool hardware = TabHardware && TabHardware->HasUnappliedChanges();
    if (!base && !hardware) return true;
    const QString pages = base && hardware ? QStringLiteral("The Base and Hardware pages have")
                          : base           ? QStringLiteral("The Base page has")
                                           : QStringLiteral("The Hardware page has");
    const auto answer = prompts_->ApplyDiscardCancel(
        windowTitle(), QStringLiteral("%1 changes that were not applied. Apply them before %2?").arg(pages, before));
    if (answer == Prompts::Answer::Cancel) return false;
    if (answer == Prompts::Answer::Yes) {
        // What could not be sent stays on its page, and nothing goes on.
        const bool baseSent = !base || ApplyBasePage();
        const bool hardwareSent = !hardware || ApplyHardwarePage();
        return baseSent && hardwareSent;
    }
    if (revert) {
        if (base) TabBase->Discard();
        if (hardware) TabHardware->Discard();
    }
    return true;
}

TDebugPage* TMainForm::DebugPage() {
    if (TabDebug) return TabDebug;
    // Made when first opened (it has no tab until then). From then on it draws what comes while
    // it is on the screen and keeps the latest of each kind while it is not.
    TabDebug = new TDebugPage(pages_);
    TabDebug->hide();
    TabDebug->SetLogToFile(devices_->WheelBase().LogRecords());
    TabDebug->SetStale(!devices_->WheelBase().Connected());
    WheelBaseLink* link = &devices_->WheelBase();
    connect(link, &WheelBaseLink::EncoderReportReceived, TabDebug, &TDebugPage::ShowEncoderReport);
    connect(link, &WheelBaseLink::PWMReportReceived, TabDebug, &TDebugPage::ShowPWMReport);
    connect(link, &WheelBaseLink::CalculatedDataReceived, TabDebug, &TDebugPage::ShowCalculatedData);
    connect(link, &WheelBaseLink::BiquadReportReceived, TabDebug, &TDebugPage::ShowBiquadReport);
    connect(link, &WheelBaseLink::FFBReportReceived, TabDebug, &TDebugPage::ShowFFBReport);
    connect(link, &WheelBaseLink::JoystickReportReceived, TabDebug, &TDebugPage::ShowJoystickReport);
    connect(TabDebug, &TDebugPage::LogToFileClicked, this, [this](bool on) {
        devices_->WheelBase().SetLogRecords(on);
        Guard([&] { config_->WriteBool(QStringLiteral("Debug"), QStringLiteral("LogToFile"), on); });
    });
    return TabDebug;
}

void TMainForm::ShowWheelBaseConnection(bool connected) {
    const bool restarting = !connected && devices_->WheelBase().Restarting();
    statusBar_->SetPanelText(TStatusBar::kWheelBaseIcon, connected    ? QStringLiteral("Connected")
                                                         : restarting ? QStringLiteral("Restarting")
                                                                      : QStringLiteral("Disconnected"));
    // What the pages show came from the device: while it is gone it is not live.
    TabBase->SetStale(!connected);
    if (TabHardware) TabHardware->SetStale(!connected);
    if (TabDebug) TabDebug->SetStale(!connected);
    if (liveApply_) ShowChangesSentAsMade();
}

void TMainForm::TabBaseShow() {
    // Changes not yet applied stay on the page: it is read again only when it holds none.
    if (TabBase->HasUnappliedChanges()) {
        SetAppStatus(kLogInfo, QStringLiteral("The Base page keeps your changes; Apply sends them."));
        return;
    }
    devices_->WheelBase().RefreshProfileRecords();
}

void TMainForm::TabHardwareShow() {
    devices_->WheelBase().RequestJoystickConfig();
    devices_->WheelBase().RequestMotorConfig();
}

}  // namespace dravo
