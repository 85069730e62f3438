/*
 * Builds the wheel base settings page: groups of sliders, decimal edits and check boxes laid out
 * on one grid, a note that the values are not live, the Apply button and the profile group. Once
 * every control exists, MarkApplied runs and each value-holding control is wired to
 * ControlChanged. The steering range is shared by a slider, a typed edit and press-and-hold
 * buttons. The wheel picture is redrawn at most once per 16 ms frame timer, the newest angle
 * waiting for the frame to end. SetFilterLimit moves the filter sliders' top and gives back values
 * a lower limit cut off.
 */
#include "wheelbase/ui/base_page.h"

#include <QAbstractButton>
#include <array>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "common/functions.h"
#include "common/ui/controls.h"
#include "common/ui/disabled_reason.h"
#include "common/ui/rollout_panel.h"
#include "profiles/ui/profile_group.h"
#include "wheelbase/ui/wheel_picture.h"

namespace dravo {

namespace {

using ui::MakeGroup;

// The steering range typed as a number: a number above the range is its top as soon as it is
// typed (not the first digits that fit); one below waits for more digits and becomes the bottom
// of the range when confirmed.
class TAngleEdit : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

    // QSpinBox calls text above the maximum Invalid, which would refuse the keystroke; digit-only
    // text above it is accepted here instead, so typing 1200 with a maximum of 1080 shows at once
    // rather than stopping at 120.
    QValidator::State validate(QString& input, int& pos) const override {
        const QValidator::State state = QSpinBox::validate(input, pos);
        return state == QValidator::Invalid && AboveRange(input) ? QValidator::Acceptable : state;
    }
    // Any such text reads as the maximum, so "99999" becomes the top of the range.
    int valueFromText(const QString& text) const override {
        return AboveRange(text) ? maximum() : QSpinBox::valueFromText(text);
    }

private:
    // Digits only (the unit after them or not), and a number above the maximum (however long).
    bool AboveRange(const QString& text) const {
        QString digits = text.trimmed();
        // The degree sign is taken off, so "1200°" counts as digits too.
        if (!suffix().isEmpty() && digits.endsWith(suffix())) digits = digits.chopped(suffix().size()).trimmed();
        const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
        // Empty text, signs or any other character leave the decision to the usual validation.
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), digit)) return false;
        bool ok = false;
        const qlonglong number = digits.toLongLong(&ok);
        // toLongLong fails on all-digit text too long for a qlonglong, such as twenty nines; that
        // is still above the range.
        return !ok || number > maximum();  // not ok: more digits than any number holds
    }
};

// Column 1, where the controls sit, takes the spare width; column 0 holds the captions.
QGridLayout* MakeRows(QWidget* parent) {
    auto* rows = new QGridLayout(parent);
    rows->setColumnStretch(1, 1);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setVerticalSpacing(2);
    return rows;
}

}  // namespace

