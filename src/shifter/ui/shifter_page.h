#pragma once
// The Shifter page: the choice of shifter, its type and inversion, the statistics selector and
// the Calibrate, Factory Reset, Diagnose and Save buttons.
#include <QWidget>

class QAbstractItemModel;
class QComboBox;
class QPushButton;

namespace dravo {

class TShifterPage : public QWidget {
    Q_OBJECT
public:
    explicit TShifterPage(QWidget* parent = nullptr);

    // The selector shows this model ("Select Shifter", then the connected shifters).
    void SetSelectorModel(QAbstractItemModel* model);
    // The selector goes back to "Select Shifter" without reporting a choice.
    void ResetSelection();
    // The once-a-second state of the device controls: on while a chosen shifter is plugged in;
    // Factory Reset and Diagnose stay off during a calibration; the type is never edited here.
    void SetShifterPresent(bool present, bool calibrating);

    QComboBox* ShifterSelector = nullptr;
    QComboBox* ShifterType = nullptr;
    QComboBox* comboInversionMode = nullptr;
    QComboBox* comboDebugStat = nullptr;
    QPushButton* btnShifterCalibrate = nullptr;
    QPushButton* btnFactoryReset = nullptr;
    QPushButton* btnDiagnose = nullptr;
    QPushButton* btnShifterSave = nullptr;

signals:
    // The user chose a selector row (0 is "Select Shifter").
    void ShifterChosen(int row);
};

}  // namespace dravo
