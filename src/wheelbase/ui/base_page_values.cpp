// The Base page's values: records into controls and back, the sliders' value labels and their
// value balloon.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <array>
#include <cmath>

#include "common/ui/controls.h"
#include "profiles/base_settings.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/slider_value_label.h"

namespace dravo {

namespace {

// Gains: a percentage on the page, hundredths of a percent in the record, in 16 bits.
// A gain received between two whole percentages (3050) goes back as it came until the slider is
// moved to another percentage: the wheel base gets no value nobody chose.
constexpr const char* kReceivedGain = "dravoReceivedHundredths";
// The received hundredths are kept on the slider before its value changes, so anything reading
// Hundredths during the value change already sees the new record. A slider's range limits the
// shown percentage: 3050 shows 30.
void ShowGain(QSlider* s, uint16_t value) {
    s->setProperty(kReceivedGain, value);
    s->setValue(value / 100);
}
// While the slider stays on the received value's percentage, the exact hundredths come back. For
// example, 3050 received gives 30 and returns 3050, moving to 31 returns 3100, and moving back to
// 30 returns 3050 again because the property stays. A received value cut by the slider's range no
// longer matches, so it gives position x 100.
uint16_t Hundredths(const QSlider* s) {
    const QVariant received = s->property(kReceivedGain);
    if (received.isValid() && received.toInt() / 100 == s->value()) return static_cast<uint16_t>(received.toInt());
    return static_cast<uint16_t>(s->value() * 100);
}
// The raw slider position, truncated to 16 bits.
uint16_t Word(const QSlider* s) { return static_cast<uint16_t>(s->value()); }

}  // namespace

// A wheel record that cannot be built counts as a change. Before any record is shown, shownWheel_
// is nullopt, so any buildable record also differs.
bool TBasePage::HasUnappliedChanges() const {
    const std::optional<TWheelBaseConfig> wheel = BuildWheelBaseConfig();
    return !wheel || wheel != shownWheel_ || BuildUserEffectConfig() != shownEffects_;
}

// The controls become the new baseline. If the wheel record cannot be built, shownWheel_ becomes
// nullopt and a later Discard puts back only the effect values.
void TBasePage::MarkApplied() {
    shownWheel_ = BuildWheelBaseConfig();
    shownEffects_ = BuildUserEffectConfig();
    CheckUnapplied();
}

// Each Show call rebuilds its baseline from the controls, so the baseline stays as it was unless a
// slider range has changed since.
void TBasePage::Discard() {
    if (shownWheel_) ShowWheelBaseConfig(*shownWheel_);
    ShowUserEffectConfig(shownEffects_);
}

// The record itself becomes the baseline, not a rebuild of the controls, so the mark stays if the
// controls hold something else.
void TBasePage::MarkSent(const TWheelBaseConfig& record) {
    shownWheel_ = record;
    CheckUnapplied();
}

void TBasePage::MarkSent(const TUserEffectConfig& record) {
    shownEffects_ = record;
    CheckUnapplied();
}

// Value changes made inside Show*Config are ignored here; they neither emit Edited nor touch the
// mark, which Show*Config settles itself at its end.
void TBasePage::ControlChanged() {
    if (showing_) return;
    emit Edited();
    CheckUnapplied();
}

// Recomputed at once, so switching the mode takes the mark off or puts it back without waiting for
// an edit.
void TBasePage::SetChangesSentAsMade(bool on) {
    sentAsMade_ = on;
    CheckUnapplied();
}

// In sent-as-made mode, any change is left unmarked as long as the wheel record builds, since it
// is on its way. An unparsable Q factor or peak gain still marks. UnappliedChangesChanged is
// emitted only when the state flips.
void TBasePage::CheckUnapplied() {
    if (showing_) return;
    const bool now = HasUnappliedChanges() && !(sentAsMade_ && BuildWheelBaseConfig());
    if (now == unapplied_) return;
    unapplied_ = now;
    ui::ShowPendingChanges(btnApply, now);
    emit UnappliedChangesChanged(now);
}

// receivedWheel_ keeps the record before the sliders' ranges cut it. showing_ brackets every
// setValue so none of them counts as an edit.
void TBasePage::ShowWheelBaseConfig(const TWheelBaseConfig& c) {
    receivedWheel_ = c;
    showing_ = true;
    sMaxAngle->setValue(c.steeringAngle);
    sStopForce->setValue(c.stopForce);
    sMinForce->setValue(c.minForce);
    // dravoCutFrom keeps the value a slider could not show and is cleared otherwise. For example,
    // with a limit of 10000, 12000 sets the property to 12000 and the slider shows 10000.
    for (const auto& [s, value] : {std::pair{sOverallFilter, c.overAllFilter}, std::pair{sDamperFilter, c.damperFilter},
                                   std::pair{sInertiaFilter, c.inertiaFilter},
                                   std::pair{sFrictionFilter, c.frictionFilter}}) {
        // A value above the filter limit is shown at the limit; a higher limit later gives it back.
        s->setProperty("dravoCutFrom", value > s->maximum() ? QVariant(int(value)) : QVariant());
        s->setValue(value);
    }
    edtQFactor->SetFloat(c.qFactor);
    edtPeakGain->SetFloat(c.peakGain);
    ShowGain(sOverall, c.totalForceGain);
    chkEnableTelemetry->setChecked(c.enableTelemetryFfb);
    ShowGain(sConstantGain, c.constantGain);
    ShowGain(sRampGain, c.rampGain);
    ShowGain(sSquareGain, c.squareGain);
    ShowGain(sSineGain, c.sineGain);
    ShowGain(sTriangleGain, c.triangleGain);
    ShowGain(sSawtoothUpGain, c.sawtoothUpGain);
    ShowGain(sSawtoothDownGain, c.sawtoothDownGain);
    ShowGain(sSpringGain, c.springGain);
    ShowGain(sDamperGain, c.damperGain);
    ShowGain(sInertiaGain, c.inertiaGain);
    ShowGain(sFrictionGain, c.frictionGain);
    sMaxForce->setValue(c.maxForce);
    chkReverseForce->setChecked(c.reverseForce);
    showing_ = false;
    // The baseline is rebuilt from the controls rather than copied from c, so a value the controls
    // cut is not reported as an unapplied change.
    shownWheel_ = BuildWheelBaseConfig();
    CheckUnapplied();
}

// The Q factor is checked first, so when both edits are bad, `error` names the Q factor. No record
// is built when either one fails.
std::optional<TWheelBaseConfig> TBasePage::BuildWheelBaseConfig(QString* error) const {
    const auto parse = [error](const QString& field, const ui::TDecimalEdit* edit) -> std::optional<float> {
        // Both a number in the text and a finite value are required, so an empty edit, a lone
        // sign, NaN or infinity all fail.
        if (edit->HoldsNumber() && std::isfinite(edit->Float())) return edit->Float();
        if (error) *error = QStringLiteral("%1: '%2' is not a valid number").arg(field, edit->text());
        return std::nullopt;
    };
    const std::optional<float> qFactor = parse(QStringLiteral("Q Factor"), edtQFactor);
    if (!qFactor) return std::nullopt;
    const std::optional<float> peakGain = parse(QStringLiteral("Peak Gain"), edtPeakGain);
    if (!peakGain) return std::nullopt;

    // Start from a zero-filled record so that no field keeps a value of its own.
    static constexpr std::array<uint8_t, TWheelBaseConfig::kSize> kZeros{};
    TWheelBaseConfig c = *TWheelBaseConfig::decode(kZeros);
    c.qFactor = *qFactor;
    c.peakGain = *peakGain;
    // Sliders map one to one onto fields; only gains go through Hundredths.
    c.steeringAngle = Word(sMaxAngle);
    c.stopForce = Word(sStopForce);
    c.minForce = Word(sMinForce);
    c.overAllFilter = Word(sOverallFilter);
    c.damperFilter = Word(sDamperFilter);
    c.inertiaFilter = Word(sInertiaFilter);
    c.frictionFilter = Word(sFrictionFilter);
    c.totalForceGain = Hundredths(sOverall);
    c.constantGain = Hundredths(sConstantGain);
    c.rampGain = Hundredths(sRampGain);
    c.squareGain = Hundredths(sSquareGain);
    c.sineGain = Hundredths(sSineGain);
    c.triangleGain = Hundredths(sTriangleGain);
    c.sawtoothUpGain = Hundredths(sSawtoothUpGain);
    c.sawtoothDownGain = Hundredths(sSawtoothDownGain);
    c.springGain = Hundredths(sSpringGain);
    c.damperGain = Hundredths(sDamperGain);
    c.inertiaGain = Hundredths(sInertiaGain);
    c.frictionGain = Hundredths(sFrictionGain);
    c.enableTelemetryFfb = chkEnableTelemetry->isChecked();
    c.maxForce = Word(sMaxForce);
    c.reverseForce = chkReverseForce->isChecked();
    return c;
}

// The group check boxes are set after their sliders. A checkable QGroupBox disables its children
// when unchecked, so the slider values are in place before that happens.
void TBasePage::ShowUserEffectConfig(const TUserEffectConfig& c) {
    showing_ = true;
    userDamperForce->setValue(c.damperForce);
    ShowGain(userDamperGain, c.damperGain);
    userFrictionForce->setValue(c.frictionForce);
    ShowGain(userFrictionGain, c.frictionGain);
    userInertiaForce->setValue(c.inertiaForce);
    ShowGain(userInertiaGain, c.inertiaGain);
    userSpringForce->setValue(c.springForce);
    ShowGain(userSpringGain, c.springGain);
    userEffectOffset->setValue(c.eOffset);
    userEffectGain->setValue(c.eGain);
    userEffectSaturation->setValue(c.eSaturation);
    userEffectCoefficient->setValue(c.eCoefficent);
    GroupUserDamper->setChecked(c.enableDamper);
    GroupUserInertia->setChecked(c.enableInertia);
    GroupUserFriction->setChecked(c.enableFriction);
    GroupUserSpring->setChecked(c.enableSpring);
    showing_ = false;
    // As in ShowWheelBaseConfig, the baseline is what the controls now produce.
    shownEffects_ = BuildUserEffectConfig();
    CheckUnapplied();
}

// This cannot fail: the effect record has no text fields, so it has no nullopt case.
TUserEffectConfig TBasePage::BuildUserEffectConfig() const {
    static constexpr std::array<uint8_t, TUserEffectConfig::kSize> kZeros{};
    TUserEffectConfig c = *TUserEffectConfig::decode(kZeros);
    c.damperForce = Word(userDamperForce);
    c.damperGain = Hundredths(userDamperGain);
    c.frictionForce = Word(userFrictionForce);
    c.frictionGain = Hundredths(userFrictionGain);
    c.inertiaForce = Word(userInertiaForce);
    c.inertiaGain = Hundredths(userInertiaGain);
    c.springForce = Word(userSpringForce);
    c.springGain = Hundredths(userSpringGain);
    c.eOffset = Word(userEffectOffset);
    c.eGain = Word(userEffectGain);
    c.eSaturation = Word(userEffectSaturation);
    c.eCoefficent = Word(userEffectCoefficient);
    c.enableDamper = GroupUserDamper->isChecked();
    c.enableInertia = GroupUserInertia->isChecked();
    c.enableFriction = GroupUserFriction->isChecked();
    c.enableSpring = GroupUserSpring->isChecked();
    return c;
}

namespace {

// Where the style draws the slider's thumb, in the slider's coordinates.
QRect ThumbRect(const QSlider* s) {
    // The option is filled by hand from the slider's public state, because QSlider's own
    // initStyleOption is protected.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.tickPosition = s->tickPosition();
    opt.tickInterval = s->tickInterval();
    // This reads the direction initFrom took from the widget, so it must come before the next line
    // overwrites it. Horizontal sliders flip when inverted XOR right-to-left. Vertical sliders are
    // upside down unless inverted, because their maximum sits at the top.
    opt.upsideDown = s->orientation() == Qt::Horizontal
                         ? (s->invertedAppearance() != (opt.direction == Qt::RightToLeft))
                         : !s->invertedAppearance();
    // Left-to-right is forced so the style does not apply the right-to-left flip a second time.
    opt.direction = Qt::LeftToRight;  // upsideDown says it
    // sliderPosition, not value, places the thumb where a drag has already moved it.
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s);
}

}  // namespace

