/*
 * Builds the Shifter page in three columns: the Device and Options groups, the Calibration group
 * holding the TShifterGrid with the Tips below it, and the Stats group, with an action bar across
 * the bottom. Buttons and user-chosen combo entries are passed on as page signals, so the main
 * form does the device work. Selector rows the program sets are kept quiet with signal blockers.
 * Position reports are drawn through the single-shot positionFrame_ timer, which calls
 * RenderPosition once each time it fires. Diagnose progress and results appear in the action bar.
 */
#include "shifter/ui/shifter_page.h"

#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/ui/controls.h"
#include "shifter/ui/shifter_grid.h"

namespace dravo {

namespace {

using ui::MakeGroup;

// Pairs a check box's object name with its on-screen caption.
struct EffectEntry {
    const char* name;
    const char* caption;
};
// Most significant bit first: box i stands for bit 31 - i.
constexpr EffectEntry kEffects[TShifterPage::kLedEffects] = {
    {"chkHalloweenEyesEffect", "Halloween Eyes"}, {"chkFadeEffect", "Fade (RGB)"},
    {"chkColorWipeEffect", "Color Wipe"},         {"chkRainbowEffect", "Rainbow"},
    {"chkRainbowCycleEffect", "Rainbow Cycle"},   {"chkTheaterChaseEffect", "Theater Chase"},
    {"chkAnimatedRW", "Animated (R/W)"},          {"chkAnimatedRing", "Animated (Ring)"},
    {"chkFadeWhite", "Fade (Custom)"},            {"chkStrobe", "Strobe"},
};

}  // namespace

// Column 1 gets no stretch, so the calibration group keeps its size while the side columns share
// spare width 3:3. The action bar spans all three columns in row 1.
TShifterPage::TShifterPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabShifter"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setHorizontalSpacing(10);
    auto* left = new QVBoxLayout;
    left->addWidget(BuildDeviceGroup());
    left->addWidget(BuildOptionsGroup(), 1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(BuildCalibrationGroup());
    middle->addWidget(BuildTipsGroup(), 1);
    layout->addLayout(left, 0, 0);
    layout->addLayout(middle, 0, 1);
    layout->addWidget(BuildStatsGroup(), 0, 2);
    layout->addWidget(BuildActionBar(), 1, 0, 1, 3);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 0);
    layout->setColumnStretch(2, 3);
    layout->setRowStretch(0, 1);
    // The page starts with SetShifterPresent(false, false) before any device has been chosen.
    SetShifterPresent(false, false);
    positionFrame_.setSingleShot(true);
    connect(&positionFrame_, &QTimer::timeout, this, &TShifterPage::RenderPosition);
}

QWidget* TShifterPage::BuildDeviceGroup() {
    QGroupBox* group = MakeGroup(this, "GroupShifterDevice", QStringLiteral("Device"));
    auto* l = new QVBoxLayout(group);
    ShifterSelector = ui::MakeCombo(group, "ShifterSelector", QString());
    ShifterSelector->setAccessibleName(QStringLiteral("Shifter"));
    ShifterSelector->setMinimumWidth(240);
    // Shows "0000/0000" until ShowIdentity gives it a vendor and product id.
    shifterVIDPID = ui::MakeValueLabel(group, "shifterVIDPID", QStringLiteral("Vendor and product id"),
                                       QStringLiteral("0000/0000"));
    shifterVIDPID->setFrameShape(QFrame::Panel);
    shifterVIDPID->setFrameShadow(QFrame::Sunken);
    shifterVIDPID->setAlignment(Qt::AlignCenter);
    shifterVIDPID->setStyleSheet(QStringLiteral("font-weight: bold;"));  // in the skin's text colour
    l->addWidget(ShifterSelector);
    l->addWidget(shifterVIDPID);
    // Only a choice the user makes is reported; rows set by the program are not.
    connect(ShifterSelector, &QComboBox::activated, this, &TShifterPage::ShifterChosen);
    return group;
}

