/*
 * Builds the wheel base's debug telemetry page and fills its value labels from device reports. The
 * constructor lays out five groups of form rows, a 4×9 biquad table and a checkable log group
 * inside one grid. Each Show… call either renders its report into the labels at once or, while the
 * page is hidden, keeps only the latest copy in an optional. showEvent later draws those copies
 * through RenderHeld. Number formatting goes through Numbers(), which reuses a cached locale until
 * the default locale changes, and SetStale greys the telemetry groups but not the log group.
 */
#include "wheelbase/ui/debug_page.h"

#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "common/ui/controls.h"
#include "common/ui/disabled_reason.h"
#include "wheelbase/value_maps.h"

namespace dravo {

namespace {

using ui::NumberLocale;

using ui::MakeGroup;

// Copies the view's bytes as UTF-8 using its explicit size, so the view needs no terminating zero.
QString Text(std::string_view t) { return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())); }

// Fixed notation with two decimals in the given locale, e.g. 3.456 becomes 3.46 and -0.5 becomes
// -0.50; the float is widened first because QLocale::toString takes a double.
QString Format(const QLocale& locale, float value) { return locale.toString(static_cast<double>(value), 'f', 2); }

QString FormatOrMinusOne(const QLocale& locale, float value) {
    // Only NaN is replaced, giving -1.00; infinities and ordinary values pass through Format
    // unchanged.
    return Format(locale, std::isnan(value) ? -1.0f : value);
}

// QLabel leaves an unchanged text alone, so a steady value costs only its formatting.
void Put(QLabel* label, const QString& text) { label->setText(text); }
// Whole numbers go through QString::number, so they carry no locale grouping and no decimals.
void Put(QLabel* label, int32_t value) { label->setText(QString::number(value)); }

