#pragma once
// The Shifter page: the choice of shifter and its identity, the options saved to it (trails
// display, sensor mode, inversion, noise filter, LED effects and their colour), rotating tips,
// the calibration grid with the shifter type and Calibrate/Finish, the statistics of the
// position stream and the Refresh, Save, Diagnose and Factory Reset actions. The page turns a
// configuration into controls and controls into a configuration; it keeps no device state.
#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>

#include "shifter/gear_display.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/shifter_records.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace dravo {

class TShifterGrid;

class TShifterPage : public QWidget {
    Q_OBJECT
public:
    // The ten LED effects, most significant bit first (bit 31 .. bit 22).
    static constexpr int kLedEffects = 10;

    explicit TShifterPage(QWidget* parent = nullptr);

    // The selector shows this model ("Select Shifter", then the connected shifters).
    void SetSelectorModel(QAbstractItemModel* model);
    // The selector goes back to "Select Shifter" without reporting a choice.
    void ResetSelection();
    // The selector shows the row the program chose, without reporting a choice.
    void ShowSelection(int row);
    // The once-a-second state of the device controls: on while a chosen shifter is plugged in;
    // Factory Reset and Diagnose stay off during a calibration (and Diagnose while one runs);
    // the shifter type is never edited here.
    void SetShifterPresent(bool present, bool calibrating, bool diagnosing = false);
    // "0000/0000", or vendor and product id in four hex digits each.
    void ShowIdentity(quint16 vendorId, quint16 productId);

    // A configuration from the shifter: the lines always; the options only while no
    // calibration runs.
    void ShowConfig(const TShifterConfig& config, bool calibrating);
    // The configuration Save sends: options and lines as shown (hidden lines as 0, the sensor
    // range as 0); the LED effects are gathered first, so a box ticked just now is included.
    TShifterConfig BuildConfig();
    // Gathers the effect boxes into the effect bits (bits 31..22; other bits stay 0).
    void CollectLedEffects();
    uint32_t TotalEffects() const { return totalEffects_; }

    // A position report: raw values, the range found (X as "-" for a sequential shifter), the
    // cursor's grid position. The cursor takes every report; the numbers are drawn at most about
    // 30 times a second (the first at once, the latest of a burst a frame later).
    void ShowPosition(const TShifterPositionReport& position);
    void ShowFirmware(const QString& version);
    // The 100 ms tick while the page shows: lines, cursor, gear labels, statistics, LED effects.
    void Tick(bool shifterSelected);
    // The once-a-second upkeep of the grid's look.
    void Housekeeping(bool lightSkin, int shifterVersion);

    // Tip n (1..4) in the tips label.
    void ShowTip(int n);
    static QString Tip(int n);

    // Calibrate/Finish caption and the controls a calibration turns off (on again when it ends).
    void SetCalibrating(bool on);
    // The button says "Finish" (a calibration is being started).
    void ShowFinishCaption();
    // While calibrating: Finish is usable once the lever has travelled far enough.
    void SetFinishAllowed(bool allowed);
    // A Diagnose run: its button is off while it runs and the last run's verdicts go; its
    // progress goes when it ends.
    void ShowDiagnoseRunning(bool running);
    // The verdicts of the run that just ended, beside the buttons until the next run starts.
    void ShowDiagnoseResult(const ShifterDiagnoseResult& result);
    // The chosen shifter has gone: no gear stays lit, and the figures it sent go back to "0"
    // with the cursor in its corner.
    void ClearShifterFigures();
    // Whether Diagnose may be pressed (told when a run ends).
    void SetDiagnoseAllowed(bool allowed);
    // The gear indicators a button word lights, with the captions of the first two.
    void ShowGears(const GearFrame& frame);
    // The report selector set by the program, without reporting a choice.
    void SetReportEntry(int entry);
    int ReportEntry() const;
    bool Sequential() const;
    QColor FadeColor() const { return fadeColor_; }
    void SetFadeColor(const QColor& color);
    // The diagnose's progress next to its button; a negative percent hides it.
    void ShowDiagnoseProgress(const QString& step, int percent);

    TShifterGrid* Grid() const { return ShifterGrid; }
    QCheckBox* Effect(int i) const { return effects_[static_cast<size_t>(i)]; }

    // Device
    QComboBox* ShifterSelector = nullptr;
    QLabel* shifterVIDPID = nullptr;
    // Options
    QCheckBox* chkTrails = nullptr;
    QCheckBox* chkAnalogMode = nullptr;
    QComboBox* comboInversionMode = nullptr;
    QSpinBox* filterFactor = nullptr;
    QCheckBox* chkEnableLED = nullptr;  // heads the LED group
    QPushButton* fadeColorSelector = nullptr;
    // Tips
    QLabel* lblTips = nullptr;
    // Calibration
    QGroupBox* GroupGrid = nullptr;
    QComboBox* ShifterType = nullptr;
    QPushButton* btnShifterCalibrate = nullptr;
    TShifterGrid* ShifterGrid = nullptr;
    // Stats
    QComboBox* comboDebugStat = nullptr;
    QLabel* shifterFWVersion = nullptr;
    QLabel* ShifterX = nullptr;
    QLabel* ShifterY = nullptr;
    std::array<QLabel*, 5> shifterLines{};  // shifterX1, shifterX2, shifterX3, shifterY1, shifterY2
    QLabel* GridX = nullptr;
    QLabel* GridY = nullptr;
    std::array<QLabel*, 5> gridLines{};  // gridX1 .. gridY2
    QLabel* ASXmin = nullptr;
    QLabel* ASXmax = nullptr;
    QLabel* ASYmin = nullptr;
    QLabel* ASYmax = nullptr;
    // Action bar
    QPushButton* btnShifterRefresh = nullptr;
    QPushButton* btnShifterSave = nullptr;
    QPushButton* btnShifterDiag = nullptr;
    QPushButton* btnFactoryReset = nullptr;
    QProgressBar* diagProgress = nullptr;
    QLabel* lblDiagResult = nullptr;  // the last run's verdicts

signals:
    // The user chose a selector row (0 is "Select Shifter").
    void ShifterChosen(int row);
    // The user chose a report (0 "Select Report", 1 "Shifter Configuration").
    void ReportChosen(int entry);
    void RefreshClicked();
    void SaveClicked();
    void DiagnoseClicked();
    void FactoryResetClicked();
    void CalibrateClicked();
    // A click on the calibration group's own area.
    void GridGroupClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildDeviceGroup();
    QWidget* BuildOptionsGroup();
    QWidget* BuildCalibrationGroup();
    QWidget* BuildStatsGroup();
    QWidget* BuildTipsGroup();
    QWidget* BuildActionBar();
    void PickFadeColor();
    void RenderPosition();

    std::array<QCheckBox*, kLedEffects> effects_{};
    // The lines as the shifter last reported them: a line still where that report put it is
    // saved with the shifter's own value, so saving does not move it by the pixel rounding.
    std::array<uint16_t, 5> shownRaw_{};
    std::array<int, 5> shownPx_{-1, -1, -1, -1, -1};
    uint32_t totalEffects_ = 0;
    QColor fadeColor_{Qt::white};
    TShifterPositionReport position_;
    bool positionPending_ = false;
    QElapsedTimer positionShown_;
    QTimer positionFrame_;
};

}  // namespace dravo
