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
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

// Rows before a pause and after Resume, and rows on either side of a time the records stopped
// (MarkGap), are drawn as separate lines of one colour with one legend entry: nothing is drawn
// across the times nothing was recorded.
TEST_F(MonitorPageTest, NoLineIsDrawnAcrossATimeWithNoRows) {
    ShowSettled();
    for (int i = 30; i <= 50; ++i) Feed(i * 0.1, static_cast<float>(i % 2));  // 3 .. 5 s
    page.SetPaused(true);
    for (int i = 51; i < 90; ++i) Feed(i * 0.1, 50);  // not recorded
    page.SetPaused(false);
    for (int i = 90; i <= 100; ++i) Feed(i * 0.1, static_cast<float>(i % 3));  // 9 .. 10 s
    page.MarkGap();
    for (int i = 0; i < 3; ++i) Feed(12 + i * 0.1, 5);
    page.Redraw();

    const QList<QList<QPointF>> segments = page.Segments(TelemetryRecorder::TotalForce);
    ASSERT_EQ(segments.size(), 3);
    EXPECT_NEAR(segments[0].front().x(), 3.0 - 12.2, 1e-9);
    EXPECT_NEAR(segments[0].back().x(), 5.0 - 12.2, 1e-9);
    EXPECT_NEAR(segments[1].front().x(), 9.0 - 12.2, 1e-9);
    EXPECT_NEAR(segments[1].back().x(), 10.0 - 12.2, 1e-9);
    EXPECT_NEAR(segments[2].front().x(), 12.0 - 12.2, 1e-9);
    for (const QList<QPointF>& segment : segments)
        for (const QPointF& p : segment) EXPECT_NE(p.y(), 50);
    // The first line, the one in the legend, ends before the first gap.
    EXPECT_NEAR(Points(TelemetryRecorder::TotalForce).back().x(), 5.0 - 12.2, 1e-9);
    const QList<QLineSeries*> lines = [&] {
        QList<QLineSeries*> out;
        for (QAbstractSeries* s : page.chartForces->chart()->series())
            if (s->name() == page.Line(TelemetryRecorder::TotalForce)->name()) out << static_cast<QLineSeries*>(s);
        return out;
    }();
    ASSERT_EQ(lines.size(), 3);
    for (QLineSeries* line : lines) EXPECT_EQ(line->color(), page.Line(TelemetryRecorder::TotalForce)->color());
    QCoreApplication::processEvents();  // the legend is laid out
    int shown = 0;
    for (QLegendMarker* marker : page.chartForces->chart()->legend()->markers()) shown += marker->isVisible();
    EXPECT_EQ(shown, 4);  // one a series

    // Once the rows before the gaps are past the window, one line is left.
    for (int i = 1; i <= 200; ++i) Feed(12.2 + i * 0.1, 1);
    page.Redraw();
    EXPECT_EQ(page.Segments(TelemetryRecorder::TotalForce).size(), 1);
}

// The time labels of the plots, as drawn: each label's text and the x of its middle.
std::vector<std::pair<QString, double>> TimeLabels(const QChartView* view) {
    const QRectF area = view->chart()->plotArea();
    std::vector<std::pair<QString, double>> out;
    for (QGraphicsItem* item : view->scene()->items()) {
        const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (!text || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        const QRectF r = text->sceneBoundingRect();
        bool number = false;
        text->toPlainText().toDouble(&number);
        if (number && r.top() >= area.bottom() - 1) out.emplace_back(text->toPlainText(), r.center().x());
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

// Each time label stands where its number is on the axis, at whole steps from 0, for every
// window; both plots label the same seconds.
TEST_F(MonitorPageTest, TimeLabelsStandAtTheirTrueValues) {
    struct LabelCase {
        int window;
        QStringList labels;
    };
    const LabelCase cases[] = {
        {5, {"-5", "-4", "-3", "-2", "-1", "0"}},
        {10, {"-10", "-8", "-6", "-4", "-2", "0"}},
        {30, {"-30", "-25", "-20", "-15", "-10", "-5", "0"}},
        {60, {"-60", "-50", "-40", "-30", "-20", "-10", "0"}},
    };
    ShowSettled();
    for (int i = 0; i < 100; ++i) Feed(i * 0.1, static_cast<float>(i));
    for (const LabelCase& c : cases) {
        page.SetWindowSeconds(c.window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.RedrawTimer().isActive(); }, 5000));
        QCoreApplication::processEvents();
        for (const QChartView* view : {page.chartAngle, page.chartForces}) {
            const auto labels = TimeLabels(view);
            QStringList texts;
            for (const auto& l : labels) texts << l.first;
            EXPECT_EQ(texts, c.labels) << c.window << " s, " << view->objectName().toStdString();
            QLineSeries* line =
                page.Line(view == page.chartAngle ? TelemetryRecorder::Angle : TelemetryRecorder::TotalForce);
            for (const auto& [text, x] : labels)
                EXPECT_NEAR(view->chart()->mapToPosition(QPointF(text.toDouble(), 0), line).x(), x, 2.0)
                    << c.window << " s, label " << text.toStdString();
        }
    }
}

// The two plots share one time scale: the same seconds at the same place on the screen, however
// wide the value labels of each and the legend of one.
TEST_F(MonitorPageTest, BothPlotsHaveTheSameTimeEdges) {
    ShowSettled();
    TEncoderReport e;
    e.CPR = 4000;
    for (int i = 0; i < 50; ++i) {
        now = i * 0.1;
        e.CurrentPos = i % 3;  // a fraction of a degree
        page.ShowEncoderReport(e);
        Feed(i * 0.1 + 0.05, i % 2 ? -31234.5f : 29876.5f);
    }
    page.Redraw();
    const auto edges = [&](const QChartView* view) {
        const QRectF area = view->chart()->plotArea();
        return std::pair{view->mapTo(&page, view->mapFromScene(area.topLeft())).x(),
                         view->mapTo(&page, view->mapFromScene(area.topRight())).x()};
    };
    EXPECT_EQ(edges(page.chartAngle), edges(page.chartForces));
    EXPECT_GT(edges(page.chartAngle).second - edges(page.chartAngle).first, 300);
    // A new size keeps them together.
    page.resize(1200, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.RedrawTimer().isActive(); }, 5000));
    QCoreApplication::processEvents();
    page.Redraw();
    EXPECT_EQ(edges(page.chartAngle), edges(page.chartForces));
}

TEST_F(MonitorPageTest, ExportButtonAsksForTheExport) {
    int asked = 0;
    QObject::connect(&page, &TMonitorPage::ExportClicked, [&] { ++asked; });
    page.btnMonitorExport->click();
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace dravo::test