namespace {

// Each slider's field; the field table gives its unit (profiles/base_settings.h).
struct SliderField {
    // Compared as this->*slider against the slider asked about, so one table serves every page
    // instance.
    QSlider* TBasePage::*slider;
    const char* field;  // qualified: the same name is in both records
};
constexpr SliderField kSliderFields[] = {
    {&TBasePage::sMaxAngle, "wheelbase.steeringAngle"},
    {&TBasePage::sStopForce, "wheelbase.stopForce"},
    {&TBasePage::sMinForce, "wheelbase.minForce"},
    {&TBasePage::sMaxForce, "wheelbase.maxForce"},
    {&TBasePage::sOverallFilter, "wheelbase.overAllFilter"},
    {&TBasePage::sDamperFilter, "wheelbase.damperFilter"},
    {&TBasePage::sInertiaFilter, "wheelbase.inertiaFilter"},
    {&TBasePage::sFrictionFilter, "wheelbase.frictionFilter"},
    {&TBasePage::sOverall, "wheelbase.totalForceGain"},
    {&TBasePage::sConstantGain, "wheelbase.constantGain"},
    {&TBasePage::sRampGain, "wheelbase.rampGain"},
    {&TBasePage::sSpringGain, "wheelbase.springGain"},
    {&TBasePage::sDamperGain, "wheelbase.damperGain"},
    {&TBasePage::sInertiaGain, "wheelbase.inertiaGain"},
    {&TBasePage::sFrictionGain, "wheelbase.frictionGain"},
    {&TBasePage::sSquareGain, "wheelbase.squareGain"},
    {&TBasePage::sTriangleGain, "wheelbase.triangleGain"},
    {&TBasePage::sSineGain, "wheelbase.sineGain"},
    {&TBasePage::sSawtoothUpGain, "wheelbase.sawtoothUpGain"},
    {&TBasePage::sSawtoothDownGain, "wheelbase.sawtoothDownGain"},
    {&TBasePage::userDamperForce, "usereffects.damperForce"},
    {&TBasePage::userDamperGain, "usereffects.damperGain"},
    {&TBasePage::userFrictionForce, "usereffects.frictionForce"},
    {&TBasePage::userFrictionGain, "usereffects.frictionGain"},
    {&TBasePage::userInertiaForce, "usereffects.inertiaForce"},
    {&TBasePage::userInertiaGain, "usereffects.inertiaGain"},
    {&TBasePage::userSpringForce, "usereffects.springForce"},
    {&TBasePage::userSpringGain, "usereffects.springGain"},
    {&TBasePage::userEffectOffset, "usereffects.eOffset"},
    {&TBasePage::userEffectGain, "usereffects.eGain"},
    {&TBasePage::userEffectSaturation, "usereffects.eSaturation"},
    {&TBasePage::userEffectCoefficient, "usereffects.eCoefficent"},
};

}  // namespace