TBasePage::TBasePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabBase"));
    // Four columns: steering, game effects and force; the filters; the user effects; the wheel.
    // The profile group runs along the bottom.
    auto* grid = new QGridLayout(this);
    // Column 0 stacks three groups; the filter group spans rows 0 and 1 of column 1, the user
    // effects rows 0 to 3 of column 2, and the wheel rows 0 and 1 of column 3.
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(MakeSteeringGroup(), 0, 0);
    grid->addWidget(MakeGameEffectsGroup(), 1, 0);
    grid->addWidget(MakeForceGroup(), 2, 0);
    grid->addWidget(MakeFilterGroup(), 0, 1, 2, 1);
    grid->addWidget(MakeUserEffectsGroup(), 0, 2, 4, 1);
    grid->addWidget(MakeWheelGroup(), 0, 3, 2, 1);

    lblStale = ui::MakeValueLabel(this, "lblBaseStale", QString(),
                                  QStringLiteral("Wheel base not connected: the values shown are not live."));
    lblStale->setAccessibleName(lblStale->text());
    lblStale->setWordWrap(true);
    lblStale->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy keepPlace = lblStale->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);  // the page does not jump when it comes and goes
    lblStale->setSizePolicy(keepPlace);
    lblStale->setVisible(false);
    // The note fills rows 2 and 3 of column 1, under the filter group.
    grid->addWidget(lblStale, 2, 1, 2, 1);

    btnApply = ui::MakeButton(this, "btnApply", QStringLiteral("Apply"));
    connect(btnApply, &QPushButton::clicked, this, &TBasePage::ApplyClicked);
    // Apply sits at the foot of the wheel column, row 3.
    grid->addWidget(btnApply, 3, 3, Qt::AlignRight | Qt::AlignBottom);

    profiles_ = new TProfileGroup(this);
    grid->addWidget(profiles_, 4, 0, 1, 4);
    // Row 3 takes the spare height; the first three columns share the spare width while the wheel
    // column keeps its size.
    grid->setRowStretch(3, 1);
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);

    BalloonHint1.SetDelay(20);
    BalloonHint1.SetHideAfter(2000);
    ConnectSliderValues();

    // Any control that holds a record's field: the page knows at once whether it holds changes.
    MarkApplied();
    // QAbstractSlider covers every track bar, the steering slider included; only checkable buttons
    // and group boxes count, so plain buttons such as Apply never mark a change.
    for (QAbstractSlider* s : findChildren<QAbstractSlider*>())
        connect(s, &QAbstractSlider::valueChanged, this, &TBasePage::ControlChanged);
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->isCheckable()) connect(b, &QAbstractButton::toggled, this, &TBasePage::ControlChanged);
    for (QGroupBox* g : findChildren<QGroupBox*>())
        if (g->isCheckable()) connect(g, &QGroupBox::toggled, this, &TBasePage::ControlChanged);
    // This also reaches the steering range edit, a QSpinBox.
    for (QSpinBox* s : findChildren<QSpinBox*>()) connect(s, &QSpinBox::valueChanged, this, &TBasePage::ControlChanged);
    // A decimal edit's text changes before its value, which it then takes as edited: both.
    for (QDoubleSpinBox* s : findChildren<QDoubleSpinBox*>()) {
        connect(s, &QDoubleSpinBox::textChanged, this, &TBasePage::ControlChanged);
        connect(s, &QDoubleSpinBox::valueChanged, this, &TBasePage::ControlChanged);
    }
}

TBasePage::~TBasePage() {
    // The widgets outlive this part of the page: hiding them on the way out lets the angle
    // edit settle a half-typed number, whose change would otherwise reach the slider's handler
    // on a page that is no longer there.
    StopTimers();
    AngleInput->blockSignals(true);
    // trackBars_ holds the steering slider and every slider made by AddTrackBarRow.
    for (QSlider* s : trackBars_) s->blockSignals(true);
}

// Puts a caption, made the slider's buddy label, and the slider in the next row of `rows`; the
// slider's parent is the layout's widget, so `rows` must already belong to one. Each slider is
// recorded in trackBars_ so the destructor can silence it.
QSlider* TBasePage::AddTrackBarRow(QGridLayout* rows, const char* name, const QString& caption, int min, int max,
                                   int value, const QString& accessibleName) {
    QWidget* parent = rows->parentWidget();
    QSlider* s = ui::MakeTrackBar(parent, name, min, max, value, accessibleName);
    const int row = rows->rowCount();
    rows->addWidget(ui::MakeBuddyLabel(parent, caption, s), row, 0);
    rows->addWidget(s, row, 1);
    trackBars_.push_back(s);
    return s;
}

