/*
 * Builds the hardware settings page, shows the motor and joystick configurations received from the
 * wheel base, and builds the records to send back from its controls. Each incoming record fills
 * the controls while showing_ is set, and the controls are then encoded again as a baseline. Every
 * control's change signal runs CheckUnapplied, which compares fresh encodings with those baselines
 * and emits UnappliedChangesChanged only when the answer flips. List boxes gain one extra entry
 * for a device value that none of their fixed entries stands for. The axis switches tie each
 * joystick axis's range to its on/off state, and UpdateEnabled derives what is usable from the
 * stale, available and save-running flags.
 */
#include "wheelbase/ui/hardware_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "common/ui/controls.h"
#include "common/ui/disabled_reason.h"
#include "wheelbase/value_maps.h"

namespace dravo {

namespace {

// The maximum an axis gets when its switch is turned on; its minimum is left as it is.
constexpr int kAxisOnMax = 100000;
// The PID gains are Singles; the device accepts any value, the edits keep them readable.
constexpr double kGainLimit = 1000000.0;
// The largest 32-bit unsigned value: the upper bound of the PPR and sample time fields and the
// saturation point of TruncToCardinal.
constexpr double kCardinalMax = 4294967295.0;

// Converts each UTF-8 view to a QString in the array's order, so list entry i stands for texts[i].
template <size_t N>
QStringList Texts(const std::array<std::string_view, N>& texts) {
    QStringList list;
    for (std::string_view t : texts) list << QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    return list;
}

// Decimal text of each value in order, e.g. {1, 20} gives "1" and "20".
template <size_t N>
QStringList Numbers(const std::array<int, N>& values) {
    QStringList list;
    for (int v : values) list << QString::number(v);
    return list;
}

// A list's entries are its fixed ones, then at most one more: the value last received that none
// of them stands for, which carries that value as its data.
void ShowListValue(QComboBox* list, int index, int received, const QString& unit = QString()) {
    // Only the extra entry carries item data, so valid data on the last item means it is present.
    // With three fixed entries plus one extra, count is 4 and fixed is 3. An empty list gives
    // fixed 0, since item -1 has no data.
    const int fixed = list->count() - (list->itemData(list->count() - 1).isValid() ? 1 : 0);
    if (index >= 0 && index < fixed) {
        // The selection moves before the extra entry is removed, so the removal never takes away
        // the current item.
        list->setCurrentIndex(index);
        if (fixed < list->count()) list->removeItem(fixed);
        return;
    }
    // Example: received 7 with unit " Hz" gives "7 Hz (device)", stored with 7 as its data so
    // ListValue returns 7 rather than a mapped index.
    const QString text = QStringLiteral("%1%2 (device)").arg(received).arg(unit);
    if (fixed == list->count()) {
        list->addItem(text, received);
    } else {
        // An existing extra entry is rewritten in place, so there is never more than one.
        list->setItemText(fixed, text);
        list->setItemData(fixed, received);
    }
    list->setCurrentIndex(fixed);
}

// The value the list's entry stands for: the device's own for its entry, else `map`(index).
int ListValue(const QComboBox* list, int (*map)(int)) {
    // A fixed entry has no data and falls through to map. With no selection, currentIndex is -1
    // and map(-1) is returned.
    const QVariant received = list->currentData();
    return received.isValid() ? received.toInt() : map(list->currentIndex());
}

int IndexItself(int index) { return index; }
// The controller list's entry 0 stands for controller 1; FillMotor subtracts one on the way in.
int ControllerOfIndex(int index) { return index + 1; }

}  // namespace

// Saturating conversion to uint32: 12.9 gives 12, -3 and NaN give 0, and 5e9 or 4294967295 itself
// give 4294967295.
uint32_t TruncToCardinal(double value) {
    if (!(value > 0)) return 0;  // NaN and negatives
    if (value >= kCardinalMax) return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(value);  // drops the fraction
}

THardwarePage::THardwarePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabHardware"));
    auto* layout = new QVBoxLayout(this);

    const QString staleText = QStringLiteral("Wheel base not connected: the values shown are not live.");
    lblStale = ui::MakeValueLabel(this, "lblHardwareStale", staleText, staleText);
    lblStale->setWordWrap(true);
    lblStale->setVisible(false);
    layout->addWidget(lblStale);