// This is a linear search of the table. A slider not listed, or a field the settings table does
// not know, is shown as the plain number.
QString TBasePage::ShownValue(const QSlider* slider, int position) const {
    for (const SliderField& f : kSliderFields) {
        if (this->*f.slider != slider) continue;
        const basesettings::Lookup found = basesettings::FindField(QLatin1String(f.field));
        if (found.field) return basesettings::ShownText(*found.field, position, ui::NumberLocale(locale()));
    }
    return QString::number(position);
}

// This is nullptr for any slider that got no label in ConnectSliderValues, including one not
// placed directly in a grid layout.
QLabel* TBasePage::ValueLabel(const QSlider* slider) const {
    for (ui::TSliderValueLabel* l : valueLabels_)
        if (l->Slider() == slider) return l;
    return nullptr;
}

void TBasePage::ConnectSliderValues() {
    // Each label goes into the slider's row, after it; the steering slider has AngleInput.
    for (QSlider* s : trackBars_) {
        // Only a slider that sits directly in its parent's QGridLayout gets a label.
        auto* rows = qobject_cast<QGridLayout*>(s->parentWidget()->layout());
        const int at = rows ? rows->indexOf(s) : -1;
        if (at < 0) continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        rows->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        const QByteArray name = s->objectName().toLatin1() + "Value";
        auto* label = new ui::TSliderValueLabel(
            s, [this, s](int position) { return ShownValue(s, position); }, name.constData(),
            s->accessibleName() + QStringLiteral(" value"), s->parentWidget());
        // The label goes in the same row, in the column just past the slider's span. For example,
        // a slider at row 2, column 1 with span 1 gets its label at row 2, column 2.
        rows->addWidget(label, row, column + columnSpan);
        valueLabels_.push_back(label);
    }
    // The skip on equal values and the blocker stop AngleInput's own valueChanged from feeding the
    // value back into the slider.
    connect(sMaxAngle, &QSlider::valueChanged, this, [this](int position) {
        if (AngleInput->value() == position) return;
        const QSignalBlocker block(AngleInput);  // the slider already holds it
        AngleInput->setValue(position);
    });
    // The user's moves only: a slider the program sets (a record shown, a profile switched, the
    // filter limit) shows its new value in its label and raises no balloon over the page.
    for (QSlider* s : trackBars_)
        connect(s, &QSlider::actionTriggered, this, [this, s] { TrackBarChange(s); });
}