QGroupBox* TBasePage::MakeSteeringGroup() {
    GroupSteering = MakeGroup(this, "GroupSteering", QStringLiteral("Steering"));
    auto* layout = new QVBoxLayout(GroupSteering);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);

    // Starts at 900; the same start is given to the typed edit below.
    sMaxAngle = ui::MakeTrackBar(GroupSteering, "sMaxAngle", kMinAngle, kMaxAngle, 900,
                                 QStringLiteral("Steering range"));
    // Arrow keys, page clicks and ticks all move by whole kAngleStep steps.
    sMaxAngle->setSingleStep(kAngleStep);
    sMaxAngle->setPageStep(kAngleStep);
    sMaxAngle->setTickInterval(kAngleStep);
    sMaxAngle->setTickPosition(QSlider::TicksBelow);
    trackBars_.push_back(sMaxAngle);
    layout->addWidget(sMaxAngle);

    auto* row = new QHBoxLayout;
    btnDecWheel = ui::MakeButton(GroupSteering, "btnDecWheel", QStringLiteral("-"),
                                 QStringLiteral("Decrease steering range"));
    btnIncWheel = ui::MakeButton(GroupSteering, "btnIncWheel", QStringLiteral("+"),
                                 QStringLiteral("Increase steering range"));
    // Both buttons are three text lines wide, whatever the font.
    for (QPushButton* b : {btnDecWheel, btnIncWheel}) b->setFixedWidth(b->fontMetrics().height() * 3);
    AngleInput = new TAngleEdit(GroupSteering);
    AngleInput->setObjectName(QStringLiteral("AngleInput"));
    AngleInput->setAccessibleName(QStringLiteral("Steering range in degrees"));
    // The edit's range matches the slider's, so every value it accepts reaches the slider
    // unchanged.
    AngleInput->setRange(kMinAngle, kMaxAngle);
    AngleInput->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);  // 100 becomes 180
    AngleInput->setSingleStep(1);
    AngleInput->setSuffix(QStringLiteral("\u00b0"));  // the steering slider's value, in its unit
    AngleInput->setValue(900);
    row->addWidget(btnDecWheel);
    row->addWidget(AngleInput, 1);
    row->addWidget(btnIncWheel);
    layout->addLayout(row);

    auto* commands = new QHBoxLayout;
    btnCenterize = ui::MakeButton(GroupSteering, "btnCenterize", QStringLiteral("Centerize"));
    btnCalibrate = ui::MakeButton(GroupSteering, "btnCalibrate", QStringLiteral("Calibrate"));
    commands->addWidget(btnCenterize);
    commands->addWidget(btnCalibrate);
    layout->addLayout(commands);

    // Press and hold: the timer steps while the button is down, and the click that the release
    // completes adds the last step, so a short click moves exactly one step.
    IncAngle.setInterval(100);
    DecAngle.setInterval(100);
    // Each timeout while a button is held moves one step, every 100 ms.
    connect(&IncAngle, &QTimer::timeout, this, [this] { StepAngle(1); });
    connect(&DecAngle, &QTimer::timeout, this, [this] { StepAngle(-1); });
    // qOverload picks start() without an argument, keeping the 100 ms interval.
    connect(btnIncWheel, &QPushButton::pressed, &IncAngle, qOverload<>(&QTimer::start));
    connect(btnIncWheel, &QPushButton::released, &IncAngle, &QTimer::stop);
    connect(btnDecWheel, &QPushButton::pressed, &DecAngle, qOverload<>(&QTimer::start));
    connect(btnDecWheel, &QPushButton::released, &DecAngle, &QTimer::stop);
    connect(btnIncWheel, &QPushButton::clicked, this, [this] { StepAngle(1); });
    connect(btnDecWheel, &QPushButton::clicked, this, [this] { StepAngle(-1); });

    // Typing moves the slider; only this direction is connected here.
    connect(AngleInput, &QSpinBox::valueChanged, sMaxAngle, &QSlider::setValue);
    connect(btnCenterize, &QPushButton::clicked, this, &TBasePage::CenterizeClicked);
    connect(btnCalibrate, &QPushButton::clicked, this, &TBasePage::CalibrateClicked);
    return GroupSteering;
}

// QSlider clamps setValue to its range, so holding a button past an end stops at that end.
void TBasePage::StepAngle(int steps) { sMaxAngle->setValue(sMaxAngle->value() + steps * kAngleStep); }