    // All setting groups live in settings_, so UpdateEnabled can disable them together while the
    // buttons below stay outside it.
    settings_ = new QWidget(this);
    settings_->setObjectName(QStringLiteral("HardwareSettings"));
    auto* grid = new QGridLayout(settings_);
    grid->setContentsMargins(0, 0, 0, 0);
    BuildMotorGroups(grid);
    BuildJoystickGroup(grid);
    layout->addWidget(settings_);
    layout->addStretch();

    auto* row = new QHBoxLayout;
    btnReconnectWheelBase = ui::MakeButton(this, "btnReconnectWheelBase", QStringLiteral("Reconnect"),
                                           QStringLiteral("Reconnect wheel base"));
    btnHardwareApply = ui::MakeButton(this, "btnHardwareApply", QStringLiteral("Apply"),
                                      QStringLiteral("Apply hardware settings"));
    btnHardwareSave = ui::MakeButton(this, "btnHardwareSave", QStringLiteral("Save"),
                                     QStringLiteral("Save hardware settings"));
    btnHardwareSave->setToolTip(
        QStringLiteral("Saving stores the settings in the wheel base and then restarts the device."));
    connect(btnReconnectWheelBase, &QPushButton::clicked, this, &THardwarePage::ReconnectClicked);
    connect(btnHardwareApply, &QPushButton::clicked, this, &THardwarePage::ApplyClicked);
    connect(btnHardwareSave, &QPushButton::clicked, this, &THardwarePage::SaveClicked);
    row->addWidget(btnReconnectWheelBase);
    row->addStretch();
    row->addWidget(btnHardwareApply);
    row->addWidget(btnHardwareSave);
    layout->addLayout(row);
    // TrackChanges must run after every control exists, since it connects only to the children it
    // finds now. MarkApplied then takes the starting values as the baseline, so the page starts
    // with no unapplied changes.
    TrackChanges();
    MarkApplied();
}