// A value label that starts as "0", right-aligned and wide enough for a large force, so the
// layout does not move while the values change.
QLabel* MakeValue(QWidget* parent, const char* name, const QString& caption) {
    QLabel* l = ui::MakeValueLabel(parent, name, caption, QStringLiteral("0"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width is measured on a sign, eight digits and two decimals in the label's own font; it
    // is only a floor, so a longer text still widens the label.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-00000000.00")));
    return l;
}

}  // namespace

// Each call takes NumberLocale() afresh, unlike the render methods, which reuse the copy cached by
// Numbers().
QString FormatSingle(float value) { return Format(NumberLocale(), value); }
QString FormatSingleOrMinusOne(float value) { return FormatOrMinusOne(NumberLocale(), value); }

QString PwmModeText(int mode) {
    // Negative modes and modes at or past the end of kPwmModeTexts give an empty string instead of
    // indexing out of range.
    return mode >= 0 && mode < static_cast<int>(kPwmModeTexts.size()) ? Text(kPwmModeTexts[mode]) : QString();
}

// The index comes straight from PwmFreqToIndex and is used as given, so that function alone
// decides which entry a frequency shows.
QString PwmFreqText(int freq) { return Text(kPwmFreqTexts[PwmFreqToIndex(freq)]); }

TDebugPage::TDebugPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabDebug"));
    // locale_ is default-constructed from the default locale at the same moment, so the first
    // Numbers() call reuses this copy unless the default changes in between.
    numbers_ = NumberLocale();
    auto* layout = new QVBoxLayout(this);

    const QString staleText = QStringLiteral("Wheel base not connected: the values shown are not live.");
    // The same text serves as caption and value; the label stays hidden until SetStale(true).
    lblStale = ui::MakeValueLabel(this, "lblDebugStale", staleText, staleText);
    lblStale->setWordWrap(true);
    lblStale->setVisible(false);
    layout->addWidget(lblStale);

    GroupStatistics = MakeGroup(this, "GroupStatistics", QStringLiteral("Statistics"));
    auto* grid = new QGridLayout(GroupStatistics);
    layout->addWidget(GroupStatistics);
    // The stretch below the statistics group keeps it at the top when the page is taller than its
    // content.
    layout->addStretch();

    QFormLayout* form = nullptr;
    QGroupBox* group = nullptr;
    // begin and value share group and form by reference: every value call adds its row to the
    // group opened by the most recent begin, so each group's rows must follow its own begin.
    const auto begin = [&](QGroupBox** member, const char* name, const QString& title) {
        group = *member = MakeGroup(GroupStatistics, name, title);
        form = new QFormLayout(group);
    };
    const auto value = [&](const char* name, const QString& caption) {
        QLabel* l = MakeValue(group, name, caption);
        // The caption becomes a separate buddy label in the form's left column, with the value
        // label on the right.
        form->addRow(ui::MakeBuddyLabel(group, caption, l), l);
        return l;
    };

    begin(&GroupEncoder, "GroupDebugEncoder", QStringLiteral("Encoder"));
    cPos = value("cPos", QStringLiteral("Current Pos"));
    mPos = value("mPos", QStringLiteral("Max Pos"));
    dSpeed = value("dSpeed", QStringLiteral("Speed"));
    dMaxSpeed = value("dMaxSpeed", QStringLiteral("Max Speed"));
    dMaxAccel = value("dMaxAccel", QStringLiteral("Max Accel"));
    pZ = value("pZ", QStringLiteral("Z+"));
    nZ = value("nZ", QStringLiteral("Z-"));
    dPPR = value("dPPR", QStringLiteral("PPR"));
    dCPR = value("dCPR", QStringLiteral("CPR"));
    // Grid placement puts encoder in column 0 over rows 0–1, PWM and wheel stacked in column 1,
    // calculated in column 2 and effects in column 3 over rows 0–1. The biquad table and the log
    // group then take full-width rows 2 and 3.
    grid->addWidget(GroupEncoder, 0, 0, 2, 1);

    begin(&GroupPWM, "GroupDebugPWM", QStringLiteral("PWM"));
    dPWMMode = value("dPWMMode", QStringLiteral("Mode"));
    dPWMFreq = value("dPWMFreq", QStringLiteral("Freq"));
    dPWMPeriod = value("dPWMPeriod", QStringLiteral("Period"));
    grid->addWidget(GroupPWM, 0, 1);

    begin(&GroupWheel, "GroupWheel", QStringLiteral("Wheel"));
    wX = value("wX", QStringLiteral("X"));
    wY = value("wY", QStringLiteral("Y"));
    wZ = value("wZ", QStringLiteral("Z"));
    wRX = value("wRX", QStringLiteral("RX"));
    wRY = value("wRY", QStringLiteral("RY"));
    wRZ = value("wRZ", QStringLiteral("RZ"));
    grid->addWidget(GroupWheel, 1, 1);

    begin(&GroupCalculated, "GroupCalculated", QStringLiteral("Calculated Parameters"));
    dTotalForce = value("dTotalForce", QStringLiteral("Total Force"));
    dTotalForceGain = value("dTotalForceGain", QStringLiteral("Total Force Gain"));
    dStopForce = value("dStopForce", QStringLiteral("Stop Force"));
    dUserForce = value("dUserForce", QStringLiteral("User Force"));
    grid->addWidget(GroupCalculated, 0, 2);

    begin(&GroupEffects, "GroupEffects", QStringLiteral("Effects"));
    dFFBTotalForce = value("dFFBTotalForce", QStringLiteral("Total Force"));
    dFFBConstantForce = value("dFFBConstantForce", QStringLiteral("Constant Force"));
    dFFBSpringForce = value("dFFBSpringForce", QStringLiteral("Spring Force"));
    dFFBDamperForce = value("dFFBDamperForce", QStringLiteral("Damper Force"));
    dFFBInertiaForce = value("dFFBInertiaForce", QStringLiteral("Inertia Force"));
    dFFBFrictionForce = value("dFFBFrictionForce", QStringLiteral("Friction Force"));
    dFFBSquareForce = value("dFFBSquareForce", QStringLiteral("Square Force"));
    dFFBTriangleForce = value("dFFBTriangleForce", QStringLiteral("Triangle Force"));
    dFFBSineForce = value("dFFBSineForce", QStringLiteral("Sine Force"));
    dFFBSawUpForce = value("dFFBSawUpForce", QStringLiteral("Saw Up Force"));
    dFFBSawDownForce = value("dFFBSawDownForce", QStringLiteral("Saw Down Force"));
    dFFBRampForce = value("dFFBRampForce", QStringLiteral("Ramp Force"));
    grid->addWidget(GroupEffects, 0, 3, 2, 1);

    BuildBiquadTable();
    // Placed only after BuildBiquadTable, which is what creates GroupBiquad.
    grid->addWidget(GroupBiquad, 2, 0, 1, 4);

    enableLogTofile = new QGroupBox(QStringLiteral("Log to File"), GroupStatistics);
    enableLogTofile->setObjectName(QStringLiteral("enableLogTofile"));
    enableLogTofile->setAccessibleName(enableLogTofile->title());
    enableLogTofile->setCheckable(true);
    enableLogTofile->setChecked(false);
    auto* logRow = new QHBoxLayout(enableLogTofile);
    LogfileSelector = new QLineEdit(QStringLiteral("debug.log"), enableLogTofile);
    LogfileSelector->setObjectName(QStringLiteral("LogfileSelector"));
    LogfileSelector->setAccessibleName(QStringLiteral("Log file"));
    // The file name is shown but not edited on this page, and holds at most 255 characters.
    LogfileSelector->setReadOnly(true);
    LogfileSelector->setMaxLength(255);
    logRow->addWidget(LogfileSelector);
    // QGroupBox::clicked fires only on user activation, not on setChecked, so SetLogToFile never
    // reports back through LogToFileClicked.
    connect(enableLogTofile, &QGroupBox::clicked, this, &TDebugPage::LogToFileClicked);
    grid->addWidget(enableLogTofile, 3, 0, 1, 4);
}

