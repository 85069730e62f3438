// The shifter controller and link wired to the Shifter page, the status bar and the logs.
#include <QRandomGenerator>

#include "app/main_form.h"
#include "app/status_bar.h"
#include "device/shifter_link.h"
#include "log/app_logger.h"
#include "shifter/shifter_controller.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/ui/shifter_page.h"

namespace dravo {

namespace {
// Builds a colour from a packed 0xRRGGBB value; QColor::fromRgb ignores the alpha byte, so
// 0xFF0000 gives opaque red whatever the top byte holds.
QColor Rgb(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }
}  // namespace

// Runs before ConnectShifterPage, which reads shifterCtl_ and would otherwise wire its page to a
// null controller.
void TMainForm::ConnectShifter() {
    ShifterLink* link = &devices_->Shifters();
    ConnectLogOf(*link);
    // The controller keeps references to the link, the diagnose, the settings and the prompts, so
    // all four must already exist here.
    shifterCtl_ = std::make_unique<ShifterController>(*link, *diagnose_, *config_, *prompts_);
    ShifterController* ctl = shifterCtl_.get();
    // The controller asks for the page's values only on a command given on the page.
    ctl->SetPageValues({[this] { return ShifterPage()->BuildConfig(); }, [this] { return ShifterPage()->Sequential(); },
                        [this] { return ShifterPage()->ReportEntry(); }});
    connect(ctl, &ShifterController::Log, this, &TMainForm::SetSysLog);
    // The test counts share the status bar's info panel with other texts, so the latest writer
    // wins.
    connect(ctl, &ShifterController::TestCountsShown, this,
            [this](const QString& counts) { statusBar_->SetPanelText(TStatusBar::kInfoPanel, counts); });

    connect(link, &ShifterLink::PresenceChanged, this, [this](ShifterPresence presence) {
        // Chosen shows as Connected and Present as Present; any other presence falls through to
        // Disconnected.
        statusBar_->SetPanelText(TStatusBar::kShifterIcon,
                                 presence == ShifterPresence::Chosen    ? QStringLiteral("Connected")
                                 : presence == ShifterPresence::Present ? QStringLiteral("Present")
                                                                        : QStringLiteral("Disconnected"));
    });
    connect(link, &ShifterLink::DebugLine, this, [this](const QString& line) { logger_->appDebug(line.toStdString()); });
    connect(link, &ShifterLink::ColouredLine, this, [this](int level, const QString& msg, quint32 rgb) {
        SetSysLogSingleLine(level, msg, Rgb(rgb), false, true);
    });
    // The diagnose counts arrivals before they are shown.
    connect(link, &ShifterLink::ButtonsReceived, diagnose_.get(), &ShifterDiagnose::CountDataOut);
    connect(link, &ShifterLink::FirmwareAnswered, diagnose_.get(), &ShifterDiagnose::CountDataIn);
    // Connected after the diagnose's counter on the same signal, so Qt calls the counter first for
    // each button report.
    connect(link, &ShifterLink::ButtonsReceived, ctl, &ShifterController::ButtonsReceived);
    connect(link, &ShifterLink::PositionReceived, ctl, &ShifterController::PositionReceived);

    ShifterDiagnose* diag = diagnose_.get();
    connect(diag, &ShifterDiagnose::Log, this, [this](int level, const QString& text) { SetSysLog(level, text, true); });
    connect(diag, &ShifterDiagnose::LogPiece, this, [this](int level, const QString& text, uint32_t rgb, bool cont) {
        SetSysLogSingleLine(level, text, Rgb(rgb), cont, true);
    });
    connect(diag, &ShifterDiagnose::RequestFirmware, link, &ShifterLink::RequestFirmwareSilently);
    // A lambda because LoadShifterConfig takes a flag; with link as the context object, the
    // connection ends when the link is destroyed.
    connect(diag, &ShifterDiagnose::LoadConfig, link, [link] { link->LoadShifterConfig(true); });

    // ShifterPosTimer filters each tick itself, so the timer can run whatever page is showing.
    connect(&ShifterPos, &QTimer::timeout, this, &TMainForm::ShifterPosTimer);
    connect(&timerTips, &QTimer::timeout, this, [this] {
        // bounded(1, 5) excludes its upper end, so the tip number is 1, 2, 3 or 4; the null check
        // skips tips before the page has been made.
        if (TabShifter) TabShifter->ShowTip(static_cast<int>(QRandomGenerator::global()->bounded(1, 5)));
    });
}

void TMainForm::ConnectShifterPage() {
    // Made when first shown, which reads the shifter's configuration and firmware again; what
    // the page shows until then is taken from the link and the controller as they are now.
    ShifterLink* link = &devices_->Shifters();
    ShifterController* ctl = shifterCtl_.get();
    TShifterPage* page = TabShifter;
    // The page's selector takes its model from the link, so the list it shows is the link's own.
    page->SetSelectorModel(link->SelectorModel());
    connect(page, &TShifterPage::ShifterChosen, ctl, &ShifterController::Choose);
    connect(page, &TShifterPage::RefreshClicked, ctl, &ShifterController::Refresh);
    connect(page, &TShifterPage::SaveClicked, ctl, &ShifterController::Save);
    connect(page, &TShifterPage::FactoryResetClicked, ctl, &ShifterController::FactoryReset);
    connect(page, &TShifterPage::CalibrateClicked, ctl, &ShifterController::Calibrate);
    connect(page, &TShifterPage::ReportChosen, ctl, &ShifterController::ReportChosen);
    connect(page, &TShifterPage::DiagnoseClicked, ctl, &ShifterController::Diagnose);
    connect(page, &TShifterPage::GridGroupClicked, ctl, &ShifterController::ResetTestCounter);

    connect(ctl, &ShifterController::IdentityShown, page, &TShifterPage::ShowIdentity);
    connect(ctl, &ShifterController::SelectionShown, page, &TShifterPage::ShowSelection);
    connect(ctl, &ShifterController::CalibrationStarting, page, &TShifterPage::ShowFinishCaption);
    connect(ctl, &ShifterController::CalibratingShown, page, &TShifterPage::SetCalibrating);
    connect(ctl, &ShifterController::ReportEntryShown, page, &TShifterPage::SetReportEntry);
    connect(ctl, &ShifterController::FinishAllowedShown, page, &TShifterPage::SetFinishAllowed);
    connect(ctl, &ShifterController::DiagnoseAllowedShown, page, &TShifterPage::SetDiagnoseAllowed);
    connect(ctl, &ShifterController::GearsShown, page, &TShifterPage::ShowGears);

    // A reset selection also clears the figures, so no values from a shifter that is gone stay on
    // the page.
    connect(link, &ShifterLink::SelectionReset, page, [page] {
        page->ResetSelection();
        page->ClearShifterFigures();
    });
    // A reset report selector sets the page's report entry back to 0.
    connect(link, &ShifterLink::ReportSelectorReset, page, [page] { page->SetReportEntry(0); });
    connect(link, &ShifterLink::FirmwareVersionChanged, page, &TShifterPage::ShowFirmware);
    connect(link, &ShifterLink::ShifterConfigReceived, page,
            [this, page](const TShifterConfig& c) { page->ShowConfig(c, devices_->Shifters().Calibrating()); });
    connect(link, &ShifterLink::PositionReceived, page, &TShifterPage::ShowPosition);

    ShifterDiagnose* diag = diagnose_.get();
    connect(diag, &ShifterDiagnose::RunningChanged, page, &TShifterPage::ShowDiagnoseRunning);
    connect(diag, &ShifterDiagnose::Progress, page, &TShifterPage::ShowDiagnoseProgress);
    connect(diag, &ShifterDiagnose::Finished, page, &TShifterPage::ShowDiagnoseResult);

    // Signals sent before these connections existed were missed, so the current firmware and
    // selection are copied onto the page here.
    page->ShowFirmware(link->FirmwareVersion());
    // A shifter may have been chosen by itself before the page was made.
    if (const HidDeviceRef& dev = link->CurrentShifter()) {
        page->ShowSelection(link->SelectedRow());
        page->ShowIdentity(dev->VendorID(), dev->ProductID());
    }
    // Presence, calibration and a running diagnose are set together, as the link and diagnose
    // report them now.
    page->SetShifterPresent(link->CurrentShifter() != nullptr, link->Calibrating(), diag->Running());
    page->Housekeeping(activeTheme_ == 1, link->ShifterVersion());
}

void TMainForm::ShifterPosTimer() {
    // Position ticks reach the page only while the window is open, awake and on the Shifter page;
    // on any other page each tick is dropped.
    if (Closing || Sleeping || activeTag_ != PageTag::Shifter) return;
    // The page is told on each tick whether a shifter is currently chosen.
    TabShifter->Tick(devices_->Shifters().CurrentShifter() != nullptr);
}

}  // namespace dravo
