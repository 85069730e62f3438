#pragma once
// The Hardware page: the wheel base's device-global settings (motor drive, PWM, encoder, PID
// loop, FFB loop frequency, joystick axis limits), Apply, the hardware Save and Reconnect. It
// turns the motor and joystick records into its controls and its controls into fresh records,
// and keeps no device state.
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "common/ui/decimal_edit.h"
#include "wheelbase/records.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace dravo {

// An edit's value as the device's unsigned 32-bit field: the fraction dropped (toward zero),
// negative values and NaN as 0, values beyond the field's range as its maximum.
uint32_t TruncToCardinal(double value);

class THardwarePage : public QWidget {
    Q_OBJECT
public:
    explicit THardwarePage(QWidget* parent = nullptr);

    // Shows a record: the controls show it and it is what changes are measured against.
    void ShowMotorConfig(const TMotorConfig& config);
    // A record read from the wheel base: shown, unless the user changed this record's controls
    // and has not applied them yet; then they keep the changes, and the record only becomes
    // what the changes are measured against (and what Discard goes back to).
    void ReceiveMotorConfig(const TMotorConfig& config);
    void ReceiveJoystickConfig(const TJoystickConfig& config);
    // Sets the twelve edits, then the Y..RZ switches on exactly when the axis maximum is not 0;
    // the X switch is left as it is.
    void ShowJoystickConfig(const TJoystickConfig& config);
    // Fresh records from the controls. A value received that none of a list's entries stands
    // for is shown as an entry of its own ("2200 Hz (device)") and written back as it came
    // until another entry is picked; the PID gains go back bit for bit until edited. A list
    // without a selection gives its map's fallback (the controller byte then 0, PID mode and
    // direction 255).
    TMotorConfig BuildMotorConfig() const;
    TJoystickConfig BuildJoystickConfig() const;
    // The selected FFB loop frequency in Hz, the device's own when its entry is selected (2500
    // without a selection).
    int FfbFreq() const;

    // A click on an axis switch, judged by the switch's state before the click: an axis that was
    // off gets the maximum 100000 (its minimum is kept), one that was on gets 0 and 0; the switch
    // then shows the other state. The X axis cannot be switched off: its click only sets it on.
    // The user's switching (mouse, keyboard or an assistive tool) follows the same rules.
    void xEnableClick();
    void yEnableClick();
    void zEnableClick();
    void rxEnableClick();
    void ryEnableClick();
    void rzEnableClick();

    // Whether the controls hold changes not sent yet: they would build other records than the
    // ones last shown or applied. Showing records or MarkApplied ends it; Discard shows the
    // wheel base's records again.
    bool HasUnappliedChanges() const;
    void MarkApplied();
    void Discard();

    // Save is off while a hardware save runs.
    void SetSaveRunning(bool running);
    // While the wheel base is not connected the values shown are not live: the settings are
    // greyed and a line says so. Reconnect stays usable.
    void SetStale(bool stale);
    // Whether the wheel base can take commands: while it cannot, Apply and Save are greyed and
    // say `reason`.
    void SetWheelBaseAvailable(bool available, const QString& reason);

    QGroupBox* GroupMotor = nullptr;
    QComboBox* comboMotorController = nullptr;
    QComboBox* pwmMode = nullptr;
    QGroupBox* GroupPWM = nullptr;
    QComboBox* pwmFreq = nullptr;
    QComboBox* comboPWMPeriod = nullptr;
    QGroupBox* GroupEncoder = nullptr;
    QDoubleSpinBox* PPR = nullptr;
    QCheckBox* chkAbsEncoder = nullptr;
    QCheckBox* chkUseZ = nullptr;
    QCheckBox* chkReverseEncoder = nullptr;
    QGroupBox* GroupPID = nullptr;
    QComboBox* PIDMode = nullptr;
    ui::TDecimalEdit* edtKp = nullptr;
    ui::TDecimalEdit* edtKi = nullptr;
    QComboBox* controllerDirection = nullptr;
    ui::TDecimalEdit* edtKd = nullptr;
    QDoubleSpinBox* edtSampleTime = nullptr;
    QGroupBox* GroupFFB = nullptr;
    QComboBox* comboFFBFreq = nullptr;
    QGroupBox* GroupJoystick = nullptr;
    QSpinBox* xAxisMin = nullptr;
    QSpinBox* xAxisMax = nullptr;
    QCheckBox* xEnable = nullptr;
    QSpinBox* yAxisMin = nullptr;
    QSpinBox* yAxisMax = nullptr;
    QCheckBox* yEnable = nullptr;
    QSpinBox* zAxisMin = nullptr;
    QSpinBox* zAxisMax = nullptr;
    QCheckBox* zEnable = nullptr;
    QSpinBox* rxAxisMin = nullptr;
    QSpinBox* rxAxisMax = nullptr;
    QCheckBox* rxEnable = nullptr;
    QSpinBox* ryAxisMin = nullptr;
    QSpinBox* ryAxisMax = nullptr;
    QCheckBox* ryEnable = nullptr;
    QSpinBox* rzAxisMin = nullptr;
    QSpinBox* rzAxisMax = nullptr;
    QCheckBox* rzEnable = nullptr;
    QLabel* lblStale = nullptr;
    QPushButton* btnHardwareApply = nullptr;
    QPushButton* btnHardwareSave = nullptr;
    QPushButton* btnReconnectWheelBase = nullptr;

signals:
    void ApplyClicked();
    void SaveClicked();
    void ReconnectClicked();
    void UnappliedChangesChanged(bool changed);

private:
    struct Axis {
        QSpinBox* min;
        QSpinBox* max;
        QCheckBox* enable;
    };
    void BuildMotorGroups(QGridLayout* grid);
    void BuildJoystickGroup(QGridLayout* grid);
    // Shows a switch state without taking it for the user's switching.
    void SetSwitch(QCheckBox* sw, bool on);
    // The axis limits for a switch that was on (cleared) or off (given the full maximum).
    void ApplyAxisRule(const Axis& axis, bool wasOn);
    void AxisClick(const Axis& axis);
    void UpdateEnabled();
    void FillMotor(const TMotorConfig& config);
    void FillJoystick(const TJoystickConfig& config);
    bool MotorChanged() const;
    bool JoystickChanged() const;
    void CheckUnapplied();
    void TrackChanges();

    QWidget* settings_ = nullptr;  // every setting group; greyed while stale
    bool saveRunning_ = false;
    bool stale_ = false;
    bool available_ = true;
    QString unavailableWhy_;
    bool settingSwitches_ = false;
    // What the controls built when they last showed the device's records or were applied; the
    // records themselves for Discard (none before the first came).
    std::array<uint8_t, TMotorConfig::kSize> shownMotor_{};
    std::array<uint8_t, TJoystickConfig::kSize> shownJoystick_{};
    std::optional<TMotorConfig> deviceMotor_;
    std::optional<TJoystickConfig> deviceJoystick_;
    bool showing_ = false;
    bool unapplied_ = false;
};

}  // namespace dravo