// Lays out a header row of the nine column names from grid column 1 on, then one row per filter
// with its name in column 0 and its nine value labels. It fills biquad_[filter][column], so
// BiquadLabel and RenderBiquadReport find each cell by the same two indices.
void TDebugPage::BuildBiquadTable() {
    GroupBiquad = MakeGroup(GroupStatistics, "GroupBiquad", QStringLiteral("Biquad"));
    auto* table = new QGridLayout(GroupBiquad);
    static constexpr const char* kColumns[kBiquadColumns] = {"a0", "a1", "a2", "b1", "b2", "z1", "z2", "Q", "Fc"};
    static constexpr const char* kRows[kBiquadFilters] = {"OverallLPF", "DamperLPF", "InertiaLPF", "FrictionLPF"};
    static constexpr char kPrefixes[kBiquadFilters] = {'o', 'd', 'i', 'f'};
    for (int c = 0; c < kBiquadColumns; ++c) {
        auto* head = new QLabel(QLatin1String(kColumns[c]), GroupBiquad);
        head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->addWidget(head, 0, c + 1);
    }
    for (int f = 0; f < kBiquadFilters; ++f) {
        const QString row = QLatin1String(kRows[f]);
        table->addWidget(new QLabel(row, GroupBiquad), f + 1, 0);
        for (int c = 0; c < kBiquadColumns; ++c) {
            QString column = QLatin1String(kColumns[c]);
            const QString caption = row + QLatin1Char(' ') + column;
            if (f == 0 && c == kBiquadColumns - 1) column = QStringLiteral("fc");  // the overall row's name
            // Object names join the filter's prefix, an underscore and the column, e.g. filter 1
            // column 0 gives d_a0 and filter 3 column 8 gives f_Fc, while the overall row's last
            // cell is o_fc. The caption was built before the rename, so it still reads OverallLPF
            // Fc.
            const QByteArray name = (QString(QLatin1Char(kPrefixes[f])) + QLatin1Char('_') + column).toLatin1();
            biquad_[f][c] = MakeValue(GroupBiquad, name.constData(), caption);
            table->addWidget(biquad_[f][c], f + 1, c + 1);
        }
    }
}