void THardwarePage::BuildMotorGroups(QGridLayout* grid) {
    // The group boxes are parented to the grid's widget, settings_.
    QWidget* parent = grid->parentWidget();
    const auto group = [&](const char* name, const QString& title) {
        auto* g = new QGroupBox(title, parent);
        g->setObjectName(QLatin1String(name));
        g->setAccessibleName(title);
        return g;
    };
    const auto addRow = [](QFormLayout* form, QWidget* owner, const QString& caption, QWidget* control) {
        form->addRow(ui::MakeBuddyLabel(owner, caption, control), control);
    };

    GroupMotor = group("GroupMotor", QStringLiteral("Motor"));
    auto* motor = new QFormLayout(GroupMotor);
    comboMotorController = ui::MakeCombo(GroupMotor, "comboMotorController", QStringLiteral("Controller"),
                                         Texts(kMotorControllerTexts));
    pwmMode = ui::MakeCombo(GroupMotor, "pwmMode", QStringLiteral("Mode"), Texts(kPwmModeTexts));
    addRow(motor, GroupMotor, QStringLiteral("Controller"), comboMotorController);
    addRow(motor, GroupMotor, QStringLiteral("Mode"), pwmMode);

    GroupPWM = group("GroupPWM", QStringLiteral("PWM"));
    auto* pwm = new QFormLayout(GroupPWM);
    pwmFreq = ui::MakeCombo(GroupPWM, "pwmFreq", QStringLiteral("PWM Freq"), Texts(kPwmFreqTexts));
    comboPWMPeriod = ui::MakeCombo(GroupPWM, "comboPWMPeriod", QStringLiteral("PWM Period"),
                                   Numbers(kPwmPeriodValues));
    addRow(pwm, GroupPWM, QStringLiteral("PWM Freq"), pwmFreq);
    addRow(pwm, GroupPWM, QStringLiteral("PWM Period"), comboPWMPeriod);

    GroupEncoder = group("GroupEncoder", QStringLiteral("Encoder"));
    auto* encoder = new QFormLayout(GroupEncoder);
    PPR = ui::MakeDoubleSpinBox(GroupEncoder, "PPR", QStringLiteral("PPR"), 0, 1, 0, kCardinalMax, 1000);
    chkAbsEncoder = ui::MakeCheckBox(GroupEncoder, "chkAbsEncoder", QStringLiteral("Absolute Encoder"));
    chkUseZ = ui::MakeCheckBox(GroupEncoder, "chkUseZ", QStringLiteral("Use Z Index"));
    // This default, the preselected direction and the FFB frequency below all become part of the
    // baseline MarkApplied takes in the constructor.
    chkUseZ->setChecked(true);
    chkReverseEncoder = ui::MakeCheckBox(GroupEncoder, "chkReverseEncoder", QStringLiteral("Reverse Encoder"));
    addRow(encoder, GroupEncoder, QStringLiteral("PPR"), PPR);
    encoder->addRow(chkAbsEncoder);
    encoder->addRow(chkUseZ);
    encoder->addRow(chkReverseEncoder);

    GroupPID = group("GroupPID", QStringLiteral("PID Controller"));
    auto* pid = new QFormLayout(GroupPID);
    PIDMode = ui::MakeCombo(GroupPID, "PIDMode", QStringLiteral("Mode"), Texts(kPidModeTexts));
    edtKp = new ui::TDecimalEdit(GroupPID, "edtKp", QStringLiteral("Kp"), 2, 1, -kGainLimit, kGainLimit, 30);
    edtKi = new ui::TDecimalEdit(GroupPID, "edtKi", QStringLiteral("Ki"), 2, 1, -kGainLimit, kGainLimit, 10);
    controllerDirection = ui::MakeCombo(GroupPID, "controllerDirection", QStringLiteral("Direction"),
                                        Texts(kControllerDirectionTexts));
    // Direction starts at its second entry.
    controllerDirection->setCurrentIndex(1);
    edtKd = new ui::TDecimalEdit(GroupPID, "edtKd", QStringLiteral("Kd"), 2, 0.1, -kGainLimit, kGainLimit, 1);
    edtSampleTime = ui::MakeDoubleSpinBox(GroupPID, "edtSampleTime", QStringLiteral("Sample Time (ms)"), 2, 1, 0,
                                          kCardinalMax, 1);
    addRow(pid, GroupPID, QStringLiteral("Mode"), PIDMode);
    addRow(pid, GroupPID, QStringLiteral("Kp"), edtKp);
    addRow(pid, GroupPID, QStringLiteral("Ki"), edtKi);
    addRow(pid, GroupPID, QStringLiteral("Direction"), controllerDirection);
    addRow(pid, GroupPID, QStringLiteral("Kd"), edtKd);
    addRow(pid, GroupPID, QStringLiteral("Sample Time (ms)"), edtSampleTime);

    GroupFFB = group("GroupFFB", QStringLiteral("FFB"));
    auto* ffb = new QFormLayout(GroupFFB);
    comboFFBFreq = ui::MakeCombo(GroupFFB, "comboFFBFreq", QStringLiteral("Frequency"), Texts(kFfbFreqTexts));
    // Starts at the entry FfbFreqToIndex gives for 2500.
    comboFFBFreq->setCurrentIndex(FfbFreqToIndex(2500));
    addRow(ffb, GroupFFB, QStringLiteral("Frequency"), comboFFBFreq);

    // Column 0 stacks motor, PWM and FFB; column 1 holds encoder above PID, which spans two rows;
    // the joystick group takes column 2.
    grid->addWidget(GroupMotor, 0, 0);
    grid->addWidget(GroupPWM, 1, 0);
    grid->addWidget(GroupFFB, 2, 0);
    grid->addWidget(GroupEncoder, 0, 1);
    grid->addWidget(GroupPID, 1, 1, 2, 1);
}

