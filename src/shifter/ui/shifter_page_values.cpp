// The Shifter page's values: a configuration into controls and back, position reports, the
// 100 ms tick and the enabled states.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "common/functions.h"
#include "common/ui/disabled_reason.h"
#include "shifter/grid_geometry.h"
#include "wheelbase/value_maps.h"
#include "shifter/ui/shifter_grid.h"
#include "shifter/ui/shifter_page.h"

namespace dravo {

namespace {


// 0x00BBGGRR, red in the low byte.
QColor FromDeviceColor(int32_t c) {
    // Read as unsigned so the shifts see the raw bits, and bits above 23 are dropped. Example:
    // 0x00336699 gives red 0x99, green 0x66, blue 0x33.
    const auto v = static_cast<uint32_t>(c);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}
// The inverse of FromDeviceColor. QColor(0x99, 0x66, 0x33) gives 0x00336699, with the top byte
// always 0.
int32_t ToDeviceColor(const QColor& c) {
    return static_cast<int32_t>(static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
                                (static_cast<uint32_t>(c.blue()) << 16));
}

}  // namespace

void TShifterPage::SetShifterPresent(bool present, bool calibrating, bool diagnosing) {
    const QString choose = QStringLiteral("choose a connected shifter first");
    // The disabled reason is set on every call, whatever the enabled state turns out to be.
    for (QWidget* w : std::initializer_list<QWidget*>{btnShifterCalibrate, btnShifterSave, comboDebugStat,
                                                      comboInversionMode}) {
        w->setEnabled(present);
        ui::SetDisabledReason(w, choose);
    }
    // Turned off on every call. SetCalibrating(false) turns it on again only until the next
    // presence update.
    ShifterType->setEnabled(false);
    ui::SetDisabledReason(ShifterType,
                          QStringLiteral("the shifter reports its type; it can be chosen when a calibration ends"));
    btnFactoryReset->setEnabled(present && !calibrating);
    ui::SetDisabledReason(btnFactoryReset, !present ? choose : QStringLiteral("a calibration runs"));
    btnShifterDiag->setEnabled(present && !calibrating && !diagnosing);
    // The reason names the first cause that holds, in this order: no shifter, then a calibration,
    // then a diagnosis.
    ui::SetDisabledReason(btnShifterDiag, !present      ? choose
                                          : calibrating ? QStringLiteral("a calibration runs")
                                                        : QStringLiteral("the diagnosis runs"));
}

void TShifterPage::ShowIdentity(quint16 vendorId, quint16 productId) {
    shifterVIDPID->setText(Hex4(vendorId) + QLatin1Char('/') + Hex4(productId));
}

void TShifterPage::ShowConfig(const TShifterConfig& c, bool calibrating) {
    const uint16_t raw[5] = {c.x1, c.x2, c.x3, c.y1, c.y2};
    for (size_t i = 0; i < 5; ++i) {
        shownRaw_[i] = raw[i];
        // Keeps the pixel this raw value maps to. BuildConfig compares the line's current pixel
        // with it to decide whether to send shownRaw_ back unchanged.
        shownPx_[i] = LinePixel(raw[i]);
        ShifterGrid->SetLinePos(kGridLines[i], shownPx_[i]);
        shifterLines[i]->setText(QString::number(raw[i]));
    }
    // From here on are the option controls; during a calibration they keep what they already show.
    if (calibrating) return;
    chkEnableLED->setChecked(c.enableLED);
    chkAnalogMode->setChecked(c.analogMode);
    // An inversion mode beyond the combo's entries selects nothing (index -1), and BuildConfig
    // then sends 0 for it.
    comboInversionMode->setCurrentIndex(c.inversionMode < comboInversionMode->count() ? c.inversionMode : -1);
    filterFactor->setValue(c.filterFactor);
    // Box i follows the i-th bit from the top, the same bit (31 - i) that CollectLedEffects
    // writes.
    for (int i = 0; i < kLedEffects; ++i) effects_[static_cast<size_t>(i)]->setChecked(IsBitSetFromTop(c.LEDEffects, i));
    SetFadeColor(FromDeviceColor(c.fadeColor));
    // Any non-zero mode shows as entry 1, the sequential type. BuildConfig sends the index back,
    // so a mode of 2 would return as 1.
    ShifterType->setCurrentIndex(c.mode != 0 ? 1 : 0);
}

void TShifterPage::CollectLedEffects() {
    for (int i = 0; i < kLedEffects; ++i) {
        // Box 0 is bit 31 and box 9 is bit 22; bits 0..21 of totalEffects_ are never touched here.
        const int bit = 31 - i;
        totalEffects_ = effects_[static_cast<size_t>(i)]->isChecked() ? SetBit(totalEffects_, bit)
                                                                       : ClearBit(totalEffects_, bit);
    }
}

TShifterConfig TShifterPage::BuildConfig() {
    CollectLedEffects();
    TShifterConfig c;  // every field zero
    // An empty combo (index -1) is clamped to mode 0.
    c.mode = static_cast<uint8_t>(std::max(0, ShifterType->currentIndex()));
    const auto raw = [this](GridLine line) {
        const auto i = static_cast<size_t>(line);
        if (!ShifterGrid->LineVisible(line)) return uint16_t{0};
        const int px = ShifterGrid->LinePos(line);
        // Example: the shifter reported x1 = 1000, drawn at pixel P. While the line is still at P,
        // 1000 is sent even if LineRaw(P) rounds to a nearby value; once the line is dragged, the
        // value comes from the new pixel.
        return px == shownPx_[i] ? shownRaw_[i] : static_cast<uint16_t>(LineRaw(px));
    };
    c.x1 = raw(GridLine::X1);
    c.x2 = raw(GridLine::X2);
    c.x3 = raw(GridLine::X3);
    c.y1 = raw(GridLine::Y1);
    c.y2 = raw(GridLine::Y2);
    c.enableLED = chkEnableLED->isChecked();
    c.LEDEffects = totalEffects_;
    c.analogMode = chkAnalogMode->isChecked();
    // Clamped like mode, so the -1 that ShowConfig sets for an unknown mode becomes 0.
    c.inversionMode = static_cast<uint8_t>(std::max(0, comboInversionMode->currentIndex()));
    c.filterFactor = static_cast<uint8_t>(filterFactor->value());
    c.fadeColor = ToDeviceColor(fadeColor_);
    return c;
}

namespace {
constexpr int kFrameMs = 33;  // about 30 a second: as fast as anyone reads a number
}  // namespace

void TShifterPage::ShowPosition(const TShifterPositionReport& p) {
    // The cursor moves on every report; only the label text is throttled.
    ShifterGrid->SetCursorFromRaw(p.X, p.Y);
    position_ = p;
    // Draws at once when nothing has been drawn yet or a full frame has passed since the last
    // draw.
    if (!positionShown_.isValid() || positionShown_.elapsed() >= kFrameMs) {
        RenderPosition();
        return;
    }
    // A wait is already armed. Since position_ was just replaced, that wait will draw this newest
    // report.
    if (positionPending_) return;
    positionPending_ = true;
    // Waits out the rest of the frame; a draw 10 ms ago gives a 23 ms wait.
    positionFrame_.start(kFrameMs - static_cast<int>(positionShown_.elapsed()));
}

void TShifterPage::RenderPosition() {
    positionPending_ = false;
    // Restarting the clock here measures the next report's frame from this draw.
    positionShown_.start();
    const TShifterPositionReport& p = position_;
    ShifterX->setText(QString::number(p.X));
    ShifterY->setText(QString::number(p.Y));
    // The type is read at draw time, so a change of type shows on the next draw.
    const bool sequential = Sequential();
    ASXmin->setText(sequential ? QStringLiteral("-") : QString::number(p.ASXmin));
    ASXmax->setText(sequential ? QStringLiteral("-") : QString::number(p.ASXmax));
    ASYmin->setText(QString::number(p.ASYmin));
    ASYmax->setText(QString::number(p.ASYmax));
    GridX->setText(QString::number(ShifterGrid->CursorOnGrid().x()));
    GridY->setText(QString::number(ShifterGrid->CursorOnGrid().y()));
}

void TShifterPage::ClearShifterFigures() {
    // A position still waiting for its frame would bring the old figures back.
    positionFrame_.stop();
    positionPending_ = false;
    // A zeroed report, so a later draw cannot bring back the old values.
    position_ = TShifterPositionReport{};
    ShifterGrid->SetCursorFromRaw(0, 0);
    for (QLabel* l : {ShifterX, ShifterY, GridX, GridY, ASXmin, ASXmax, ASYmin, ASYmax})
        l->setText(QStringLiteral("0"));
    for (QLabel* l : shifterLines) l->setText(QStringLiteral("0"));
    // Gear indicators are numbered 1 to 11.
    for (int n = 1; n <= 11; ++n) ShifterGrid->PaintGear(n, false);
}

void TShifterPage::ShowFirmware(const QString& version) { shifterFWVersion->setText(version); }

void TShifterPage::Tick(bool shifterSelected) {
    GridTick t;
    t.shifterType = ShifterType->currentIndex();
    t.trails = chkTrails->isChecked();
    t.shifterSelected = shifterSelected;
    // Entry 1 is the "Shifter Configuration" report; streaming is set only while it is chosen.
    t.streaming = comboDebugStat->currentIndex() == 1;
    ShifterGrid->Tick(t);
    for (size_t i = 0; i < 5; ++i) gridLines[i]->setText(ShifterGrid->LineText(kGridLines[i]));
    // Gathering on every tick keeps TotalEffects() current between saves.
    CollectLedEffects();
}

void TShifterPage::Housekeeping(bool lightSkin, int shifterVersion) { ShifterGrid->Housekeeping(lightSkin, shifterVersion); }

void TShifterPage::SetCalibrating(bool on) {
    btnShifterCalibrate->setText(on ? QStringLiteral("Finish") : QStringLiteral("Calibrate"));
    // When on is false these controls come back on but keep their last reason text. ShifterType is
    // among them, until the next SetShifterPresent turns it off.
    for (QWidget* w : std::initializer_list<QWidget*>{btnShifterSave, comboDebugStat, btnFactoryReset,
                                                      comboInversionMode, ShifterType}) {
        w->setEnabled(!on);
        if (on) ui::SetDisabledReason(w, QStringLiteral("a calibration runs; Finish ends it"));
    }
}

void TShifterPage::ShowFinishCaption() { btnShifterCalibrate->setText(QStringLiteral("Finish")); }

void TShifterPage::SetFinishAllowed(bool allowed) {
    btnShifterCalibrate->setEnabled(allowed);
    ui::SetDisabledReason(btnShifterCalibrate,
                          QStringLiteral("move the lever through every gate first, so the shifter sees its whole range"));
}

void TShifterPage::ShowDiagnoseRunning(bool running) {
    if (running) {
        btnShifterDiag->setEnabled(false);
        // A new run: the last run's verdicts are no longer what the shifter does.
        lblDiagResult->clear();
        lblDiagResult->setAccessibleDescription(QString());
        lblDiagResult->setToolTip(QString());
        lblDiagResult->setVisible(false);
    } else {
        ShowDiagnoseProgress(QString(), -1);
    }
}

void TShifterPage::SetDiagnoseAllowed(bool allowed) {
    btnShifterDiag->setEnabled(allowed);
    ui::SetDisabledReason(btnShifterDiag,
                          QStringLiteral("choose a connected shifter first; no calibration or diagnosis may run"));
}

void TShifterPage::ShowGears(const GearFrame& frame) {
    TShifterGrid* grid = ShifterGrid;
    // Example: 11 paints give ring = 9. The last two paints, indicators 1 and 2, are drawn after
    // their captions are set.
    const size_t ring = frame.paints.size() - 2;  // indicators 3..11 first, then 1 and 2
    for (size_t i = 0; i < ring; ++i) grid->PaintGear(frame.paints[i].label, frame.paints[i].lit);
    grid->SetGearCaptions(frame.caption1, frame.caption2);
    for (size_t i = ring; i < frame.paints.size(); ++i) grid->PaintGear(frame.paints[i].label, frame.paints[i].lit);
}

void TShifterPage::SetReportEntry(int entry) {
    // The blocker stops currentIndexChanged, so a program-set entry is not reported as
    // ReportChosen.
    const QSignalBlocker block(comboDebugStat);
    comboDebugStat->setCurrentIndex(entry);
}

int TShifterPage::ReportEntry() const { return comboDebugStat->currentIndex(); }

// The same index that BuildConfig sends as the mode.
bool TShifterPage::Sequential() const { return ShifterType->currentIndex() == 1; }

}  // namespace dravo