// Compares the current default locale with the one seen last and calls NumberLocale() again only
// on a change, so steady reports reuse numbers_ by reference.
const QLocale& TDebugPage::Numbers() {
    const QLocale current;
    if (current != locale_) {  // the default locale changed (or this is the first report)
        locale_ = current;
        numbers_ = NumberLocale();
    }
    return numbers_;
}

void TDebugPage::SetLogToFile(bool on) {
    // The blocker silences the group's own signals, such as toggled, only while the state is set,
    // and lifts them when it leaves scope.
    const QSignalBlocker block(enableLogTofile);
    enableLogTofile->setChecked(on);
}

bool TDebugPage::LogToFile() const { return enableLogTofile->isChecked(); }

// Only Speed maps NaN to -1.00; maxSpeed and maxAcceleration go through Format, so a NaN there
// shows as the locale writes it. The positions and counts use the integer overload of Put.
void TDebugPage::RenderEncoderReport(const TEncoderReport& r) {
    const QLocale& locale = Numbers();
    Put(cPos, r.CurrentPos);
    Put(mPos, r.MaxPos);
    Put(dSpeed, FormatOrMinusOne(locale, r.Speed));
    Put(dMaxSpeed, Format(locale, r.maxSpeed));
    Put(dMaxAccel, Format(locale, r.maxAcceleration));
    Put(pZ, r.zPositivePos);
    Put(nZ, r.zNegativePos);
    Put(dPPR, r.PPR);
    Put(dCPR, r.CPR);
}

void TDebugPage::RenderPWMReport(const TPWMReport& r) {
    // Needs no locale: mode and frequency become list texts and the period an integer.
    Put(dPWMMode, PwmModeText(r.mode));
    Put(dPWMFreq, PwmFreqText(r.freq));
    Put(dPWMPeriod, r.period);
}

void TDebugPage::RenderJoystickReport(const TJoystickReport& r) {
    Put(wX, r.X);
    Put(wY, r.Y);
    Put(wZ, r.Z);
    Put(wRX, r.RX);
    Put(wRY, r.RY);
    Put(wRZ, r.RZ);
}

void TDebugPage::RenderCalculatedData(const TCalculatedData& d) {
    const QLocale& locale = Numbers();
    Put(dTotalForce, Format(locale, d.totalForce));
    Put(dTotalForceGain, Format(locale, d.totalForceGain));
    Put(dStopForce, Format(locale, d.stopForce));
    Put(dUserForce, Format(locale, d.userForce));
}

void TDebugPage::RenderFFBReport(const TFFBReport& r) {
    const QLocale& locale = Numbers();
    Put(dFFBTotalForce, Format(locale, r.totalForce));
    Put(dFFBConstantForce, Format(locale, r.constantForce));
    Put(dFFBSpringForce, Format(locale, r.springForce));
    Put(dFFBDamperForce, Format(locale, r.damperForce));
    Put(dFFBInertiaForce, Format(locale, r.inertiaForce));
    Put(dFFBFrictionForce, Format(locale, r.frictionForce));
    Put(dFFBSquareForce, Format(locale, r.squareForce));
    Put(dFFBTriangleForce, Format(locale, r.triangleForce));
    Put(dFFBSineForce, Format(locale, r.sineForce));
    Put(dFFBSawUpForce, Format(locale, r.sawUpForce));
    Put(dFFBSawDownForce, Format(locale, r.sawDownForce));
    Put(dFFBRampForce, Format(locale, r.rampForce));
}

