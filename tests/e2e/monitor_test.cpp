// The Monitor page in the main window: opened from the menu, fed by the wheel base's telemetry
// while it shows, and its CSV export through the file prompt.
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QAction>
#include <QLineSeries>
#include <cmath>

#include "app/app_menu.h"
#include "shifter/ui/shifter_page.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/debug_page.h"
#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"
#include "wheelbase/ui/monitor_page.h"

namespace dravo::test {
namespace {


class MonitorTest : public ConnectedWheelFixture {
protected:
    template <typename Record>
    void Send(const Record& r) {
        const auto bytes = r.encode();
        fake->respond(QLatin1String(kCmd), Record::kDataType, 255,
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
    }
    // The wheel at `pos` of 4000 counts per turn, and a calculated total force.
    void SendPosition(int pos) {
        TEncoderReport e;
        e.CurrentPos = pos;
        e.CPR = 4000;
        Send(e);
    }
    void SendTotalForce(float total) {
        TCalculatedData d;
        d.totalForce = total;
        Send(d);
    }
    TMonitorPage* Page() const { return form->MonitorPage(); }
};

TEST_F(MonitorTest, TheMenuShowsAndHidesThePageAndItTakesTheTelemetry) {
    QTabWidget* pages = form->PageControl();
    EXPECT_EQ(pages->indexOf(Page()), -1);
    form->Menu()->mMenuWindowMonitor->trigger();
    ASSERT_NE(pages->indexOf(Page()), -1);
    EXPECT_EQ(pages->currentWidget(), Page());
    EXPECT_EQ(form->ActivePageTag(), PageTag::Monitor);
    EXPECT_TRUE(form->Menu()->mMenuWindowMonitor->isChecked());

    SendPosition(2000);
    SendTotalForce(12.5f);
    TFFBReport f;
    f.totalForce = -3.25f;
    Send(f);
    ASSERT_EQ(Page()->Recorder().Buffer().Size(), 3u);
    const auto& b = Page()->Recorder().Buffer();
    EXPECT_EQ(b.Value(2, TelemetryRecorder::Angle), 180.0f);
    EXPECT_EQ(b.Value(2, TelemetryRecorder::TotalForce), 12.5f);
    EXPECT_EQ(b.Value(2, TelemetryRecorder::EffectsForce), -3.25f);
    ASSERT_TRUE(PumpUntil([this] { return !Page()->RedrawTimer().isActive() && Page()->RedrawCount() > 0; }));

    form->Menu()->mMenuWindowMonitor->trigger();
    EXPECT_EQ(pages->indexOf(Page()), -1);
    EXPECT_FALSE(Page()->isVisible());
    EXPECT_FALSE(form->Menu()->mMenuWindowMonitor->isChecked());
}

TEST_F(MonitorTest, ExportWritesWhatIsShownToTheChosenFile) {
    form->mMenuWindowMonitorClick();
    SendTotalForce(1.5f);
    SendTotalForce(2.5f);
    const QString path = dir.filePath(QStringLiteral("plots.csv"));
    prompts.files << path;
    Page()->btnMonitorExport->click();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 4);  // header, two rows, the empty piece after the last newline
    EXPECT_EQ(lines[0], QByteArray("Time (s),Wheel Angle (deg),Total Force,Stop Force,User Force,Effects Force"));
    EXPECT_TRUE(lines[1].endsWith(",,1.5,0,0,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(",,2.5,0,0,")) << lines[2].toStdString();
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Plots exported to")));

    // Cancelled: nothing written, nothing said. A folder that does not exist: the box says why.
    Page()->btnMonitorExport->click();
    prompts.files << dir.filePath(QStringLiteral("missing/plots.csv"));
    prompts.asked.clear();
    Page()->btnMonitorExport->click();
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_TRUE(prompts.asked[1].startsWith(QStringLiteral("Export CSV|The plots could not be written to")));
}

// An unplug keeps what was shown (it can still be exported); the wheel base coming back starts
// the plots again, so no line joins the rows before the unplug to those after it, and no value
// of before is carried into the new rows.
TEST_F(MonitorTest, TheWheelBaseComingBackStartsThePlotsAgain) {
    form->mMenuWindowMonitorClick();
    SendPosition(1000);
    SendTotalForce(7.0f);
    ASSERT_EQ(Page()->Recorder().Buffer().Size(), 2u);
    ASSERT_TRUE(PumpUntil([this] { return Page()->Line(TelemetryRecorder::Angle)->count() > 0; }));

    fake->unplug(QLatin1String(kCmd));
    Pump();
    ASSERT_FALSE(form->WheelBase().Connected());
    EXPECT_TRUE(Page()->lblStale->isVisibleTo(Page()));
    EXPECT_EQ(Page()->Recorder().Buffer().Size(), 2u);
    EXPECT_EQ(Page()->Csv().count('\n'), 3);

    fake->plug(FakeBackend::WheelCommand());
    Pump();
    ASSERT_TRUE(form->WheelBase().Connected());
    EXPECT_FALSE(Page()->lblStale->isVisibleTo(Page()));
    EXPECT_TRUE(Page()->Recorder().Buffer().Empty());
    EXPECT_EQ(Page()->Line(TelemetryRecorder::Angle)->count(), 0);
    SendTotalForce(3.0f);
    const auto& b = Page()->Recorder().Buffer();
    ASSERT_EQ(b.Size(), 1u);
    EXPECT_TRUE(std::isnan(b.Value(0, TelemetryRecorder::Angle)));
    EXPECT_EQ(b.Value(0, TelemetryRecorder::TotalForce), 3.0f);
}

// While the Shifter page shows, no wheel base report is taken: the time it showed is a gap,
// which the plots draw as two lines and the CSV as an empty row.
TEST_F(MonitorTest, TheTimeAnotherDevicesPageShowedIsAGap) {
    form->mMenuWindowMonitorClick();
    SendTotalForce(1.5f);
    SendTotalForce(2.5f);
    form->PageControl()->setCurrentWidget(form->ShifterPage());
    ASSERT_EQ(form->ActivePageTag(), PageTag::Shifter);
    SendTotalForce(99.0f);  // not taken
    form->PageControl()->setCurrentWidget(Page());
    SendTotalForce(3.5f);
    const QList<QByteArray> lines = Page()->Csv().split('\n');
    ASSERT_EQ(lines.size(), 6) << Page()->Csv().toStdString();
    EXPECT_TRUE(lines[2].endsWith(",,2.5,0,0,"));
    EXPECT_EQ(lines[3], QByteArray(",,,,,"));
    EXPECT_TRUE(lines[4].endsWith(",,3.5,0,0,"));
    Page()->Redraw();
    EXPECT_EQ(Page()->Segments(TelemetryRecorder::TotalForce).size(), 2);

    // The Base page takes the wheel base's reports too: no gap while it shows.
    form->PageControl()->setCurrentWidget(form->BasePage());
    SendTotalForce(4.5f);
    form->PageControl()->setCurrentWidget(Page());
    EXPECT_EQ(Page()->Csv().count(",,,,,\n"), 1);
}

// Ctrl+F12 opens the Debug page and shows it; again, it closes it.
TEST_F(MonitorTest, TheDebugMenuEntryShowsTheDebugPage) {
    QTabWidget* pages = form->PageControl();
    form->Menu()->mMenuWindowDebug->trigger();
    ASSERT_NE(pages->indexOf(form->DebugPage()), -1);
    EXPECT_EQ(pages->currentWidget(), form->DebugPage());
    EXPECT_EQ(form->ActivePageTag(), PageTag::Debug);
    EXPECT_TRUE(form->Menu()->mMenuWindowDebug->isChecked());
    form->Menu()->mMenuWindowDebug->trigger();
    EXPECT_EQ(pages->indexOf(form->DebugPage()), -1);
    EXPECT_FALSE(form->Menu()->mMenuWindowDebug->isChecked());
}

}  // namespace
}  // namespace dravo::test
