// The shifter link wired to the Shifter page, the status bar and the logs: choosing a shifter,
// Refresh, Save, Factory Reset, the calibration, the report selector, the Diagnose run, the gear
// display and the shifter test counter.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>

#include "app/main_form.h"
#include "app/status_bar.h"
#include "common/ui/prompts.h"
#include "device/shifter_link.h"
#include "log/app_logger.h"
#include "log/thread_file_log.h"
#include "settings/oskel_config.h"
#include "shifter/grid_geometry.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/ui/shifter_grid.h"
#include "shifter/ui/shifter_page.h"

namespace dravo {

namespace {
// Builds a colour from a packed 0xRRGGBB value. QColor::fromRgb ignores the top byte of a QRgb, so
// the result is always opaque.
QColor Rgb(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }
}  // namespace

// Connections are made in three groups. Page signals go to this form's handlers. Link signals go
// to the page, the status bar, the logs and the diagnose counters. Diagnose signals go back to the
// link and the page. Qt calls slots for one signal in the order they were connected, so the order
// within a signal matters.
void TMainForm::ConnectShifter() {
    ShifterLink* link = shifters_.get();
    ConnectLogOf(*link);
    TShifterPage* page = TabShifter;
    page->SetSelectorModel(link->SelectorModel());
    connect(page, &TShifterPage::ShifterChosen, this, &TMainForm::ShifterSelectorChange);
    connect(page, &TShifterPage::RefreshClicked, this, &TMainForm::btnShifterRefreshClick);
    connect(page, &TShifterPage::SaveClicked, this, &TMainForm::btnShifterSaveClick);
    connect(page, &TShifterPage::FactoryResetClicked, this, &TMainForm::btnFactoryResetClick);
    connect(page, &TShifterPage::CalibrateClicked, this, &TMainForm::btnShifterCalibrateClick);
    connect(page, &TShifterPage::ReportChosen, this, &TMainForm::comboDebugStatChange);
    connect(page, &TShifterPage::DiagnoseClicked, this, &TMainForm::btnShifterDiagClick);
    // A click on the calibration group's own background starts the shifter test counts again from
    // zero.
    connect(page, &TShifterPage::GridGroupClicked, this, [this] { shifterTest_.Reset(); });

    connect(link, &ShifterLink::SelectionReset, page, &TShifterPage::ResetSelection);
    // Entry 0 is "Select Report", so the page stops showing position reports.
    connect(link, &ShifterLink::ReportSelectorReset, page, [page] { page->SetReportEntry(0); });
    connect(link, &ShifterLink::ConnectionChanged, this, [this](bool connected) {
        // Panel 5 of the status bar holds the connection state.
        statusBar_->SetPanelText(5, connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"));
    });
    // This only acts while a calibration runs. btnShifterCalibrateClick then takes its Finish
    // branch, so the report entry is restored, calibration-done is sent and the config is
    // reloaded, just as if the user had pressed Finish.
    connect(link, &ShifterLink::CalibrationCanceled, this, [this] {
        if (shifters_->Calibrating()) btnShifterCalibrateClick();
    });
    connect(link, &ShifterLink::DebugLine, this, [this](const QString& line) { logger_->appDebug(line.toStdString()); });
    connect(link, &ShifterLink::ColouredLine, this, [this](int level, const QString& msg, quint32 rgb) {
        SetSysLogSingleLine(level, msg, Rgb(rgb), false, true);
    });
    // The diagnose counts arrivals before they are shown.
    connect(link, &ShifterLink::ButtonsReceived, diagnose_.get(), &ShifterDiagnose::CountDataOut);
    connect(link, &ShifterLink::FirmwareAnswered, diagnose_.get(), &ShifterDiagnose::CountDataIn);
    connect(link, &ShifterLink::ButtonsReceived, this, &TMainForm::ShowShifterButtons);
    connect(link, &ShifterLink::FirmwareVersionChanged, page, &TShifterPage::ShowFirmware);
    connect(link, &ShifterLink::ShifterConfigReceived, this,
            [this](const TShifterConfig& c) { TabShifter->ShowConfig(c, shifters_->Calibrating()); });
    connect(link, &ShifterLink::PositionReceived, this, &TMainForm::ShowShifterPosition);

    ShifterDiagnose* diag = diagnose_.get();
    connect(diag, &ShifterDiagnose::Log, this, [this](int level, const QString& text) { SetSysLog(level, text, true); });
    connect(diag, &ShifterDiagnose::LogPiece, this, [this](int level, const QString& text, uint32_t rgb, bool cont) {
        SetSysLogSingleLine(level, text, Rgb(rgb), cont, true);
    });
    connect(diag, &ShifterDiagnose::RequestFirmware, link, &ShifterLink::RequestFirmwareSilently);
    // The diagnose run asks for the config through the link, with true as the argument.
    connect(diag, &ShifterDiagnose::LoadConfig, link, [link] { link->LoadShifterConfig(true); });
    // Starting a run disables Diagnose. Stopping one passes a percent of -1, which hides the
    // progress bar in ShowDiagnoseProgress.
    connect(diag, &ShifterDiagnose::RunningChanged, this, [this](bool running) {
        if (running) TabShifter->btnShifterDiag->setEnabled(false);
        else TabShifter->ShowDiagnoseProgress(QString(), -1);
    });
    connect(diag, &ShifterDiagnose::Progress, page, &TShifterPage::ShowDiagnoseProgress);

    connect(&ShifterPos, &QTimer::timeout, this, &TMainForm::ShifterPosTimer);
    connect(&timerTips, &QTimer::timeout, this,
            [this] { TabShifter->ShowTip(static_cast<int>(QRandomGenerator::global()->bounded(1, 5))); });
}

void TMainForm::TabShifterShow() {
    shifters_->StartStopwatch();
    shifters_->Reload();  // nothing during a calibration
}

// The selector emits on every activation, even of the current row. The early return skips
// re-selecting the same device. With no device the identity shows 0/0. During a calibration the
// identity is left as it was.
void TMainForm::ShifterSelectorChange(int row) {
    if (row == shifters_->SelectedRow()) return;
    shifters_->Select(row);
    const HidDeviceRef& dev = shifters_->CurrentShifter();
    if (!dev) TabShifter->ShowIdentity(0, 0);
    else if (!shifters_->Calibrating()) TabShifter->ShowIdentity(dev->VendorID(), dev->ProductID());
}

void TMainForm::btnShifterRefreshClick() { shifters_->Reload(); }

// The config sent is built from the page's controls as they stand, not from what was last read
// from the shifter.
void TMainForm::btnShifterSaveClick() { shifters_->SendShifterConfig(TabShifter->BuildConfig()); }

void TMainForm::btnFactoryResetClick() {
    shifters_->SendFactoryReset();
    prompts_->Information(this, windowTitle(), QStringLiteral("Device has been reset. Please re-plug."));
}

// One button toggles between starting and finishing a calibration. Starting saves the report
// entry, renames the button to Finish, shows the steps, then switches the page to entry 1 and
// sends the calibrate command. Finishing reverses this. Example: start with "Select Report" (0)
// shown; the entry becomes 1, so the tail requests positions. On Finish, 0 is restored, so the
// tail sends an acknowledgement.
void TMainForm::btnShifterCalibrateClick() {
    TShifterPage* page = TabShifter;
    if (!shifters_->Calibrating()) {
        shifters_->SetCalibrating(true);
        // Saved so that Finish can put the user's report choice back.
        calibrationReportEntry_ = page->ReportEntry();
        page->btnShifterCalibrate->setText(QStringLiteral("Finish"));
        prompts_->Information(
            this, QStringLiteral("Calibration Instruction"),
            QStringLiteral("Please follow the below instruction to calibrate your shifter.\r\n"
                           "Step 1: Click on Calibrate button (it will turn into Finish)\r\n"
                           "Step 2: Switch your shifter to the top-most, left-most, bottom-most, right-most positions "
                           "(do it several times to ensure min and max positions can be found)\r\n"
                           "Step 3: Click Finish when you're done\r\n"
                           "Step 4: Click Save to persist calibrated information to ROM"));
        // The box is modal, not blocking: the window may have begun to close, or the shifter
        // been unplugged (which ended the calibration), while it was open.
        if (Closing || !shifters_->Calibrating()) return;
        // These steps come only after the box has closed and the checks have passed. If the form
        // is closing or the calibration already ended, the early return skips them and also skips
        // the request at the end.
        page->SetCalibrating(true);
        page->SetReportEntry(1);
        shifters_->SendCalibrate();
    } else {
        shifters_->SetCalibrating(false);
        page->SetCalibrating(false);
        page->SetReportEntry(calibrationReportEntry_);
        shifters_->SendCalibrationDone();
        btnShifterRefreshClick();  // the lines move to where the shifter computed them
    }
    // A calibration starts the position stream and ends with an acknowledgement.
    if (page->ReportEntry() == 0) shifters_->Acknowledge();
    else if (page->ReportEntry() == 1) shifters_->RequestPosition();
}

// Same mapping as the end of btnShifterCalibrateClick: entry 0 acknowledges and entry 1 asks for
// the position stream. Any other entry sends nothing.
void TMainForm::comboDebugStatChange(int entry) {
    if (entry == 0) shifters_->Acknowledge();
    else if (entry == 1) shifters_->RequestPosition();
}

// No run during a calibration. Start is told false when there is no shifter or it lacks read/write
// access.
void TMainForm::btnShifterDiagClick() {
    if (shifters_->Calibrating()) return;
    const HidDeviceRef& dev = shifters_->CurrentShifter();
    diagnose_->Start(dev && dev->HasReadWriteAccess());
}

// Each position report updates the page first. Then, only while calibrating, Finish is enabled or
// disabled from the min/max travel seen so far and the shifter type.
void TMainForm::ShowShifterPosition(const TShifterPositionReport& p) {
    TShifterPage* page = TabShifter;
    page->ShowPosition(p);
    // While Finish shows, it is usable once the lever has travelled far enough.
    if (shifters_->Calibrating())
        page->btnShifterCalibrate->setEnabled(
            FinishAllowed({p.ASXmin, p.ASXmax, p.ASYmin, p.ASYmax}, page->Sequential()));
}

// The TestShifter debug flag is read on every report. The paint lambda records a gear's current
// caption in the test counts before painting it. The frame lists indicators 3..11 first and then 1
// and 2. Those last two are painted only after the captions are set, so the counts see the new
// caption. Example: with 11 paints, ring is 9, so indices 0..8 come first and 9 and 10 after the
// captions.
void TMainForm::ShowShifterButtons(quint16 buttons) {
    TShifterPage* page = TabShifter;
    const bool testing = config_->ReadBool(QStringLiteral("Debug"), QStringLiteral("TestShifter"), false);
    const GearFrame frame = gearDisplay_.Show(buttons, page->Sequential(), shifters_->ShifterVersion());
    TShifterGrid* grid = page->Grid();
    const auto paint = [&](const GearPaint& p) {
        if (testing) shifterTest_.Paint(grid->Gear(p.label)->text(), p.lit);
        grid->PaintGear(p.label, p.lit);
    };
    const size_t ring = frame.paints.size() - 2;  // indicators 3..11 first, then 1 and 2
    for (size_t i = 0; i < ring; ++i) paint(frame.paints[i]);
    // The reload for a mode switch comes before the captions of labels 1 and 2 change.
    if (frame.reload) shifters_->ReloadAfterModeSwitch();
    grid->SetGearCaptions(frame.caption1, frame.caption2);
    for (size_t i = ring; i < frame.paints.size(); ++i) paint(frame.paints[i]);
    // In test mode the counts are appended to TestShifter.txt and shown in status panel 2 after
    // each report.
    if (!testing) return;
    const QString counts = shifterTest_.Text();
    FThreadFileLog->Log(TestShifterFile(), counts);
    statusBar_->SetPanelText(2, counts);
}

QString TMainForm::TestShifterFile() const {
    return QDir(LogsDir()).filePath(QStringLiteral("TestShifter.txt"));
}

// The page ticks only while the form is open, awake and showing the Shifter page. It is told
// whether a shifter is currently selected.
void TMainForm::ShifterPosTimer() {
    if (Closing || Sleeping || activeTag_ != PageTag::Shifter) return;
    TabShifter->Tick(shifters_->CurrentShifter() != nullptr);
}

}  // namespace dravo