void TBasePage::TrackBarChange(QSlider* trackBar) {
    // Run as the move is made: the slider's position is the new one, its value not yet.
    const int position = trackBar->sliderPosition();
    const QString text = ShownValue(trackBar, position);
    // lastBalloonPosition_ is shared by all sliders. For example, if slider A was moved to 50 and
    // slider B is then moved to 50, B shows no balloon. The position is stored even for a hidden
    // slider, so that slider also suppresses the next one.
    if (position == lastBalloonPosition_) return;
    lastBalloonPosition_ = position;
    // A slider that is not on the screen (another page, the closed game effects panel) has no
    // thumb to point at.
    if (!trackBar->isVisible()) return;

    // The anchor is 20 px above the thumb's top-left corner. If it falls in the lower half of the
    // screen's available area, it moves back down to the thumb's top edge. For example, on an area
    // with top 0 and height 1080, an anchor at y 700 is past 540 and becomes 720.
    QPoint anchor = trackBar->mapToGlobal(ThumbRect(trackBar).topLeft()) - QPoint(0, 20);
    if (const QScreen* screen = trackBar->screen()) {
        const QRect area = screen->availableGeometry();
        if (anchor.y() > area.top() + area.height() / 2) anchor.ry() += 20;
    }
    // The title is set before showing, so the balloon appears with the new text.
    BalloonHint1.SetTitle(text);
    BalloonHint1.ShowHint(anchor);
    emit BalloonShown(text, anchor);
}

}  // namespace dravo