void THardwarePage::BuildJoystickGroup(QGridLayout* outer) {
    GroupJoystick = new QGroupBox(QStringLiteral("Joystick"), outer->parentWidget());
    GroupJoystick->setObjectName(QStringLiteral("GroupJoystick"));
    GroupJoystick->setAccessibleName(GroupJoystick->title());
    auto* grid = new QGridLayout(GroupJoystick);
    // One table row per axis: its name stem, its spoken label, where to store its three controls
    // and its default range.
    struct Row {
        const char* axis;  // caption prefix and name stem
        const char* label; // as read out for the switch
        QSpinBox** min;
        QSpinBox** max;
        QCheckBox** enable;
        int32_t defMin;
        int32_t defMax;
    };
    const Row rows[] = {
        {"x", "X", &xAxisMin, &xAxisMax, &xEnable, -100000, 100000},
        {"y", "Y", &yAxisMin, &yAxisMax, &yEnable, 0, 0},
        {"z", "Z", &zAxisMin, &zAxisMax, &zEnable, 0, 0},
        {"rx", "RX", &rxAxisMin, &rxAxisMax, &rxEnable, 0, 0},
        {"ry", "RY", &ryAxisMin, &ryAxisMax, &ryEnable, 0, 0},
        {"rz", "RZ", &rzAxisMin, &rzAxisMax, &rzEnable, 0, 0},
    };
    // Each axis edit accepts the full int32 range.
    constexpr int kLow = std::numeric_limits<int32_t>::min();
    constexpr int kHigh = std::numeric_limits<int32_t>::max();
    int line = 0;
    for (const Row& r : rows) {
        // Names and captions derive from the stem: for "rx" the edits are rxAxisMin and rxAxisMax
        // with captions "rxAxis Min." and "rxAxis Max.", and the switch is rxEnable.
        const QString stem = QLatin1String(r.axis) + QStringLiteral("Axis");
        const QString minCaption = stem + QStringLiteral(" Min.");
        const QString maxCaption = stem + QStringLiteral(" Max.");
        const QByteArray minName = (stem + QStringLiteral("Min")).toLatin1();
        const QByteArray maxName = (stem + QStringLiteral("Max")).toLatin1();
        const QByteArray switchName = (QLatin1String(r.axis) + QStringLiteral("Enable")).toLatin1();
        *r.min = ui::MakeSpinBox(GroupJoystick, minName.constData(), minCaption, kLow, kHigh, r.defMin);
        *r.max = ui::MakeSpinBox(GroupJoystick, maxName.constData(), maxCaption, kLow, kHigh, r.defMax);
        (*r.min)->setAlignment(Qt::AlignRight);
        (*r.max)->setAlignment(Qt::AlignRight);
        *r.enable = ui::MakeCheckBox(GroupJoystick, switchName.constData(), QString());
        (*r.enable)->setAccessibleName(QLatin1String(r.label) + QStringLiteral(" axis enabled"));
        (*r.enable)->setChecked(r.defMax != 0);
        // A switch starts on only when its default maximum is not zero, so only X starts enabled.
        // Each line holds the min caption, min, max caption, max and switch in columns 0 to 4.
        grid->addWidget(ui::MakeBuddyLabel(GroupJoystick, minCaption, *r.min), line, 0);
        grid->addWidget(*r.min, line, 1);
        grid->addWidget(ui::MakeBuddyLabel(GroupJoystick, maxCaption, *r.max), line, 2);
        grid->addWidget(*r.max, line, 3);
        grid->addWidget(*r.enable, line, 4);
        ++line;
    }
    // The user switches with a click, the keyboard or an assistive tool's toggle; each arrives
    // here with the switch already showing its new state.
    connect(xEnable, &QCheckBox::toggled, this, [this](bool on) {
        // X cannot be turned off: a user toggle to off is answered by xEnableClick, which sets the
        // switch back on. Toggling on does nothing, and changes made while settingSwitches_ is set
        // are ignored.
        if (!settingSwitches_ && !on) xEnableClick();
    });
    // Each of the other five axes gets a handler with its own Axis copy captured by value.
    for (const Axis& a : {Axis{yAxisMin, yAxisMax, yEnable}, Axis{zAxisMin, zAxisMax, zEnable},
                          Axis{rxAxisMin, rxAxisMax, rxEnable}, Axis{ryAxisMin, ryAxisMax, ryEnable},
                          Axis{rzAxisMin, rzAxisMax, rzEnable}})
        connect(a.enable, &QCheckBox::toggled, this, [this, a](bool on) {
            // toggled delivers the new state, so !on is the state before the change. Turning off
            // zeros min and max, and turning on sets max to kAxisOnMax.
            if (!settingSwitches_) ApplyAxisRule(a, !on);
        });
    outer->addWidget(GroupJoystick, 0, 2, 3, 1);
}

// Replaces the controls with the device's record and drops any edits. showing_ keeps
// CheckUnapplied quiet during the fill, and the baseline is then encoded from the filled controls
// rather than from the record, so it matches exactly what they show.
void THardwarePage::ShowMotorConfig(const TMotorConfig& config) {
    // Kept for Discard.
    deviceMotor_ = config;
    showing_ = true;
    FillMotor(config);
    shownMotor_ = BuildMotorConfig().encode();
    showing_ = false;
    CheckUnapplied();
}