QGroupBox* TBasePage::MakeGameEffectsGroup() {
    // No title: the roll-out panel's header carries the caption.
    GroupGameEffects = MakeGroup(this, "GroupGameEffects", QString());
    auto* layout = new QVBoxLayout(GroupGameEffects);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);

    // The roll-out panel's header lies along the top of the group; its rows open over the
    // groups below.
    gameEffectPanel = new ui::TRollOutPanel("gameEffectPanel", QStringLiteral("Game Effects"), this, GroupGameEffects);
    layout->addWidget(gameEffectPanel);
    // The gain rows go into the panel's content, so they fold away with it.
    auto* effects = MakeRows(gameEffectPanel->Content());
    // Eleven gains, each 0 to 100 and starting at 100.
    sConstantGain = AddTrackBarRow(effects, "sConstantGain", QStringLiteral("Constant Gain"), 0, 100, 100);
    sRampGain = AddTrackBarRow(effects, "sRampGain", QStringLiteral("Ramp Gain"), 0, 100, 100);
    sSpringGain = AddTrackBarRow(effects, "sSpringGain", QStringLiteral("Spring Gain"), 0, 100, 100);
    sDamperGain = AddTrackBarRow(effects, "sDamperGain", QStringLiteral("Damper Gain"), 0, 100, 100);
    sInertiaGain = AddTrackBarRow(effects, "sInertiaGain", QStringLiteral("Inertia Gain"), 0, 100, 100);
    sFrictionGain = AddTrackBarRow(effects, "sFrictionGain", QStringLiteral("Friction Gain"), 0, 100, 100);
    sSquareGain = AddTrackBarRow(effects, "sSquareGain", QStringLiteral("Square Gain"), 0, 100, 100);
    sTriangleGain = AddTrackBarRow(effects, "sTriangleGain", QStringLiteral("Triangle Gain"), 0, 100, 100);
    sSineGain = AddTrackBarRow(effects, "sSineGain", QStringLiteral("Sine Gain"), 0, 100, 100);
    sSawtoothUpGain = AddTrackBarRow(effects, "sSawtoothUpGain", QStringLiteral("Sawtooth Up"), 0, 100, 100);
    sSawtoothDownGain = AddTrackBarRow(effects, "sSawtoothDownGain", QStringLiteral("Sawtooth Down"), 0, 100, 100);

    // Overall and the two check boxes sit outside the panel and stay visible when it is folded;
    // the holder's own margins are zero, the group's layout already has them.
    auto* holder = new QWidget(GroupGameEffects);
    auto* rows = MakeRows(holder);
    rows->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(holder);
    sOverall = AddTrackBarRow(rows, "sOverall", QStringLiteral("Overall"), 0, 100, 30);
    chkEnableTelemetry = ui::MakeCheckBox(holder, "chkEnableTelemetry", QStringLiteral("Enable Telemetry"));
    // Never enabled here: the check box only shows what the wheel base reports.
    chkEnableTelemetry->setEnabled(false);
    chkReverseForce = ui::MakeCheckBox(holder, "chkReverseForce", QStringLiteral("Reverse Force"));
    rows->addWidget(chkEnableTelemetry, rows->rowCount(), 0, 1, 2);
    rows->addWidget(chkReverseForce, rows->rowCount(), 0, 1, 2);

    // The check boxes are repainted once the panel folds, since its open rows lay over them.
    connect(gameEffectPanel, &ui::TRollOutPanel::AfterCollapse, this, [this] {
        chkEnableTelemetry->update();
        chkReverseForce->update();
    });
    return GroupGameEffects;
}

QGroupBox* TBasePage::MakeForceGroup() {
    GroupForce = MakeGroup(this, "GroupForce", QStringLiteral("Force Settings"));
    auto* rows = MakeRows(GroupForce);
    // Forces run 0 to 10000; stop starts at 1500, min at 0, max at 10000.
    sStopForce = AddTrackBarRow(rows, "sStopForce", QStringLiteral("Stop Force"), 0, 10000, 1500);
    sMinForce = AddTrackBarRow(rows, "sMinForce", QStringLiteral("Min Force"), 0, 10000, 0);
    sMaxForce = AddTrackBarRow(rows, "sMaxForce", QStringLiteral("Max Force"), 0, 10000, 10000);
    return GroupForce;
}

