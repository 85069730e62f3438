#pragma once
// The shifter's behaviour: which shifter is chosen, reading it when its page shows, Save,
// Factory Reset, the calibration (Calibrate, then Finish once the lever has travelled far
// enough), the report selector, the Diagnose run, the gear display and the hidden shifter test
// counter. The shifter link holds the device state; the Shifter page only shows what this
// controller says and reports what the user did, through the connections its owner makes.
// QtCore only.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

#include "device/hid_controller.h"

#include "shifter/gear_display.h"
#include "shifter/shifter_records.h"
#include "shifter/shifter_test_counter.h"

namespace dravo {

class Prompts;
class ShifterDiagnose;
class ShifterLink;
class TOskelConfig;
class TThreadFileLog;

class ShifterController : public QObject {
    Q_OBJECT
public:
    // What the controller reads from the page when a command needs it.
    struct PageValues {
        std::function<TShifterConfig()> config;  // the configuration as the page shows it
        std::function<bool()> sequential;        // the type shown is the sequential shifter
        std::function<int()> reportEntry;        // the report selector's entry (0 none, 1 position)
    };

    ShifterController(ShifterLink& link, ShifterDiagnose& diagnose, TOskelConfig& config, Prompts& prompts,
                      QObject* parent = nullptr);

    void SetPageValues(PageValues values) { page_ = std::move(values); }
    // The title of the boxes that end a factory reset.
    void SetPromptTitle(const QString& title) { promptTitle_ = title; }
    // Where the shifter test writes its counts, and the writer that does it off this thread.
    void SetTestFile(TThreadFileLog* writer, const QString& path) {
        testWriter_ = writer;
        testFile_ = path;
    }
    QString TestFile() const { return testFile_; }
    // From the moment the window closes, a calibration box that comes back starts nothing.
    void SetClosing(bool on) { closing_ = on; }

    // --- What the user did -----------------------------------------------------------------
    // The Shifter page came on screen: the chosen shifter is read (nothing during a calibration).
    void PageShown();
    // A row of the selector: its shifter becomes the chosen one and is remembered for the next
    // time it arrives.
    void Choose(int row);
    // The shifter the user chose last ("Shifter"/"LastDevice"; see ShifterLink::DeviceIdentity).
    QString RememberedShifter();
    void Refresh();
    // Writes the page's configuration.
    void Save();
    void FactoryReset();
    // Calibrate starts a calibration (after the instructions), Finish ends it.
    void Calibrate();
    // The report selector: 0 stops the position stream, 1 starts it.
    void ReportChosen(int entry);
    void Diagnose();
    // The gear counts of the shifter test back to 0.
    void ResetTestCounter() { testCounter_.Reset(); }

    // --- What the shifter sent ---------------------------------------------------------------
    // A position report: while calibrating, Finish is usable once the lever travelled far enough.
    void PositionReceived(const TShifterPositionReport& position);
    // A button word: the gears it lights, and the shifter test's counts.
    void ButtonsReceived(quint16 buttons);

    bool Calibrating() const;
    const ShifterTestCounter& TestCounter() const { return testCounter_; }

signals:
    void IdentityShown(quint16 vendorId, quint16 productId);
    // The program chose the shifter of this selector row by itself: the selector shows it.
    void SelectionShown(int row);
    // A calibration is being started: the button says "Finish" from now on.
    void CalibrationStarting();
    // The page's calibration state (controls that must not change meanwhile are off).
    void CalibratingShown(bool on);
    void ReportEntryShown(int entry);
    // While calibrating: whether Finish may be pressed.
    void FinishAllowedShown(bool allowed);
    // A Diagnose run has ended: whether Diagnose may be pressed again (a shifter is chosen and
    // plugged in, and no calibration runs).
    void DiagnoseAllowedShown(bool allowed);
    // The gear indicators and their captions to show.
    void GearsShown(const dravo::GearFrame& frame);
    // The shifter test's counts ("12/11"), while the test is on.
    void TestCountsShown(const QString& counts);
    // A line for the log (level as in log/log_level.h; `ui`: also in the log window).
    void Log(int level, const QString& msg, bool ui);

private:
    // Once the shifters that arrive together are all registered (the event loop's next turn), one
    // of them is chosen by itself: the one the user chose last, else the only shifter there is
    // when none is chosen. A choice the user made stands.
    void ChooseBySelf();
    void ShowChoice();

    ShifterLink& link_;
    ShifterDiagnose& diagnose_;
    TOskelConfig& config_;
    Prompts& prompts_;
    PageValues page_;
    QString promptTitle_;
    TThreadFileLog* testWriter_ = nullptr;
    QString testFile_;
    bool closing_ = false;
    int calibrationReportEntry_ = 0;  // the report selector's entry when a calibration began
    // The shifter chosen now was chosen by itself for being the only one: the remembered shifter
    // takes its place when it arrives after it (the order of arrivals at start is not ours).
    bool onlyOneChosen_ = false;
    std::vector<HidDeviceRef> arrived_;  // registered since the last ChooseBySelf()
    QTimer choiceTimer_;
    GearDisplay gearDisplay_;
    ShifterTestCounter testCounter_;
};

}  // namespace dravo