// Like ShowMotorConfig, but edits survive. Whether the user had changed anything is decided
// against the old baseline before the fill. If so, the whole edited record is put back after the
// new baseline is taken, so it counts as unapplied against the new device values. A field changed
// only on the device therefore also returns to its earlier shown value.
void THardwarePage::ReceiveMotorConfig(const TMotorConfig& config) {
    deviceMotor_ = config;
    const bool keep = MotorChanged();
    const TMotorConfig edited = BuildMotorConfig();
    showing_ = true;
    FillMotor(config);
    shownMotor_ = BuildMotorConfig().encode();
    if (keep) FillMotor(edited);
    showing_ = false;
    CheckUnapplied();
}

void THardwarePage::FillMotor(const TMotorConfig& config) {
    // known passes the index on only when the map turns it back into the same value; otherwise
    // kNoIndex sends ShowListValue to the device entry. For pwmMode the value itself is the
    // candidate index.
    const auto known = [](int index, int value, int (*map)(int)) { return map(index) == value ? index : kNoIndex; };
    ShowListValue(pwmMode, known(config.pwmMode, config.pwmMode, IndexToPwmMode), config.pwmMode);
    // A frequency that PwmFreqToIndex places at an entry standing for another frequency fails this
    // round trip and is shown as its own device entry.
    ShowListValue(pwmFreq, known(PwmFreqToIndex(config.pwmFreq), config.pwmFreq, IndexToPwmFreq), config.pwmFreq,
                  QStringLiteral(" Hz"));
    chkAbsEncoder->setChecked(config.absEncoder);
    chkUseZ->setChecked(config.zIndex);
    chkReverseEncoder->setChecked(config.reverseEncoder);
    PPR->setValue(config.PPR);
    // PID mode and direction use the value as the index; a value at or past the list's fixed
    // entries becomes the device entry.
    ShowListValue(PIDMode, config.pidMode, config.pidMode);
    ShowListValue(controllerDirection, config.ctrlDirection, config.ctrlDirection);
    edtKp->SetFloat(config.Kp);
    edtKi->SetFloat(config.Ki);
    edtKd->SetFloat(config.Kd);
    edtSampleTime->setValue(config.sampleTime);
    ShowListValue(comboFFBFreq, FfbFreqToIndex(config.ffbFreq), config.ffbFreq, QStringLiteral(" Hz"));
    // Controller 1 is entry 0, so controller 0 gives index -1 and the device entry.
    ShowListValue(comboMotorController, static_cast<int>(config.controller) - 1, config.controller);
    ShowListValue(comboPWMPeriod, PwmPeriodToIndex(config.pwmPeriod), config.pwmPeriod);
}

void THardwarePage::ShowJoystickConfig(const TJoystickConfig& config) {
    deviceJoystick_ = config;
    showing_ = true;
    FillJoystick(config);
    shownJoystick_ = BuildJoystickConfig().encode();
    showing_ = false;
    CheckUnapplied();
}

void THardwarePage::ReceiveJoystickConfig(const TJoystickConfig& config) {
    deviceJoystick_ = config;
    const bool keep = JoystickChanged();
    const TJoystickConfig edited = BuildJoystickConfig();
    showing_ = true;
    FillJoystick(config);
    shownJoystick_ = BuildJoystickConfig().encode();
    if (keep) FillJoystick(edited);
    showing_ = false;
    CheckUnapplied();
}

void THardwarePage::FillJoystick(const TJoystickConfig& config) {
    xAxisMin->setValue(config.xAxisMin);
    xAxisMax->setValue(config.xAxisMax);
    yAxisMin->setValue(config.yAxisMin);
    yAxisMax->setValue(config.yAxisMax);
    zAxisMin->setValue(config.zAxisMin);
    zAxisMax->setValue(config.zAxisMax);
    rxAxisMin->setValue(config.rxAxisMin);
    rxAxisMax->setValue(config.rxAxisMax);
    ryAxisMin->setValue(config.ryAxisMin);
    ryAxisMax->setValue(config.ryAxisMax);
    rzAxisMin->setValue(config.rzAxisMin);
    rzAxisMax->setValue(config.rzAxisMax);
    // The switches follow the loaded maxima through SetSwitch, whose flag stops the toggled
    // handlers from applying the axis rule over the values just set. X's switch is left as it is.
    for (const Axis& a : {Axis{yAxisMin, yAxisMax, yEnable}, Axis{zAxisMin, zAxisMax, zEnable},
                          Axis{rxAxisMin, rxAxisMax, rxEnable}, Axis{ryAxisMin, ryAxisMax, ryEnable},
                          Axis{rzAxisMin, rzAxisMax, rzEnable}})
        SetSwitch(a.enable, a.max->value() != 0);
}