QGroupBox* TBasePage::MakeFilterGroup() {
    GroupFilter = MakeGroup(this, "GroupFilter", QStringLiteral("Advanced Filter"));
    auto* rows = MakeRows(GroupFilter);
    // Every filter slider starts with the default limit; SetFilterLimit moves it later.
    const int limit = kDefaultFilterLimit;
    sOverallFilter = AddTrackBarRow(rows, "sOverallFilter", QStringLiteral("Overall"), 0, limit, 0,
                                    QStringLiteral("Overall filter"));
    sDamperFilter = AddTrackBarRow(rows, "sDamperFilter", QStringLiteral("Damper"), 0, limit, 200,
                                   QStringLiteral("Damper filter"));
    sInertiaFilter = AddTrackBarRow(rows, "sInertiaFilter", QStringLiteral("Inertia"), 0, limit, 200,
                                    QStringLiteral("Inertia filter"));
    sFrictionFilter = AddTrackBarRow(rows, "sFrictionFilter", QStringLiteral("Friction"), 0, limit, 200,
                                     QStringLiteral("Friction filter"));
    // Floats on the wire; the edits keep them readable. A value the device sent beyond them is
    // shown and sent back as it came.
    constexpr double kDecimalLimit = 1000000.0;
    const auto addEdit = [&](const char* name, const QString& caption, float value) {
        auto* e = new ui::TDecimalEdit(GroupFilter, name, caption, 4, 1, -kDecimalLimit, kDecimalLimit, value);
        const int row = rows->rowCount();
        rows->addWidget(ui::MakeBuddyLabel(GroupFilter, caption, e), row, 0);
        rows->addWidget(e, row, 1);
        return e;
    };
    // A default-made config supplies the starting values of both edits.
    const TWheelBaseConfig defaults;
    edtQFactor = addEdit("edtQFactor", QStringLiteral("Q Factor"), defaults.qFactor);
    edtPeakGain = addEdit("edtPeakGain", QStringLiteral("Peak Gain"), defaults.peakGain);
    return GroupFilter;
}

QGroupBox* TBasePage::MakeUserEffectsGroup() {
    GroupUserEffects = MakeGroup(this, "GroupUserEffects", QStringLiteral("User Effects"));
    auto* layout = new QVBoxLayout(GroupUserEffects);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(4);
    // Each sub-group is checkable and starts checked, with a Force row of 0 to 10000 and a Gain
    // row of 0 to 100; the new sliders are handed back through `force` and `gain`, with accessible
    // names such as "User damper force".
    const auto addSubGroup = [&](const char* name, const QString& caption, const char* forceName,
                                 const char* gainName, QSlider** force, QSlider** gain) {
        QGroupBox* g = MakeGroup(GroupUserEffects, name, caption);
        g->setCheckable(true);
        g->setChecked(true);
        auto* rows = MakeRows(g);
        *force = AddTrackBarRow(rows, forceName, QStringLiteral("Force"), 0, 10000, 10000, QStringLiteral("User %1 force").arg(caption.toLower()));
        *gain = AddTrackBarRow(rows, gainName, QStringLiteral("Gain"), 0, 100, 100, QStringLiteral("User %1 gain").arg(caption.toLower()));
        layout->addWidget(g);
        return g;
    };
    GroupUserDamper = addSubGroup("GroupUserDamper", QStringLiteral("Damper"), "userDamperForce", "userDamperGain",
                                  &userDamperForce, &userDamperGain);
    GroupUserFriction = addSubGroup("GroupUserFriction", QStringLiteral("Friction"), "userFrictionForce",
                                    "userFrictionGain", &userFrictionForce, &userFrictionGain);
    GroupUserInertia = addSubGroup("GroupUserInertia", QStringLiteral("Inertia"), "userInertiaForce",
                                   "userInertiaGain", &userInertiaForce, &userInertiaGain);
    GroupUserSpring = addSubGroup("GroupUserSpring", QStringLiteral("Spring"), "userSpringForce", "userSpringGain",
                                  &userSpringForce, &userSpringGain);
    // A sub-group's force and gain are usable exactly while its box is checked, whoever
    // checks it; a disabled group box keeps them disabled however its parent changes.
    for (QGroupBox* g : {GroupUserDamper, GroupUserFriction, GroupUserInertia, GroupUserSpring}) {
        // AddTrackBarRow parents each slider to its sub-group, so direct children are exactly its
        // force and gain.
        for (QSlider* s : g->findChildren<QSlider*>(Qt::FindDirectChildrenOnly))
            ui::SetDisabledReason(s, QStringLiteral("tick %1 to change it").arg(g->title()));
        connect(g, &QGroupBox::toggled, this, [g](bool on) {
            for (QSlider* s : g->findChildren<QSlider*>(Qt::FindDirectChildrenOnly)) s->setEnabled(on);
        });
    }

    GroupUserEffect = MakeGroup(GroupUserEffects, "GroupUserEffect", QStringLiteral("Effect"));
    auto* rows = MakeRows(GroupUserEffect);
    // Four sliders, each 0 to 10000; only the offset starts at 0.
    userEffectOffset = AddTrackBarRow(rows, "userEffectOffset", QStringLiteral("Offset"), 0, 10000, 0,
                                      QStringLiteral("Effect offset"));
    userEffectGain = AddTrackBarRow(rows, "userEffectGain", QStringLiteral("Gain"), 0, 10000, 10000,
                                    QStringLiteral("Effect gain"));
    userEffectSaturation = AddTrackBarRow(rows, "userEffectSaturation", QStringLiteral("Saturation"), 0, 10000,
                                          10000, QStringLiteral("Effect saturation"));
    userEffectCoefficient = AddTrackBarRow(rows, "userEffectCoefficient", QStringLiteral("Coefficient"), 0, 10000,
                                           10000, QStringLiteral("Effect coefficient"));
    layout->addWidget(GroupUserEffect);
    // The stretch keeps the sub-groups at the top of the column.
    layout->addStretch();
    return GroupUserEffects;
}