void TDebugPage::RenderBiquadReport(const TBiquadReport& r) {
    // Filters from kBiquadFilters up are dropped before biquad_ is indexed. A report for filter 2
    // writes row 2 only, and the other rows keep their last values.
    if (r.filter >= kBiquadFilters) return;
    const QLocale& locale = Numbers();
    // The array follows the header's column order a0, a1, a2, b1, b2, z1, z2, Q, Fc, so values[c]
    // lands under column c; any NaN cell shows -1.00.
    const float values[kBiquadColumns] = {r.a0, r.a1, r.a2, r.b1, r.b2, r.z1, r.z2, r.Q, r.Fc};
    for (int c = 0; c < kBiquadColumns; ++c) Put(biquad_[r.filter][c], FormatOrMinusOne(locale, values[c]));
}

// While the page is not on the screen the latest record of each kind is kept, not drawn: a
// 1 kHz stream then costs a copy per report, and showing the page draws what came last.
template <typename Record>
bool TDebugPage::Hold(std::optional<Record>& held, const Record& record) {
    // Returns false while the page is visible so the caller renders at once. Otherwise the record
    // overwrites any held one, so ten reports while hidden leave only the tenth.
    if (isVisible()) return false;
    held = record;
    return true;
}

void TDebugPage::ShowEncoderReport(const TEncoderReport& r) {
    if (!Hold(encoder_, r)) RenderEncoderReport(r);
}
void TDebugPage::ShowPWMReport(const TPWMReport& r) {
    if (!Hold(pwm_, r)) RenderPWMReport(r);
}
void TDebugPage::ShowJoystickReport(const TJoystickReport& r) {
    if (!Hold(joystick_, r)) RenderJoystickReport(r);
}
void TDebugPage::ShowCalculatedData(const TCalculatedData& d) {
    if (!Hold(calculated_, d)) RenderCalculatedData(d);
}
void TDebugPage::ShowFFBReport(const TFFBReport& r) {
    if (!Hold(ffb_, r)) RenderFFBReport(r);
}
void TDebugPage::ShowBiquadReport(const TBiquadReport& r) {
    // Checked here as well, since biquads_ has only kBiquadFilters slots and is indexed before
    // RenderBiquadReport's own check.
    if (r.filter >= kBiquadFilters) return;
    // Each filter has its own slot, so while the page is hidden the latest report of every filter
    // is kept, not just the last one to arrive.
    if (!Hold(biquads_[r.filter], r)) RenderBiquadReport(r);
}

void TDebugPage::RenderHeld() {
    // Calls the given render member on a held record through a pointer to member, skipping empty
    // slots. It then resets the optional so a later show does not draw the same record twice.
    const auto render = [this](auto& held, auto draw) {
        if (!held) return;
        (this->*draw)(*held);
        held.reset();
    };
    render(encoder_, &TDebugPage::RenderEncoderReport);
    render(pwm_, &TDebugPage::RenderPWMReport);
    render(joystick_, &TDebugPage::RenderJoystickReport);
    render(calculated_, &TDebugPage::RenderCalculatedData);
    render(ffb_, &TDebugPage::RenderFFBReport);
    for (auto& held : biquads_) render(held, &TDebugPage::RenderBiquadReport);
}

void TDebugPage::SetStale(bool stale) {
    lblStale->setVisible(stale);
    // The log group is not in this list, so only telemetry is disabled; the reason text is set on
    // every call, whether the groups are being disabled or enabled.
    for (QGroupBox* g : {GroupEncoder, GroupPWM, GroupWheel, GroupCalculated, GroupEffects, GroupBiquad}) {
        g->setEnabled(!stale);
        ui::SetDisabledReason(g, QStringLiteral("the wheel base is not connected, so these values are not live"));
    }
}

void TDebugPage::showEvent(QShowEvent* event) {
    // The base handler runs first; the held records are then drawn, so the page shows the latest
    // value of each kind as it appears.
    QWidget::showEvent(event);
    RenderHeld();
    // setFocus here moves the keyboard focus to the page widget itself.
    if (focusWidget() == LogfileSelector) setFocus(Qt::OtherFocusReason);
}

}  // namespace dravo
