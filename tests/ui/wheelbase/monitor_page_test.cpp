// The Monitor page shown alone, on a clock the test moves: what the plots draw, when they are
// drawn (only on the screen, unpaused, after new rows, at most once a timer period) and what
// Pause and the window choice do.
#include <QChartView>
#include <QCoreApplication>
#include <QComboBox>
#include <QLineSeries>
#include <QPushButton>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>

#include <cmath>

#include "wheelbase/ui/monitor_page.h"

namespace dravo::test {
namespace {

class MonitorPageTest : public ::testing::Test {
protected:
    // One calculated-data record at `t` seconds with total force `force`.
    void Feed(double t, float force) {
        now = t;
        TCalculatedData d;
        d.totalForce = force;
        d.userForce = -force;
        page.ShowCalculatedData(d);
    }
    QList<QPointF> Points(int series) const { return page.Line(series)->points(); }
    bool WaitForRedraws(int count) {
        return QTest::qWaitFor([&] { return page.RedrawCount() >= count; }, 5000);
    }
    // Shows the page, larger than its layout's least size (which would grow the window at the
    // first drawing), and lets it settle: a new size draws the plots again, which tests that
    // count drawings must not see.
    void ShowSettled() {
        page.resize(900, 600);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.RedrawTimer().isActive(); }, 5000));
    }

    double now = 0;
    TMonitorPage page{nullptr, [this] { return now; }};
};

TEST_F(MonitorPageTest, ControlsAreNamedAndStartAtTenSecondsUnpaused) {
    EXPECT_EQ(page.objectName(), QStringLiteral("TabMonitor"));
    EXPECT_EQ(page.btnMonitorPause->text(), QStringLiteral("Pause"));
    EXPECT_FALSE(page.btnMonitorPause->isChecked());
    EXPECT_EQ(page.btnMonitorExport->text(), QStringLiteral("Export CSV..."));
    EXPECT_EQ(page.comboMonitorWindow->currentText(), QStringLiteral("10 s"));
    EXPECT_EQ(page.comboMonitorWindow->count(), 4);
    EXPECT_EQ(page.WindowSeconds(), 10);
    for (QWidget* w : std::initializer_list<QWidget*>{page.btnMonitorPause, page.btnMonitorExport,
                                                      page.comboMonitorWindow, page.chartAngle, page.chartForces})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    EXPECT_EQ(page.Line(TelemetryRecorder::Angle)->name(), QStringLiteral("Wheel Angle (deg)"));
}

// Rows that come while the page is hidden start no timer; showing it draws them once.
TEST_F(MonitorPageTest, NothingTicksWhileHiddenAndShowingDrawsWhatCame) {
    for (int i = 0; i < 100; ++i) Feed(i / 100.0, static_cast<float>(i));
    EXPECT_FALSE(page.RedrawTimer().isActive());
    EXPECT_EQ(page.RedrawCount(), 0);
    page.show();
    EXPECT_EQ(page.RedrawCount(), 1);
    // The rows rise in a straight line: its two ends draw it.
    EXPECT_EQ(Points(TelemetryRecorder::TotalForce), (QList<QPointF>{QPointF(-0.99, 0), QPointF(0, 99)}));
    EXPECT_EQ(Points(TelemetryRecorder::UserForce).back(), QPointF(0, -99));  // 0 s: the newest
    EXPECT_TRUE(Points(TelemetryRecorder::Angle).isEmpty());  // no encoder report yet
    EXPECT_FALSE(page.RedrawTimer().isActive());
    page.hide();
    Feed(1.0, 1);
    EXPECT_FALSE(page.RedrawTimer().isActive());
}

// A burst of rows between two ticks is one drawing; with no new rows the timer stays off.
TEST_F(MonitorPageTest, ManyRowsAreOneDrawingAndNoRowsNoTimer) {
    ShowSettled();
    const int before = page.RedrawCount();
    EXPECT_FALSE(page.RedrawTimer().isActive());
    for (int i = 0; i < 1000; ++i) Feed(i / 1000.0, static_cast<float>(i % 50));
    EXPECT_TRUE(page.RedrawTimer().isActive());
    ASSERT_TRUE(WaitForRedraws(before + 1));
    EXPECT_EQ(page.RedrawCount(), before + 1);
    EXPECT_FALSE(page.RedrawTimer().isActive());
    QTest::qWait(3 * TMonitorPage::kRedrawMs);
    EXPECT_EQ(page.RedrawCount(), before + 1);
    // The time axis spans the window, ending at the newest row.
    EXPECT_EQ(page.TimeAxis(1)->max(), 0.0);
    EXPECT_EQ(page.TimeAxis(1)->min(), -10.0);
    EXPECT_NEAR(Points(TelemetryRecorder::TotalForce).front().x(), -0.999, 1e-9);
}