QGroupBox* TBasePage::MakeWheelGroup() {
    GroupWheelAnim = MakeGroup(this, "GroupWheelAnim", QStringLiteral("Wheel"));
    auto* wheel = new QVBoxLayout(GroupWheelAnim);
    // The picture's description holds the angle from the start, before the wheel first moves.
    DstImg = new TWheelPicture(GroupWheelAnim);
    ShowAngleDescription();
    wheel->addWidget(DstImg, 0, Qt::AlignHCenter);
    // While the pointer rests on the picture, the angle is announced every 500 ms.
    timWheelAngle.setInterval(500);
    wheelFrame_.setSingleShot(true);
    wheelFrame_.setInterval(16);
    // At the end of a frame a pending angle is drawn and another frame begins; with nothing
    // pending the timer lapses, so the next move draws at once.
    connect(&wheelFrame_, &QTimer::timeout, this, [this] {
        if (!wheelPending_) return;
        wheelPending_ = false;
        DrawThemeWheel(FPrevWheelPos);
        wheelFrame_.start();
    });
    connect(DstImg, &TWheelPicture::MouseEntered, &timWheelAngle, qOverload<>(&QTimer::start));
    connect(DstImg, &TWheelPicture::MouseLeft, &timWheelAngle, &QTimer::stop);
    connect(&timWheelAngle, &QTimer::timeout, this,
            [this] { emit WheelAngleHover(QStringLiteral("%1\u00b0").arg(FPrevWheelPos)); });
    chkAnimate = ui::MakeCheckBox(GroupWheelAnim, "chkAnimate", QStringLiteral("Enable animation"));
    // clicked, not toggled: only the user's click emits AnimateClicked, never SetAnimated's
    // setChecked.
    connect(chkAnimate, &QCheckBox::clicked, this, [this](bool on) {
        animated_ = on;
        emit AnimateClicked(on);
    });
    wheel->addWidget(chkAnimate);
    wheel->addStretch();
    return GroupWheelAnim;
}

void TBasePage::SetFilterLimit(int limit) {
    // A position the limit cut keeps the value it had; while the slider stays where the cut left
    // it, a limit that rises gives that value back (as far as the new limit goes): a re-plug or a
    // limit known later leaves no value nobody chose.
    static constexpr const char* kCutFrom = "dravoCutFrom";
    const std::array<std::pair<QSlider*, uint16_t TWheelBaseConfig::*>, 4> filters{
        {{sOverallFilter, &TWheelBaseConfig::overAllFilter},
         {sDamperFilter, &TWheelBaseConfig::damperFilter},
         {sInertiaFilter, &TWheelBaseConfig::inertiaFilter},
         {sFrictionFilter, &TWheelBaseConfig::frictionFilter}}};
    for (const auto& [s, member] : filters) {
        const int value = s->value();
        const int before = s->maximum();
        const QVariant cut = s->property(kCutFrom);
        // setMaximum clamps the slider's value; `value` and `before` were read first for that
        // reason.
        s->setMaximum(limit);
        s->setPageStep(qMax(1, limit / 10));
        // Cut: a limit of 500 puts a slider at 800 on 500 and remembers 800.
        if (value > limit) {
            // Only the first cut is remembered: 800 cut to 500 and then to 300 still gives back
            // toward 800.
            if (!cut.isValid()) s->setProperty(kCutFrom, value);
            continue;
        }
        if (!cut.isValid()) continue;
        // A cut leaves the slider on the old maximum, so any other value means it was moved since.
        if (value != before) {  // moved since the cut: the user's value stands
            s->setProperty(kCutFrom, QVariant());
            continue;
        }
        // Limit raised to 600: back is 600 and 800 stays remembered; raised to 1000: back is 800
        // and the memory is dropped.
        const int back = std::min(cut.toInt(), limit);
        // Nothing to give back, as when the limit did not move.
        if (back == value) continue;
        if (cut.toInt() <= limit) s->setProperty(kCutFrom, QVariant());
        // What the wheel base sent and the cut hid is what it has: not a change.
        if (shownWheel_ && receivedWheel_ && (*receivedWheel_).*member == back) (*shownWheel_).*member = back;
        // This fires ControlChanged like any other change; CheckUnapplied then settles the state
        // once, after all four sliders.
        s->setValue(back);
    }
    CheckUnapplied();
}