QWidget* TShifterPage::BuildOptionsGroup() {
    QGroupBox* group = MakeGroup(this, "GroupShifterOptions", QStringLiteral("Options"));
    auto* l = new QGridLayout(group);
    chkTrails = ui::MakeCheckBox(group, "chkTrails", QStringLiteral("Display trails"));
    chkAnalogMode = ui::MakeCheckBox(group, "chkAnalogMode", QStringLiteral("Analog mode"));
    chkAnalogMode->setToolTip(QStringLiteral("Analog mode is enabled by default. Untick to use I2C mode"));
    comboInversionMode = ui::MakeCombo(group, "comboInversionMode", QStringLiteral("Inversion mode"),
                                       {QStringLiteral("None"), QStringLiteral("X Only"), QStringLiteral("Y Only"),
                                        QStringLiteral("Both")});
    // Range 0 to 255, starting at 32.
    filterFactor = ui::MakeSpinBox(group, "filterFactor", QStringLiteral("Filtering factor"), 0, 255, 32);
    filterFactor->setToolTip(QStringLiteral("If you see noise, increase this value"));
    l->addWidget(chkTrails, 0, 0);
    l->addWidget(chkAnalogMode, 0, 1);
    l->addWidget(ui::MakeBuddyLabel(group, QStringLiteral("Inversion mode"), comboInversionMode), 1, 0);
    l->addWidget(comboInversionMode, 1, 1);
    l->addWidget(ui::MakeBuddyLabel(group, QStringLiteral("Filtering factor"), filterFactor), 2, 0);
    l->addWidget(filterFactor, 2, 1);

    // The LED group is headed by its check box, which says whether the effects run; the effect
    // boxes stay usable either way.
    QGroupBox* ledGroup = MakeGroup(group, "GroupLED", QStringLiteral("LED effects"));
    // The title set by MakeGroup is emptied, so only the bold check box heads the group.
    ledGroup->setTitle(QString());
    auto* leds = new QGridLayout(ledGroup);
    leds->setVerticalSpacing(2);
    chkEnableLED = ui::MakeCheckBox(ledGroup, "chkEnableLED", QStringLiteral("Enable LED Effects"));
    QFont heading = chkEnableLED->font();
    heading.setBold(true);
    chkEnableLED->setFont(heading);
    leds->addWidget(chkEnableLED, 0, 0, 1, 2);
    // Effects go two to a row from row 1, with even indices in column 0. Box 8 is skipped here and
    // placed in the fade row. Example: box 0 goes to row 1, column 0; box 9 goes to row 5, column
    // 1, beside the fade row.
    for (int i = 0; i < kLedEffects; ++i) {
        effects_[static_cast<size_t>(i)] =
            ui::MakeCheckBox(ledGroup, kEffects[i].name, QString::fromLatin1(kEffects[i].caption));
        if (i != 8) leds->addWidget(effects_[static_cast<size_t>(i)], 1 + i / 2, i % 2);
    }
    fadeColorSelector = ui::MakeButton(ledGroup, "fadeColorSelector", QString(), QStringLiteral("Custom fade colour"));
    fadeColorSelector->setToolTip(QStringLiteral("Colour of the custom fade"));
    fadeColorSelector->setFixedSize(44, 20);
    // The colour button sits next to "Fade (Custom)".
    auto* fadeRow = new QHBoxLayout;
    fadeRow->setContentsMargins(0, 0, 0, 0);
    fadeRow->addWidget(effects_[8]);
    fadeRow->addWidget(fadeColorSelector);
    fadeRow->addStretch(1);
    // 1 + 8 / 2 puts the fade row in row 5, column 0, where box 8 would have gone.
    leds->addLayout(fadeRow, 1 + 8 / 2, 0);
    connect(fadeColorSelector, &QPushButton::clicked, this, &TShifterPage::PickFadeColor);
    // Must come after fadeColorSelector exists, since SetFadeColor styles that button.
    SetFadeColor(Qt::white);
    l->addWidget(ledGroup, 3, 0, 1, 2);
    l->setRowStretch(4, 1);
    // Any click on the box clears the trail layer, whether it ticks or unticks it.
    connect(chkTrails, &QCheckBox::clicked, this, [this] { ShifterGrid->ClearTrails(); });
    return group;
}

QWidget* TShifterPage::BuildCalibrationGroup() {
    GroupGrid = MakeGroup(this, "GroupGrid", QStringLiteral("Calibration"));
    // Lets eventFilter see presses on the group so it can emit GridGroupClicked.
    GroupGrid->installEventFilter(this);
    auto* l = new QVBoxLayout(GroupGrid);
    auto* top = new QHBoxLayout;
    ShifterType = ui::MakeCombo(GroupGrid, "ShifterType", QStringLiteral("Shifter type"),
                                {QStringLiteral("H-Pattern"), QStringLiteral("Sequential")});
    btnShifterCalibrate = ui::MakeButton(GroupGrid, "btnShifterCalibrate", QStringLiteral("Calibrate"));
    top->addWidget(ShifterType, 1);
    top->addWidget(btnShifterCalibrate);
    ShifterGrid = new TShifterGrid(GroupGrid);
    auto* hint = new QLabel(QStringLiteral("Drag a gate line, or Tab to it and use the arrow keys."), GroupGrid);
    hint->setObjectName(QStringLiteral("lblGridHint"));
    hint->setEnabled(false);  // drawn in the quieter disabled colour
    l->addLayout(top);
    l->addWidget(ShifterGrid, 0, Qt::AlignHCenter);
    l->addWidget(hint, 0, Qt::AlignHCenter);
    connect(btnShifterCalibrate, &QPushButton::clicked, this, &TShifterPage::CalibrateClicked);
    return GroupGrid;
}