TMotorConfig THardwarePage::BuildMotorConfig() const {
    // Every field is set from a control; none of the record's defaults survives.
    TMotorConfig c;
    // Each list goes through ListValue, so a device entry sends back the device's own number and a
    // fixed entry its mapped value. The unsigned casts keep the value modulo the field's width,
    // e.g. 256 becomes 0 in a uint8_t.
    c.pwmMode = static_cast<uint8_t>(ListValue(pwmMode, IndexToPwmMode));
    c.pwmFreq = static_cast<uint16_t>(ListValue(pwmFreq, IndexToPwmFreq));
    c.absEncoder = chkAbsEncoder->isChecked();
    c.zIndex = chkUseZ->isChecked();
    c.reverseEncoder = chkReverseEncoder->isChecked();
    // Fractions are cut and the range saturated by TruncToCardinal.
    c.PPR = TruncToCardinal(PPR->value());
    // Without a selection the index -1 is written as its byte, 255.
    c.pidMode = static_cast<uint8_t>(ListValue(PIDMode, IndexItself));
    c.ctrlDirection = static_cast<uint8_t>(ListValue(controllerDirection, IndexItself));
    c.Kp = edtKp->Float();
    c.Ki = edtKi->Float();
    c.Kd = edtKd->Float();
    c.sampleTime = TruncToCardinal(edtSampleTime->value());
    c.ffbFreq = static_cast<uint16_t>(FfbFreq());
    // The mapping adds one to the index, so entry 0 sends controller 1.
    c.controller = static_cast<uint8_t>(ListValue(comboMotorController, ControllerOfIndex));
    c.pwmPeriod = static_cast<uint16_t>(ListValue(comboPWMPeriod, IndexToPwmPeriod));
    return c;
}

TJoystickConfig THardwarePage::BuildJoystickConfig() const {
    // The edits hold whole numbers only, so their values are already truncated.
    TJoystickConfig c;
    c.xAxisMin = xAxisMin->value();
    c.xAxisMax = xAxisMax->value();
    c.yAxisMin = yAxisMin->value();
    c.yAxisMax = yAxisMax->value();
    c.zAxisMin = zAxisMin->value();
    c.zAxisMax = zAxisMax->value();
    c.rxAxisMin = rxAxisMin->value();
    c.rxAxisMax = rxAxisMax->value();
    c.ryAxisMin = ryAxisMin->value();
    c.ryAxisMax = ryAxisMax->value();
    c.rzAxisMin = rzAxisMin->value();
    c.rzAxisMax = rzAxisMax->value();
    return c;
}

// The FFB frequency as sent, taken the same way as the other lists.
int THardwarePage::FfbFreq() const { return ListValue(comboFFBFreq, IndexToFfbFreq); }

void THardwarePage::SetSwitch(QCheckBox* sw, bool on) {
    // The previous flag is saved and restored rather than cleared, so a SetSwitch reached while
    // another one holds the flag leaves it set for the outer call.
    const bool outer = settingSwitches_;
    settingSwitches_ = true;
    sw->setChecked(on);
    settingSwitches_ = outer;
}

void THardwarePage::ApplyAxisRule(const Axis& axis, bool wasOn) {
    if (wasOn) {
        axis.min->setValue(0);
        axis.max->setValue(0);
    } else {
        // Only the maximum changes when an axis comes on, e.g. min -5 and max 0 become -5 and
        // 100000.
        axis.max->setValue(kAxisOnMax);
    }
}

void THardwarePage::AxisClick(const Axis& axis) {
    // The state is read before anything changes and drives the rule; SetSwitch then flips the
    // switch without letting its handler apply the rule a second time. Example: Y on with
    // 0..100000 ends as 0..0 with Y off.
    const bool wasOn = axis.enable->isChecked();
    ApplyAxisRule(axis, wasOn);
    SetSwitch(axis.enable, !wasOn);
}