// All four filter sliders share one limit, so the first one's maximum gives it.
int TBasePage::FilterLimit() const { return sOverallFilter->maximum(); }

void TBasePage::SetStale(bool stale) {
    stale_ = stale;
    // The note's size policy keeps its space while hidden, so showing it moves nothing.
    lblStale->setVisible(stale);
}

void TBasePage::SetWheelBaseAvailable(bool available, const QString& reason) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnCenterize, btnCalibrate, btnApply}) {
        w->setEnabled(available);
        ui::SetDisabledReason(w, reason);
    }
    // The switch is never set here: the wheel base reports it, when there is one.
    ui::SetDisabledReason(chkEnableTelemetry,
                          available ? QStringLiteral("the wheel base reports it; it is not set here") : reason);
    profiles_->SetWheelBaseAvailable(available, reason);
}

void TBasePage::StopTimers() {
    // With the frame timer stopped, a pending angle would wait forever; it is dropped instead.
    for (QTimer* t : {&IncAngle, &DecAngle, &timWheelAngle, &wheelFrame_}) t->stop();
    wheelPending_ = false;
}

void TBasePage::SetAnimated(bool on) {
    animated_ = on;
    // setChecked emits no clicked, so AnimateClicked is not sent back.
    chkAnimate->setChecked(on);
}

void TBasePage::ShowWheelPosition(int32_t x) {
    if (!animated_) return;
    const int range = sMaxAngle->value();
    // The device's span of -100000 to 100000 is paired with half the steering range each way, in
    // reverse order; a range of 900 pairs its ends with 450 and -450.
    const int angle = MapRange(x, -100000, 100000, range / 2, -(range / 2));
    // An unchanged whole degree needs neither a drawing nor a new description.
    if (angle == FPrevWheelPos) return;
    FPrevWheelPos = angle;
    ShowAngleDescription();
    // Inside a frame only the newest angle is kept; the timer draws FPrevWheelPos when the frame
    // ends, so several moves in one frame cost one drawing.
    if (wheelFrame_.isActive()) {
        wheelPending_ = true;
        return;
    }
    // Outside a frame the wheel is drawn now and a 16 ms frame opens.
    DrawThemeWheel(angle);
    wheelFrame_.start();
}

void TBasePage::SetTheme(int active) {
    theme_ = active;
    wheelPending_ = false;  // upright until the wheel next moves
    // Drawn at 0, not at FPrevWheelPos, though the description keeps the last angle.
    DrawThemeWheel(0);
}

void TBasePage::DrawThemeWheel(int angle) {
    // Only themes 0 and 1 have a picture; any other value draws nothing.
    if (theme_ == 0) DstImg->DrawWheel(DstImg->SrcDark(), static_cast<float>(angle));
    else if (theme_ == 1) DstImg->DrawWheel(DstImg->SrcWhite(), static_cast<float>(angle));
}

void TBasePage::ShowAngleDescription() {
    DstImg->setAccessibleDescription(QStringLiteral("%1\u00b0").arg(FPrevWheelPos));
}

void TBasePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    // The first show draws the wheel at the angle known by then, which may have changed while the
    // page was hidden.
    DrawThemeWheel(FPrevWheelPos);
}

}  // namespace dravo
