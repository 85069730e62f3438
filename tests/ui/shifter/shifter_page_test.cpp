// The Shifter page shown alone: a configuration into controls and back, positions, the tick,
// and the enabled states.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringListModel>
#include <QTest>
#include <gtest/gtest.h>

#include "shifter/grid_geometry.h"
#include "shifter/ui/shifter_grid.h"
#include "shifter/ui/shifter_page.h"

namespace dravo::test {
namespace {

// ShifterChosen fires only for the user's change: Down from row 0 reports row 1, and
// ResetSelection returns to row 0 without a signal.
TEST(ShifterPage, OnlyTheUsersChoiceIsReported) {
    TShifterPage page;
    page.show();
    QStringListModel model({QStringLiteral("Select Shifter"), QStringLiteral("A [7000]"), QStringLiteral("B [7001]")});
    page.SetSelectorModel(&model);
    QSignalSpy chosen(&page, &TShifterPage::ShifterChosen);
    page.ShifterSelector->setFocus();
    QTest::keyClick(page.ShifterSelector, Qt::Key_Down);  // the keyboard reaches it
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 1);
    page.ResetSelection();
    EXPECT_EQ(page.ShifterSelector->currentIndex(), 0);
    EXPECT_EQ(chosen.count(), 1);

    // The report selector the same way.
    QSignalSpy reports(&page, &TShifterPage::ReportChosen);
    // A present shifter enables the report selector; SetReportEntry(1) selects silently, and Up
    // from there reports row 0.
    page.SetShifterPresent(true, false);
    page.SetReportEntry(1);
    EXPECT_EQ(reports.count(), 0);
    page.comboDebugStat->setFocus();
    QTest::keyClick(page.comboDebugStat, Qt::Key_Up);
    ASSERT_EQ(reports.count(), 1);
    EXPECT_EQ(reports[0][0].toInt(), 0);
}

// Traced from the cases: presence enables calibrate, save and both combos; factory reset also
// needs no calibration running, and Diagnose needs neither calibration nor diagnosis; the type
// combo stays disabled.
TEST(ShifterPage, DeviceControlsFollowThePresenceOfAChosenShifter) {
    TShifterPage page;
    struct Case {
        bool present, calibrating, diagnosing;
        bool reset, diagnose;
    };
    for (const Case c : {Case{false, false, false, false, false}, Case{true, false, false, true, true},
                         Case{true, true, false, false, false}, Case{true, false, true, true, false}}) {
        page.SetShifterPresent(c.present, c.calibrating, c.diagnosing);
        for (QWidget* w : std::initializer_list<QWidget*>{page.btnShifterCalibrate, page.btnShifterSave,
                                                          page.comboDebugStat, page.comboInversionMode})
            EXPECT_EQ(w->isEnabled(), c.present) << w->objectName().toStdString();
        EXPECT_EQ(page.btnFactoryReset->isEnabled(), c.reset);
        EXPECT_EQ(page.btnShifterDiag->isEnabled(), c.diagnose);
        EXPECT_FALSE(page.ShifterType->isEnabled());
        // Refresh, the selector and the options are never turned off.
        for (QWidget* w : std::initializer_list<QWidget*>{page.btnShifterRefresh, page.ShifterSelector,
                                                          page.chkTrails, page.filterFactor, page.chkEnableLED})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
}

// A new page shows zeroed device figures, filter 32, a white fade colour, LED off and x2 at its
// default 112.
TEST(ShifterPage, StartsAsAFreshPageShouldLook) {
    TShifterPage page;
    EXPECT_EQ(page.shifterVIDPID->text(), QStringLiteral("0000/0000"));
    EXPECT_EQ(page.shifterFWVersion->text(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(page.filterFactor->value(), 32);
    EXPECT_EQ(page.FadeColor(), QColor(Qt::white));
    EXPECT_FALSE(page.chkEnableLED->isChecked());
    EXPECT_EQ(page.lblTips->text(), QStringLiteral("Those grid lines are draggable. Make use of  the feature."));
    EXPECT_EQ(page.comboDebugStat->currentText(), QStringLiteral("Select Report"));
    EXPECT_EQ(page.btnShifterCalibrate->text(), QStringLiteral("Calibrate"));
    EXPECT_EQ(page.Grid()->LinePos(GridLine::X2), 112);
    // Tips 1 to 4 all have text, and ShowTip puts the chosen one in the tips label.
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(TShifterPage::Tip(n).isEmpty());
    page.ShowTip(4);
    EXPECT_EQ(page.lblTips->text(), QStringLiteral("After you disable LED, re-plug your device."));
}

// Raw coordinates span 16 to 4095, every LED effect bit is set, and the filter sits at 255, the
// top of the spin box.
TShifterConfig Sample() {
    TShifterConfig c;
    c.mode = 0;
    c.x1 = 835;
    c.x2 = 2000;
    c.x3 = 4095;
    c.y1 = 16;
    c.y2 = 3000;
    c.enableLED = true;
    c.LEDEffects = 0xFFFFFFFF;
    c.analogMode = true;
    c.inversionMode = 2;
    c.filterFactor = 255;
    c.fadeColor = 0x00336699;  // blue 0x33, green 0x66, red 0x99
    return c;
}

// Pixels follow raw × 255 / 4095 rounded down: 835 gives 51.99 and so 51, 4095 gives 255, 16 gives
// 0.
TEST(ShifterPage, AConfigurationShowsAndSavesTheSameOptions) {
    TShifterPage page;
    page.ShowConfig(Sample(), false);
    for (int i = 0; i < TShifterPage::kLedEffects; ++i) EXPECT_TRUE(page.Effect(i)->isChecked());
    EXPECT_EQ(page.FadeColor(), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(page.comboInversionMode->currentText(), QStringLiteral("Y Only"));
    EXPECT_EQ(page.Grid()->LinePos(GridLine::X1), 51);   // raw 835
    EXPECT_EQ(page.Grid()->LinePos(GridLine::X3), 255);  // raw 4095
    EXPECT_EQ(page.Grid()->LinePos(GridLine::Y1), 0);    // raw 16
    EXPECT_EQ(page.shifterLines[0]->text(), QStringLiteral("835"));

    const TShifterConfig saved = page.BuildConfig();
    // Of the 32 set bits only the top ten, one per effect box, come back; the fade colour,
    // inversion mode, flags and untouched lines return unchanged.
    EXPECT_EQ(saved.LEDEffects, 0xFFC00000u) << "only the ten effect bits";
    EXPECT_EQ(saved.filterFactor, 255);
    EXPECT_EQ(saved.fadeColor, 0x00336699);
    EXPECT_EQ(saved.inversionMode, 2);
    EXPECT_TRUE(saved.enableLED);
    EXPECT_TRUE(saved.analogMode);
    EXPECT_EQ(saved.x1, 835);
    EXPECT_EQ(saved.x3, 4095);
    EXPECT_EQ(saved.y1, 16);
    // The four AS fields come back as zero.
    EXPECT_EQ(saved.ASxmin + saved.ASxmax + saved.ASymin + saved.ASymax, 0);
    EXPECT_FALSE(saved.modeChanged);
    // Pixel 1 maps back to 1 × 4095 / 255 ≈ 16.06, so the saved y1 is again 16.
    page.Grid()->MoveLine(GridLine::Y1, 1);  // clamped to 10
    page.Grid()->SetLinePos(GridLine::Y1, 1);
    EXPECT_EQ(page.BuildConfig().y1, 16);

    // The spin edit takes nothing outside 0..255.
    page.filterFactor->setValue(300);
    EXPECT_EQ(page.filterFactor->value(), 255);
    page.filterFactor->setValue(-4);
    EXPECT_EQ(page.filterFactor->value(), 0);
}

// Saving used to send every line through the pixel rounding, so each Save and Refresh moved
// lines the user never touched one pixel to the left.
TEST(ShifterPage, LinesTheUserDidNotMoveAreSavedAsTheShifterHasThem) {
    TShifterPage page;
    page.ShowConfig(Sample(), false);
    EXPECT_EQ(page.Grid()->LinePos(GridLine::X2), 124);  // raw 2000
    EXPECT_EQ(page.BuildConfig().x2, 2000);
    struct Case {
        int px;
        uint16_t raw;
    };
    for (const Case c : {Case{130, 2087}, Case{255, 4095}, Case{124, 2000}}) {
        page.Grid()->SetLinePos(GridLine::X2, c.px);
        EXPECT_EQ(page.BuildConfig().x2, c.raw) << c.px;
    }
}

// Effect i maps to bit 31 - i: Strobe, effect 9, is 0x00400000 and effect 0 is 0x80000000;
// CollectLedEffects updates TotalEffects without a BuildConfig.
TEST(ShifterPage, EffectBitsFollowTheBoxes) {
    TShifterPage page;
    page.ShowConfig(TShifterConfig{}, false);
    page.Effect(9)->setChecked(true);  // "Strobe"
    EXPECT_EQ(page.Effect(9)->text(), QStringLiteral("Strobe"));
    EXPECT_EQ(page.BuildConfig().LEDEffects, 0x00400000u);
    page.Effect(0)->setChecked(true);  // "Halloween Eyes"
    page.Effect(9)->setChecked(false);
    page.CollectLedEffects();
    EXPECT_EQ(page.TotalEffects(), 0x80000000u);
    // Unticking the group leaves the effects usable.
    page.chkEnableLED->setChecked(false);
    EXPECT_TRUE(page.Effect(3)->isEnabled());
    EXPECT_TRUE(page.fadeColorSelector->isEnabled());
}

// Mode 5 shows as Sequential and saves as mode 1, with the X lines zeroed and y2 kept at 3000.
TEST(ShifterPage, ModeFiveIsSequentialAndASequentialShifterSavesNoVerticalLines) {
    TShifterPage page;
    TShifterConfig c = Sample();
    c.mode = 5;
    page.ShowConfig(c, false);
    EXPECT_EQ(page.ShifterType->currentText(), QStringLiteral("Sequential"));
    page.Tick(true);
    EXPECT_FALSE(page.Grid()->LineVisible(GridLine::X1));
    // The X line text reads "-"; y1 at pixel 0 reads "0".
    EXPECT_EQ(page.gridLines[0]->text(), QStringLiteral("-"));
    EXPECT_EQ(page.gridLines[3]->text(), QStringLiteral("0"));
    const TShifterConfig saved = page.BuildConfig();
    EXPECT_EQ(saved.mode, 1);
    EXPECT_EQ(saved.x1 + saved.x2 + saved.x3, 0);
    EXPECT_EQ(saved.y2, 3000);

    TShifterPositionReport p;
    p.X = 4095;
    p.Y = 4095;
    p.ASXmin = 10;
    p.ASYmax = 3000;
    page.ShowPosition(p);
    // A sequential shifter hides the X minimum as "-" while the Y figures and the grid position
    // still show.
    EXPECT_EQ(page.ASXmin->text(), QStringLiteral("-"));
    EXPECT_EQ(page.ASYmax->text(), QStringLiteral("3000"));
    EXPECT_EQ(page.GridX->text(), QStringLiteral("240"));
    EXPECT_EQ(page.GridY->text(), QStringLiteral("255"));
}

// Calibration renames the button Finish and disables save, report, reset, inversion and type; a
// configuration then moves only the lines, and LED, filter and effects keep the empty
// configuration's values.
TEST(ShifterPage, DuringACalibrationAConfigurationMovesTheLinesOnly) {
    TShifterPage page;
    page.ShowConfig(TShifterConfig{}, false);
    page.SetCalibrating(true);
    EXPECT_EQ(page.btnShifterCalibrate->text(), QStringLiteral("Finish"));
    for (QWidget* w : std::initializer_list<QWidget*>{page.btnShifterSave, page.comboDebugStat, page.btnFactoryReset,
                                                      page.comboInversionMode, page.ShifterType})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    page.ShowConfig(Sample(), true);
    EXPECT_EQ(page.Grid()->LinePos(GridLine::X1), 51);
    EXPECT_EQ(page.shifterLines[4]->text(), QStringLiteral("3000"));
    EXPECT_FALSE(page.chkEnableLED->isChecked());
    EXPECT_EQ(page.filterFactor->value(), 0);
    EXPECT_FALSE(page.Effect(0)->isChecked());
    page.SetCalibrating(false);
    EXPECT_EQ(page.btnShifterCalibrate->text(), QStringLiteral("Calibrate"));
    EXPECT_TRUE(page.ShifterType->isEnabled());
}

// A click inside the group box but outside the grid is reported once; a click on the grid is not.
TEST(ShifterPage, AClickOnTheCalibrationGroupItselfIsReported) {
    TShifterPage page;
    page.resize(1080, 520);
    page.show();
    QSignalSpy clicked(&page, &TShifterPage::GridGroupClicked);
    QTest::mouseClick(page.GroupGrid, Qt::LeftButton, {}, QPoint(4, page.GroupGrid->height() - 4));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseClick(page.Grid(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
}

// The verdicts of a Diagnose run stay beside the buttons, in words a screen reader can read,
// until the next run starts.
TEST(ShifterPage, DiagnoseVerdictsStayBesideTheButtonsUntilTheNextRun) {
    TShifterPage page;
    page.show();
    EXPECT_FALSE(page.lblDiagResult->isVisible());
    struct Case {
        ShifterDiagnoseResult result;
        const char* words;
    };
    const Case cases[] = {
        {{true, true, true}, "Device R/W Access: PASS, Device DataOut: PASS, Device DataIn: PASS"},
        {{true, false, true}, "Device R/W Access: PASS, Device DataOut: FAIL, Device DataIn: PASS"},
        {{false, false, false}, "Device R/W Access: FAIL, Device DataOut: FAIL, Device DataIn: FAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        page.ShowDiagnoseRunning(true);
        page.ShowDiagnoseProgress(QStringLiteral("Diagnose: checking access"), 0);
        EXPECT_FALSE(page.lblDiagResult->isVisible()) << "a new run clears the last verdicts";
        EXPECT_TRUE(page.lblDiagResult->accessibleDescription().isEmpty());
        page.ShowDiagnoseResult(c.result);
        page.ShowDiagnoseRunning(false);
        EXPECT_FALSE(page.diagProgress->isVisible());
        EXPECT_TRUE(page.lblDiagResult->isVisible());
        EXPECT_EQ(page.lblDiagResult->accessibleName(), QStringLiteral("Diagnose result"));
        EXPECT_EQ(page.lblDiagResult->accessibleDescription(), QLatin1String(c.words));
        // Each verdict in the log's colour.
        const QString text = page.lblDiagResult->text();
        // Three coloured verdicts in all, green for PASS and red for FAIL.
        EXPECT_EQ(text.count(QStringLiteral("#008000\">PASS")) + text.count(QStringLiteral("#ff0000\">FAIL")), 3)
            << text.toStdString();
    }
}

// The program's own choice of shifter shows in the selector without being reported as the user's.
TEST(ShifterPage, TheProgramsChoiceShowsInTheSelector) {
    TShifterPage page;
    QStringListModel model({QStringLiteral("Select Shifter"), QStringLiteral("A [7000]"), QStringLiteral("B [7001]")});
    page.SetSelectorModel(&model);
    QSignalSpy chosen(&page, &TShifterPage::ShifterChosen);
    page.ShowSelection(2);
    EXPECT_EQ(page.ShifterSelector->currentText(), QStringLiteral("B [7001]"));
    page.ShowSelection(7);  // a row that is not there
    EXPECT_EQ(page.ShifterSelector->currentIndex(), 0);
    EXPECT_EQ(chosen.count(), 0);
}

// A shifter that has gone leaves no gear lit and none of its figures on the page.
TEST(ShifterPage, TheFiguresOfAShifterThatHasGoneAreCleared) {
    TShifterPage page;
    page.show();
    TShifterConfig c = Sample();
    page.ShowConfig(c, false);
    TShifterPositionReport p;
    p.X = 4095;
    p.Y = 2100;
    p.ASXmin = 10;
    p.ASXmax = 4000;
    p.ASYmin = 20;
    p.ASYmax = 3900;
    page.ShowPosition(p);
    page.ShowPosition(p);  // a second one within the frame waits for it
    GearFrame frame;
    frame.caption1 = QStringLiteral("1");
    frame.caption2 = QStringLiteral("2");
    for (int n = 3; n <= 11; ++n) frame.paints.push_back({n, true});
    frame.paints.push_back({1, true});
    frame.paints.push_back({2, true});
    page.ShowGears(frame);
    ASSERT_TRUE(page.Grid()->GearLit(4));
    ASSERT_EQ(page.ShifterX->text(), QStringLiteral("4095"));
    const QPoint lines(page.Grid()->LinePos(GridLine::X1), page.Grid()->LinePos(GridLine::Y2));

    // Clearing puts out every gear, sets each figure and line label to "0" and moves the cursor to
    // (0, 0).
    page.ClearShifterFigures();
    for (int n = 1; n <= 11; ++n) EXPECT_FALSE(page.Grid()->GearLit(n)) << n;
    for (QLabel* l : {page.ShifterX, page.ShifterY, page.GridX, page.GridY, page.ASXmin, page.ASXmax, page.ASYmin,
                      page.ASYmax, page.shifterLines[0], page.shifterLines[4]})
        EXPECT_EQ(l->text(), QStringLiteral("0")) << l->objectName().toStdString();
    EXPECT_EQ(page.Grid()->CursorOnGrid(), QPoint(0, 0));
    // The position that was waiting for its frame does not bring them back.
    QTest::qWait(80);
    EXPECT_EQ(page.ShifterX->text(), QStringLiteral("0"));
    // The lines are the page's to edit and stay where they are.
    EXPECT_EQ(QPoint(page.Grid()->LinePos(GridLine::X1), page.Grid()->LinePos(GridLine::Y2)), lines);
}

}  // namespace
}  // namespace dravo::test
