#include "shifter/shifter_controller.h"

#include <QPointer>

#include "common/prompts.h"
#include "device/shifter_link.h"
#include "log/log_level.h"
#include "log/thread_file_log.h"
#include "settings/oskel_config.h"
#include "shifter/grid_geometry.h"
#include "shifter/shifter_diagnose.h"

namespace dravo {

ShifterController::ShifterController(ShifterLink& link, ShifterDiagnose& diagnose, TOskelConfig& config,
                                     Prompts& prompts, QObject* parent)
    : QObject(parent), link_(link), diagnose_(diagnose), config_(config), prompts_(prompts) {
    // An unplug in the middle of a calibration ends it as Finish would.
    connect(&link_, &ShifterLink::CalibrationCanceled, this, [this] {
        if (link_.Calibrating()) Calibrate();
    });
    // The end of a run offers Diagnose again at once, not at the next look at the connection.
    connect(&diagnose_, &ShifterDiagnose::RunningChanged, this, [this](bool running) {
        if (running) return;
        const HidDeviceRef& dev = link_.CurrentShifter();
        emit DiagnoseAllowedShown(dev && dev->IsPluggedIn() && !link_.Calibrating());
    });
    choiceTimer_.setSingleShot(true);
    choiceTimer_.setInterval(0);
    connect(&choiceTimer_, &QTimer::timeout, this, &ShifterController::ChooseBySelf);
    connect(&link_, &ShifterLink::ShifterRegistered, this, [this](int row) {
        arrived_.push_back(link_.DeviceAt(row));
        choiceTimer_.start();
    });
    connect(&link_, &ShifterLink::SelectionReset, this, [this] { onlyOneChosen_ = false; });
}

bool ShifterController::Calibrating() const { return link_.Calibrating(); }

void ShifterController::PageShown() {
    link_.StartStopwatch();
    link_.Reload();  // nothing during a calibration
}

void ShifterController::Choose(int row) {
    if (row == link_.SelectedRow()) return;
    link_.Select(row);
    onlyOneChosen_ = false;
    ShowChoice();
    const HidDeviceRef& dev = link_.CurrentShifter();
    if (!dev) return;
    // Remembered, so that it is chosen again when it comes back; a choice that cannot be stored
    // still holds for now.
    try {
        config_.WriteString(QStringLiteral("Shifter"), QStringLiteral("LastDevice"), ShifterLink::DeviceIdentity(*dev));
    } catch (const std::exception& e) {
        emit Log(kLogError, QString::fromUtf8(e.what()), true);
    }
}

QString ShifterController::RememberedShifter() {
    return config_.ReadString(QStringLiteral("Shifter"), QStringLiteral("LastDevice"), QString());
}

void ShifterController::ShowChoice() {
    const HidDeviceRef& dev = link_.CurrentShifter();
    if (!dev) emit IdentityShown(0, 0);
    else if (!link_.Calibrating()) emit IdentityShown(dev->VendorID(), dev->ProductID());
}

void ShifterController::ChooseBySelf() {
    const std::vector<HidDeviceRef> arrived = std::move(arrived_);
    arrived_.clear();
    // Never in the middle of something the chosen shifter is doing.
    if (closing_ || link_.Calibrating() || diagnose_.Running()) return;
    const HidDeviceRef current = link_.CurrentShifter();
    if (current && !onlyOneChosen_) return;
    // Only a shifter that has just arrived is taken: one the user left unchosen stays so.
    int row = -1;
    bool remembered = false;
    const QString identity = RememberedShifter();
    for (const HidDeviceRef& dev : arrived) {
        const int at = dev && dev->IsPluggedIn() ? link_.RowOf(dev) : -1;
        if (at >= 1 && !identity.isEmpty() && ShifterLink::DeviceIdentity(*dev) == identity) {
            row = at;
            remembered = true;
        }
    }
    if (!remembered && !current && link_.Count() == 1 && !arrived.empty() && link_.RowOf(arrived.back()) == 1) row = 1;
    if (row < 1 || (current && row == link_.SelectedRow())) return;
    link_.Select(row);
    onlyOneChosen_ = !remembered;
    emit SelectionShown(row);
    ShowChoice();
}

void ShifterController::Refresh() { link_.Reload(); }

void ShifterController::Save() {
    if (page_.config) link_.SendShifterConfig(page_.config());
}

void ShifterController::FactoryReset() {
    // Everything the shifter has stored goes: never without the user's yes.
    if (!prompts_.Question(QStringLiteral("Factory Reset"),
                           QStringLiteral("Factory reset will clear all saved data from the ROM.\r\n"
                                          "Do you want to reset the shifter?")))
        return;
    // The user is told what happened once the shifter took the command, or did not.
    QPointer<ShifterController> self(this);
    link_.SendFactoryReset(
        [self] {
            if (!self || self->closing_) return;
            self->prompts_.Information(self->promptTitle_, QStringLiteral("Device has been reset. Please re-plug."));
        },
        [self] {
            if (!self || self->closing_) return;
            const QString text = QStringLiteral("The shifter could not be reset: the command did not reach it.");
            emit self->Log(kLogError, text, true);
            self->prompts_.Error(self->promptTitle_, text);
        });
}

void ShifterController::Calibrate() {
    const auto entry = [this] { return page_.reportEntry ? page_.reportEntry() : 0; };
    if (!link_.Calibrating()) {
        link_.SetCalibrating(true);
        calibrationReportEntry_ = entry();
        emit CalibrationStarting();
        prompts_.Information(
            QStringLiteral("Calibration Instruction"),
            QStringLiteral("Please follow the below instruction to calibrate your shifter.\r\n"
                           "Step 1: Click on Calibrate button (it will turn into Finish)\r\n"
                           "Step 2: Switch your shifter to the top-most, left-most, bottom-most, right-most positions "
                           "(do it several times to ensure min and max positions can be found)\r\n"
                           "Step 3: Click Finish when you're done\r\n"
                           "Step 4: Click Save to persist calibrated information to ROM"));
        // The box is modal, not blocking: the window may have begun to close, or the shifter
        // been unplugged (which ended the calibration), while it was open.
        if (closing_ || !link_.Calibrating()) return;
        emit CalibratingShown(true);
        emit ReportEntryShown(1);
        link_.SendCalibrate();
    } else {
        link_.SetCalibrating(false);
        emit CalibratingShown(false);
        emit ReportEntryShown(calibrationReportEntry_);
        link_.SendCalibrationDone();
        Refresh();  // the lines move to where the shifter computed them
        // The acknowledgement that ends a calibration goes out after the refresh has asked for
        // the configuration and the position.
        QPointer<ShifterController> self(this);
        link_.AfterLoadRequests([self, entry] {
            if (self) self->ReportChosen(entry());
        });
        return;
    }
    // A calibration starts the position stream.
    ReportChosen(entry());
}

void ShifterController::ReportChosen(int entry) {
    if (entry == 0) link_.Acknowledge();
    else if (entry == 1) link_.RequestPosition();
}

void ShifterController::Diagnose() {
    if (link_.Calibrating()) return;
    const HidDeviceRef& dev = link_.CurrentShifter();
    diagnose_.Start(dev && dev->HasReadWriteAccess());
}

void ShifterController::PositionReceived(const TShifterPositionReport& p) {
    // While Finish shows, it is usable once the lever has travelled far enough.
    if (link_.Calibrating())
        emit FinishAllowedShown(
            FinishAllowed({p.ASXmin, p.ASXmax, p.ASYmin, p.ASYmax}, page_.sequential && page_.sequential()));
}

void ShifterController::ButtonsReceived(quint16 buttons) {
    const bool sequential = page_.sequential && page_.sequential();
    const GearFrame frame = gearDisplay_.Show(buttons, sequential, link_.ShifterVersion());
    if (frame.reload) link_.ReloadAfterModeSwitch();
    emit GearsShown(frame);
    if (!config_.ReadBool(QStringLiteral("Debug"), QStringLiteral("TestShifter"), false)) return;
    // Only the indicators captioned "1" and "2" count; the others never carry those captions.
    for (const GearPaint& p : frame.paints) {
        const QString caption = p.label == 1   ? frame.caption1
                                : p.label == 2 ? frame.caption2
                                               : QString::number(p.label);
        testCounter_.Paint(caption, p.lit);
    }
    const QString counts = testCounter_.Text();
    if (testWriter_ && !testFile_.isEmpty()) testWriter_->Log(testFile_, counts);
    emit TestCountsShown(counts);
}

}  // namespace dravo