// X only ever goes on.
void THardwarePage::xEnableClick() { SetSwitch(xEnable, true); }
void THardwarePage::yEnableClick() { AxisClick({yAxisMin, yAxisMax, yEnable}); }
void THardwarePage::zEnableClick() { AxisClick({zAxisMin, zAxisMax, zEnable}); }
void THardwarePage::rxEnableClick() { AxisClick({rxAxisMin, rxAxisMax, rxEnable}); }
void THardwarePage::ryEnableClick() { AxisClick({ryAxisMin, ryAxisMax, ryEnable}); }
void THardwarePage::rzEnableClick() { AxisClick({rzAxisMin, rzAxisMax, rzEnable}); }

// Compares encodings, so a change counts only if it alters the encoded bytes; a value edited and
// then set back counts as unchanged.
bool THardwarePage::MotorChanged() const { return BuildMotorConfig().encode() != shownMotor_; }

bool THardwarePage::JoystickChanged() const { return BuildJoystickConfig().encode() != shownJoystick_; }

bool THardwarePage::HasUnappliedChanges() const { return MotorChanged() || JoystickChanged(); }

// Takes the current controls as the baseline for both records and updates the Apply marker.
void THardwarePage::MarkApplied() {
    shownMotor_ = BuildMotorConfig().encode();
    shownJoystick_ = BuildJoystickConfig().encode();
    CheckUnapplied();
}

void THardwarePage::Discard() {
    showing_ = true;
    // Refills from the last device records, with showing_ keeping CheckUnapplied quiet until the
    // end.
    if (deviceMotor_) FillMotor(*deviceMotor_);
    if (deviceJoystick_) FillJoystick(*deviceJoystick_);
    showing_ = false;
    // Before the first records came, the controls go back to what they showed then.
    if (!deviceMotor_ || !deviceJoystick_) MarkApplied();
    CheckUnapplied();
}

void THardwarePage::CheckUnapplied() {
    // Skipped while a record is being filled, since each control change would otherwise compare
    // half-filled controls with the old baseline.
    if (showing_) return;
    const bool now = HasUnappliedChanges();
    // The signal and the Apply marker change only when the answer flips, not on every edit.
    if (now == unapplied_) return;
    unapplied_ = now;
    ui::ShowPendingChanges(btnHardwareApply, now);
    emit UnappliedChangesChanged(now);
}

void THardwarePage::TrackChanges() {
    // Every combo, check box and spin box among the children at this point triggers a check,
    // including the axis switches; controls added later are not tracked.
    for (QComboBox* c : findChildren<QComboBox*>())
        connect(c, &QComboBox::currentIndexChanged, this, &THardwarePage::CheckUnapplied);
    for (QCheckBox* c : findChildren<QCheckBox*>()) connect(c, &QCheckBox::toggled, this, &THardwarePage::CheckUnapplied);
    for (QSpinBox* s : findChildren<QSpinBox*>()) connect(s, &QSpinBox::valueChanged, this, &THardwarePage::CheckUnapplied);
    // The decimal edits among them: their text is what a record is built from.
    // Their text changes before their value (which a decimal edit then takes as edited): both.
    for (QDoubleSpinBox* s : findChildren<QDoubleSpinBox*>()) {
        connect(s, &QDoubleSpinBox::textChanged, this, &THardwarePage::CheckUnapplied);
        connect(s, &QDoubleSpinBox::valueChanged, this, &THardwarePage::CheckUnapplied);
    }
}

void THardwarePage::SetSaveRunning(bool running) {
    saveRunning_ = running;
    UpdateEnabled();
}

void THardwarePage::SetStale(bool stale) {
    stale_ = stale;
    lblStale->setVisible(stale);
    UpdateEnabled();
}

void THardwarePage::SetWheelBaseAvailable(bool available, const QString& reason) {
    available_ = available;
    unavailableWhy_ = reason;
    UpdateEnabled();
}

void THardwarePage::UpdateEnabled() {
    // Staleness disables only the settings and availability gates Apply; Save additionally waits
    // while a save runs.
    settings_->setEnabled(!stale_);
    ui::SetDisabledReason(settings_, QStringLiteral("the wheel base is not connected, so these values are not live"));
    btnHardwareApply->setEnabled(available_);
    ui::SetDisabledReason(btnHardwareApply, unavailableWhy_);
    // When Save is blocked for both reasons, the unavailability reason is the one given.
    btnHardwareSave->setEnabled(available_ && !saveRunning_);
    ui::SetDisabledReason(
        btnHardwareSave,
        !available_ ? unavailableWhy_ : QStringLiteral("a save is running; the wheel base restarts when it ends"));
}

}  // namespace dravo