QWidget* TShifterPage::BuildStatsGroup() {
    QGroupBox* group = MakeGroup(this, "GroupShifterStats", QStringLiteral("Stats"));
    auto* l = new QVBoxLayout(group);
    comboDebugStat = ui::MakeCombo(group, "comboDebugStat", QString(),
                                   {QStringLiteral("Select Report"), QStringLiteral("Shifter Configuration")});
    comboDebugStat->setAccessibleName(QStringLiteral("Report"));
    connect(comboDebugStat, &QComboBox::activated, this, &TShifterPage::ReportChosen);
    auto* fw = new QHBoxLayout;
    shifterFWVersion = ui::MakeValueLabel(group, "shifterFWVersion", QStringLiteral("FW"), QStringLiteral("0.0.0.0"));
    fw->addWidget(ui::MakeBuddyLabel(group, QStringLiteral("FW"), shifterFWVersion));
    fw->addWidget(shifterFWVersion, 1);
    l->addWidget(comboDebugStat);
    l->addLayout(fw);

    auto* statPanel = new QFrame(group);
    statPanel->setObjectName(QStringLiteral("statPanel"));
    statPanel->setFrameShape(QFrame::Panel);
    statPanel->setFrameShadow(QFrame::Sunken);
    auto* grid = new QGridLayout(statPanel);
    grid->setVerticalSpacing(1);
    // Values that change with every report keep one size: a label whose size can change asks
    // the whole window to lay itself out and repaint, a thousand times a second.
    const auto fixed = [](QLabel* value) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setFixedSize(QFontMetrics(value->font()).horizontalAdvance(QStringLiteral("00000")) + 4,
                            value->sizeHint().height());
    };
    // Each stat takes two grid columns: the caption at column*2 and the value at column*2+1.
    // Example: column 1 puts them in grid columns 2 and 3.
    const auto row = [&](int r, int column, const char* name, const QString& caption) {
        QLabel* value = ui::MakeValueLabel(statPanel, name, caption, QStringLiteral("0"));
        fixed(value);
        grid->addWidget(ui::MakeBuddyLabel(statPanel, caption, value), r, column * 2);
        grid->addWidget(value, r, column * 2 + 1);
        return value;
    };
    static const char* const kShifterNames[] = {"shifterX1", "shifterX2", "shifterX3", "shifterY1", "shifterY2"};
    static const char* const kGridNames[] = {"gridX1", "gridX2", "gridX3", "gridY1", "gridY2"};
    static const char* const kSuffix[] = {"X1", "X2", "X3", "Y1", "Y2"};
    ShifterX = row(0, 0, "ShifterX", QStringLiteral("Shifter.X"));
    ShifterY = row(1, 0, "ShifterY", QStringLiteral("Shifter.Y"));
    GridX = row(0, 1, "GridX", QStringLiteral("Grid.X"));
    GridY = row(1, 1, "GridY", QStringLiteral("Grid.Y"));
    // The five line rows fill grid rows 2 to 6 under the X and Y rows.
    for (size_t i = 0; i < 5; ++i) {
        const int r = static_cast<int>(i) + 2;
        shifterLines[i] = row(r, 0, kShifterNames[i], QStringLiteral("Shifter.") + QLatin1String(kSuffix[i]));
        gridLines[i] = row(r, 1, kGridNames[i], QStringLiteral("Grid.") + QLatin1String(kSuffix[i]));
    }
    // Only the value columns, 1 and 3, take spare width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    l->addWidget(statPanel);

    auto* minMax = new QFrame(group);
    minMax->setObjectName(QStringLiteral("PanelMinMax"));
    minMax->setFrameShape(QFrame::Panel);
    minMax->setFrameShadow(QFrame::Sunken);
    auto* mm = new QGridLayout(minMax);
    mm->setVerticalSpacing(1);
    mm->addWidget(new QLabel(QStringLiteral("Min"), minMax), 0, 1, Qt::AlignRight);
    mm->addWidget(new QLabel(QStringLiteral("Max"), minMax), 0, 2, Qt::AlignRight);
    // Unlike row, this only makes a fixed-size value label. The caller places it in the Min/Max
    // grid.
    const auto range = [&](const char* name, const QString& caption) {
        QLabel* value = ui::MakeValueLabel(minMax, name, caption, QStringLiteral("0"));
        fixed(value);
        return value;
    };
    ASXmin = range("ASXmin", QStringLiteral("X minimum"));
    ASXmax = range("ASXmax", QStringLiteral("X maximum"));
    ASYmin = range("ASYmin", QStringLiteral("Y minimum"));
    ASYmax = range("ASYmax", QStringLiteral("Y maximum"));
    ASXmin->setToolTip(QStringLiteral("ASX"));
    ASYmin->setToolTip(QStringLiteral("ASY"));
    mm->addWidget(new QLabel(QStringLiteral("X"), minMax), 1, 0);
    mm->addWidget(ASXmin, 1, 1);
    mm->addWidget(ASXmax, 1, 2);
    mm->addWidget(new QLabel(QStringLiteral("Y"), minMax), 2, 0);
    mm->addWidget(ASYmin, 2, 1);
    mm->addWidget(ASYmax, 2, 2);
    l->addWidget(minMax);
    l->addStretch(1);
    return group;
}