TEST_F(MonitorPageTest, PauseFreezesWhatIsShownAndExported) {
    ShowSettled();
    for (int i = 0; i < 20; ++i) Feed(i * 0.1, static_cast<float>(i));
    page.Redraw();
    const QList<QPointF> shown = Points(TelemetryRecorder::TotalForce);
    const QByteArray csv = page.Csv();
    const int redraws = page.RedrawCount();

    page.btnMonitorPause->click();
    EXPECT_TRUE(page.Paused());
    EXPECT_EQ(page.btnMonitorPause->text(), QStringLiteral("Resume"));
    for (int i = 20; i < 200; ++i) Feed(i * 0.1, 1000.0f + static_cast<float>(i));
    EXPECT_FALSE(page.RedrawTimer().isActive());
    QTest::qWait(3 * TMonitorPage::kRedrawMs);
    EXPECT_EQ(page.RedrawCount(), redraws);
    EXPECT_EQ(Points(TelemetryRecorder::TotalForce), shown);
    EXPECT_EQ(page.Csv(), csv);

    page.btnMonitorPause->click();
    EXPECT_FALSE(page.Paused());
    Feed(30, 7);
    ASSERT_TRUE(WaitForRedraws(redraws + 1));
    EXPECT_EQ(Points(TelemetryRecorder::TotalForce), QList<QPointF>{QPointF(0, 7)});
}

// The wheel base coming back empties the plots; while paused that waits for Resume, so what the
// pause froze (perhaps the moment the device dropped off) can still be looked at and exported.
TEST_F(MonitorPageTest, AClearWhilePausedWaitsForResume) {
    ShowSettled();
    for (int i = 0; i < 20; ++i) Feed(i * 0.1, static_cast<float>(i % 3));
    page.Redraw();
    const QList<QPointF> shown = Points(TelemetryRecorder::TotalForce);
    const QByteArray csv = page.Csv();
    page.SetPaused(true);
    page.Clear();
    EXPECT_EQ(page.Csv(), csv);
    EXPECT_EQ(Points(TelemetryRecorder::TotalForce), shown);
    page.SetPaused(false);
    EXPECT_TRUE(page.Recorder().Buffer().Empty());
    EXPECT_TRUE(Points(TelemetryRecorder::TotalForce).isEmpty());
    Feed(5, 4);
    EXPECT_EQ(page.Recorder().Buffer().Size(), 1u);  // the rows after Resume are kept
}

// The points are chosen for the plots' size in pixels: a new size draws them again, also while
// paused (nothing new is recorded).
TEST_F(MonitorPageTest, ANewSizeDrawsThePlotsAgainEvenWhilePaused) {
    ShowSettled();
    for (int i = 0; i < 3000; ++i) Feed(i / 1000.0, static_cast<float>(std::sin(i / 50.0) * 100));
    page.Redraw();
    const QByteArray csv = page.Csv();
    page.SetPaused(true);
    const int redraws = page.RedrawCount();
    page.resize(page.width() + 400, page.height() + 300);
    ASSERT_TRUE(WaitForRedraws(redraws + 1));
    EXPECT_EQ(page.Csv(), csv);
}

// A shorter window drops the older rows and redraws at once, paused or not.
TEST_F(MonitorPageTest, ChoosingAWindowKeepsThatManySeconds) {
    ShowSettled();
    for (int i = 0; i <= 100; ++i) Feed(i / 10.0, static_cast<float>(i));
    page.SetPaused(true);
    const int redraws = page.RedrawCount();
    page.comboMonitorWindow->setCurrentIndex(0);  // 5 s
    EXPECT_EQ(page.WindowSeconds(), 5);
    EXPECT_EQ(page.RedrawCount(), redraws + 1);
    EXPECT_EQ(page.TimeAxis(0)->min(), -5.0);
    EXPECT_EQ(page.TimeAxis(0)->max(), 0.0);
    const QList<QPointF> points = Points(TelemetryRecorder::TotalForce);
    ASSERT_FALSE(points.isEmpty());
    EXPECT_NEAR(points.front().x(), -5.0, 1e-9);
    EXPECT_EQ(page.Recorder().Buffer().Size(), 51u);
    page.SetWindowSeconds(60);
    EXPECT_EQ(page.comboMonitorWindow->currentText(), QStringLiteral("60 s"));
    page.SetWindowSeconds(7);  // not a choice: nothing changes
    EXPECT_EQ(page.WindowSeconds(), 60);
}

TEST_F(MonitorPageTest, ExportButtonAsksForTheExport) {
    int asked = 0;
    QObject::connect(&page, &TMonitorPage::ExportClicked, [&] { ++asked; });
    page.btnMonitorExport->click();
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace dravo::test
