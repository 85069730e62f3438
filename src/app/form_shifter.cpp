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
QColor Rgb(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }
}  // namespace

void TMainForm::ConnectShifter() {
    ShifterLink* link = shifters_.get();
    ConnectLogOf(*link);
    TShifterPage* page = TabShifter;
    shifterCtl_ = std::make_unique<ShifterController>(*link, *diagnose_, *config_, *prompts_);
    ShifterController* ctl = shifterCtl_.get();
    ctl->SetPageValues({[page] { return page->BuildConfig(); }, [page] { return page->Sequential(); },
                        [page] { return page->ReportEntry(); }});
    connect(ctl, &ShifterController::Log, this, &TMainForm::SetSysLog);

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
    connect(ctl, &ShifterController::CalibrationStarting, page, &TShifterPage::ShowFinishCaption);
    connect(ctl, &ShifterController::CalibratingShown, page, &TShifterPage::SetCalibrating);
    connect(ctl, &ShifterController::ReportEntryShown, page, &TShifterPage::SetReportEntry);
    connect(ctl, &ShifterController::FinishAllowedShown, page, &TShifterPage::SetFinishAllowed);
    connect(ctl, &ShifterController::DiagnoseAllowedShown, page, &TShifterPage::SetDiagnoseAllowed);
    connect(ctl, &ShifterController::GearsShown, page, &TShifterPage::ShowGears);
    connect(ctl, &ShifterController::TestCountsShown, this,
            [this](const QString& counts) { statusBar_->SetPanelText(TStatusBar::kInfoPanel, counts); });

    connect(link, &ShifterLink::SelectionReset, page, &TShifterPage::ResetSelection);
    connect(link, &ShifterLink::ReportSelectorReset, page, [page] { page->SetReportEntry(0); });
    connect(link, &ShifterLink::ConnectionChanged, this, [this](bool connected) {
        statusBar_->SetPanelText(TStatusBar::kShifterIcon,
                                 connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    });
    connect(link, &ShifterLink::DebugLine, this, [this](const QString& line) { logger_->appDebug(line.toStdString()); });
    connect(link, &ShifterLink::ColouredLine, this, [this](int level, const QString& msg, quint32 rgb) {
        SetSysLogSingleLine(level, msg, Rgb(rgb), false, true);
    });
    // The diagnose counts arrivals before they are shown.
    connect(link, &ShifterLink::ButtonsReceived, diagnose_.get(), &ShifterDiagnose::CountDataOut);
    connect(link, &ShifterLink::FirmwareAnswered, diagnose_.get(), &ShifterDiagnose::CountDataIn);
    connect(link, &ShifterLink::ButtonsReceived, ctl, &ShifterController::ButtonsReceived);
    connect(link, &ShifterLink::FirmwareVersionChanged, page, &TShifterPage::ShowFirmware);
    connect(link, &ShifterLink::ShifterConfigReceived, this,
            [this](const TShifterConfig& c) { TabShifter->ShowConfig(c, shifters_->Calibrating()); });
    connect(link, &ShifterLink::PositionReceived, page, &TShifterPage::ShowPosition);
    connect(link, &ShifterLink::PositionReceived, ctl, &ShifterController::PositionReceived);

    ShifterDiagnose* diag = diagnose_.get();
    connect(diag, &ShifterDiagnose::Log, this, [this](int level, const QString& text) { SetSysLog(level, text, true); });
    connect(diag, &ShifterDiagnose::LogPiece, this, [this](int level, const QString& text, uint32_t rgb, bool cont) {
        SetSysLogSingleLine(level, text, Rgb(rgb), cont, true);
    });
    connect(diag, &ShifterDiagnose::RequestFirmware, link, &ShifterLink::RequestFirmwareSilently);
    connect(diag, &ShifterDiagnose::LoadConfig, link, [link] { link->LoadShifterConfig(true); });
    connect(diag, &ShifterDiagnose::RunningChanged, page, &TShifterPage::ShowDiagnoseRunning);
    connect(diag, &ShifterDiagnose::Progress, page, &TShifterPage::ShowDiagnoseProgress);

    connect(&ShifterPos, &QTimer::timeout, this, &TMainForm::ShifterPosTimer);
    connect(&timerTips, &QTimer::timeout, this,
            [this] { TabShifter->ShowTip(static_cast<int>(QRandomGenerator::global()->bounded(1, 5))); });
}

void TMainForm::ShifterPosTimer() {
    if (Closing || Sleeping || activeTag_ != PageTag::Shifter) return;
    TabShifter->Tick(shifters_->CurrentShifter() != nullptr);
}

}  // namespace dravo