QWidget* TShifterPage::BuildTipsGroup() {
    QGroupBox* group = MakeGroup(this, "GroupShifterTips", QStringLiteral("Tips"));
    auto* l = new QVBoxLayout(group);
    // The tip label starts with tip 1. The form's timer replaces it later.
    lblTips = ui::MakeValueLabel(group, "lblTips", QStringLiteral("Tip"), Tip(1));
    lblTips->setWordWrap(true);
    lblTips->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTips->setMinimumWidth(255);
    l->addWidget(lblTips, 1);
    return group;
}

// The progress bar and result label stay hidden until a diagnose run uses them. The stretch pushes
// the four buttons to the right edge, each at least 100 px wide.
QWidget* TShifterPage::BuildActionBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ShifterActions"));
    auto* l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    btnShifterRefresh = ui::MakeButton(bar, "btnShifterRefresh", QStringLiteral("Refresh"));
    btnShifterSave = ui::MakeButton(bar, "btnShifterSave", QStringLiteral("Save"));
    btnShifterDiag = ui::MakeButton(bar, "btnShifterDiag", QStringLiteral("Diagnose"));
    btnFactoryReset = ui::MakeButton(bar, "btnFactoryReset", QStringLiteral("Factory Reset"));
    btnShifterRefresh->setToolTip(QStringLiteral("Read the options and lines from the shifter again"));
    btnShifterSave->setToolTip(QStringLiteral("Write the options and lines to the shifter"));
    btnShifterDiag->setToolTip(QStringLiteral("Test the link to the shifter (takes up to 15 seconds)"));
    btnFactoryReset->setToolTip(QStringLiteral("Clear everything the shifter has saved"));
    diagProgress = new QProgressBar(bar);
    diagProgress->setObjectName(QStringLiteral("diagProgress"));
    diagProgress->setAccessibleName(QStringLiteral("Diagnose progress"));
    diagProgress->setRange(0, 100);
    diagProgress->setFixedWidth(320);
    diagProgress->setVisible(false);
    l->addWidget(diagProgress);
    lblDiagResult = new QLabel(bar);
    lblDiagResult->setObjectName(QStringLiteral("lblDiagResult"));
    lblDiagResult->setAccessibleName(QStringLiteral("Diagnose result"));
    // Rich text allows the coloured verdicts. Selectable text and tab focus let keyboard users
    // reach and copy the result.
    lblDiagResult->setTextFormat(Qt::RichText);
    lblDiagResult->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    lblDiagResult->setFocusPolicy(Qt::TabFocus);
    lblDiagResult->setVisible(false);
    l->addWidget(lblDiagResult);
    l->addStretch(1);
    for (QPushButton* b : {btnShifterRefresh, btnShifterSave, btnShifterDiag, btnFactoryReset}) {
        b->setMinimumWidth(100);
        l->addWidget(b);
    }
    connect(btnShifterRefresh, &QPushButton::clicked, this, &TShifterPage::RefreshClicked);
    connect(btnShifterSave, &QPushButton::clicked, this, &TShifterPage::SaveClicked);
    connect(btnShifterDiag, &QPushButton::clicked, this, &TShifterPage::DiagnoseClicked);
    connect(btnFactoryReset, &QPushButton::clicked, this, &TShifterPage::FactoryResetClicked);
    return bar;
}

// childAt returns null only where no child widget is under the press, so presses on the grid or
// combos do not count. The event is always passed on to the base class and never consumed.
bool TShifterPage::eventFilter(QObject* watched, QEvent* event) {
    // A click on the calibration group itself, not one a control inside it passed on.
    if (watched == GroupGrid && event->type() == QEvent::MouseButtonPress &&
        !GroupGrid->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        emit GridGroupClicked();
    return QWidget::eventFilter(watched, event);
}

// getColor returns an invalid colour when the dialog is cancelled, and then the old colour is
// kept.
void TShifterPage::PickFadeColor() {
    const QColor chosen = QColorDialog::getColor(fadeColor_, this, QStringLiteral("Fade colour"));
    if (chosen.isValid()) SetFadeColor(chosen);
}

// The button shows the colour as its background. Its accessible description is the colour's
// #rrggbb name, because the button has no text.
void TShifterPage::SetFadeColor(const QColor& color) {
    fadeColor_ = color;
    fadeColorSelector->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #808080;").arg(color.name()));
    fadeColorSelector->setAccessibleDescription(color.name());
}

// Blocked so that setting the model and row 0 do not look like a user choice.
void TShifterPage::SetSelectorModel(QAbstractItemModel* model) {
    const QSignalBlocker block(ShifterSelector);
    ShifterSelector->setModel(model);
    ShifterSelector->setCurrentIndex(0);
}

void TShifterPage::ResetSelection() { ShowSelection(0); }

// A row outside the list, such as -1 or count(), falls back to row 0.
void TShifterPage::ShowSelection(int row) {
    const QSignalBlocker block(ShifterSelector);
    ShifterSelector->setCurrentIndex(row >= 0 && row < ShifterSelector->count() ? row : 0);
}

// Only 1 to 4 have text; any other number gives an empty string.
QString TShifterPage::Tip(int n) {
    switch (n) {
        case 1: return QStringLiteral("Those grid lines are draggable. Make use of  the feature.");
        case 2: return QStringLiteral("You can only display one debug stat at a time.");
        case 3: return QStringLiteral("Factory reset will clear all saved data from the ROM.");
        case 4: return QStringLiteral("After you disable LED, re-plug your device.");
        default: return {};
    }
}

void TShifterPage::ShowTip(int n) { lblTips->setText(Tip(n)); }

// Three verdicts are built twice. A rich form with green PASS or red FAIL goes on the label,
// separated by non-breaking spaces. A plain form goes to assistive technology, comma-joined, and
// to the tool tip, one per line.
void TShifterPage::ShowDiagnoseResult(const ShifterDiagnoseResult& r) {
    // The log's captions and words, the verdicts in the log's colours.
    const std::pair<const char*, bool> verdicts[] = {
        {"Device R/W Access", r.readWrite}, {"Device DataOut", r.dataOut}, {"Device DataIn", r.dataIn}};
    QStringList rich;
    QStringList plain;
    for (const auto& [caption, pass] : verdicts) {
        const QString word = pass ? QStringLiteral("PASS") : QStringLiteral("FAIL");
        rich << QStringLiteral("%1: <b><span style=\"color:%2\">%3</span></b>")
                    .arg(QLatin1String(caption), pass ? QStringLiteral("#008000") : QStringLiteral("#ff0000"), word);
        plain << QLatin1String(caption) + QStringLiteral(": ") + word;
    }
    lblDiagResult->setText(rich.join(QStringLiteral("&nbsp;&nbsp; ")));
    lblDiagResult->setAccessibleDescription(plain.join(QStringLiteral(", ")));
    lblDiagResult->setToolTip(plain.join(QLatin1Char('\n')));
    lblDiagResult->setVisible(true);
}

// A negative percent hides the bar and leaves its value alone. Otherwise Qt replaces %p in the
// format with the percent, giving text such as "step 40%".
void TShifterPage::ShowDiagnoseProgress(const QString& step, int percent) {
    diagProgress->setVisible(percent >= 0);
    if (percent < 0) return;
    diagProgress->setValue(percent);
    diagProgress->setFormat(step + QStringLiteral(" %p%"));
}

}  // namespace dravo
