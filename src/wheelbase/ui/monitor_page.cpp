/*
 * Records the wheel base's telemetry and plots it as two charts, the wheel angle and the forces,
 * over a chosen time window ending at the newest sample. Each incoming report goes to the recorder
 * and asks for a drawing through a single-shot timer, so a burst of reports gives one redraw;
 * nothing is scheduled while paused, hidden or minimized, and showing the page catches up by
 * comparing the buffer's revision with the one last drawn. Redraw decimates each series to the
 * plot's pixel width, fits the value axes, splits each series at its breaks into separate line
 * series and then lines up the two plot areas horizontally.
 */
#include "wheelbase/ui/monitor_page.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QGraphicsLayout>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/ui/controls.h"

namespace dravo {

TMonitorPage::TMonitorPage(QWidget* parent, TelemetryRecorder::Clock clock)
    : QWidget(parent), recorder_(std::move(clock), kWindows[kDefaultWindowIndex]) {
    setObjectName(QStringLiteral("TabMonitor"));
    auto* layout = new QVBoxLayout(this);

    const QString staleText = QStringLiteral("Wheel base not connected: the plots are not live.");
    lblStale = ui::MakeValueLabel(this, "lblMonitorStale", staleText, staleText);
    lblStale->setVisible(false);
    layout->addWidget(lblStale);

    auto* controls = new QHBoxLayout;
    btnMonitorPause = ui::MakeButton(this, "btnMonitorPause", QStringLiteral("Pause"));
    btnMonitorPause->setCheckable(true);
    controls->addWidget(btnMonitorPause);
    QStringList windows;
    for (int s : kWindows) windows << QStringLiteral("%1 s").arg(s);
    comboMonitorWindow = ui::MakeCombo(this, "comboMonitorWindow", QStringLiteral("Window"), windows);
    comboMonitorWindow->setCurrentIndex(kDefaultWindowIndex);
    controls->addWidget(ui::MakeBuddyLabel(this, QStringLiteral("Window"), comboMonitorWindow));
    controls->addWidget(comboMonitorWindow);
    controls->addStretch();
    btnMonitorExport = ui::MakeButton(this, "btnMonitorExport", QStringLiteral("Export CSV..."));
    controls->addWidget(btnMonitorExport);
    layout->addLayout(controls);

    chartAngle = MakeChart("chartMonitorAngle", QStringLiteral("Wheel angle"), QStringLiteral("deg"), 0);
    chartForces = MakeChart("chartMonitorForces", QStringLiteral("Forces"), QString(), 1);
    // The angle chart holds the wheel angle alone, so its legend is hidden; the forces chart keeps
    // one.
    charts_[0]->legend()->hide();
    layout->addWidget(chartAngle, 2);
    layout->addWidget(chartForces, 3);

    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(kRedrawMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &TMonitorPage::Redraw);
    connect(btnMonitorPause, &QPushButton::toggled, this, &TMonitorPage::SetPaused);
    connect(comboMonitorWindow, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(kWindows.size())) SetWindowSeconds(kWindows[index]);
    });
    connect(btnMonitorExport, &QPushButton::clicked, this, &TMonitorPage::ExportClicked);
    ThinLines();
    // Redraw counts itself in redraws_; the reset below keeps this first, empty drawing out of the
    // count.
    Redraw();  // the empty plots with their axes
    redraws_ = 0;
}

QChartView* TMonitorPage::MakeChart(const char* name, const QString& title, const QString& unit, int index) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(kChartMargins);
    chart->legend()->setAlignment(Qt::AlignRight);
    auto* time = new QValueAxis(chart);
    // Seconds before the newest sample: the axis stands still while the lines scroll, so its
    // labels are laid out once per window choice, not at every drawing.
    time->setTitleText(QStringLiteral("seconds before the newest sample"));
    time->setLabelFormat(QStringLiteral("%.0f"));
    time->setTickType(QValueAxis::TicksDynamic);
    time->setTickAnchor(0);
    auto* value = new QValueAxis(chart);
    if (!unit.isEmpty()) value->setTitleText(unit);
    value->setLabelFormat(QStringLiteral("%.5g"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(value, Qt::AlignLeft);
    for (int s = kChartSeries[index].first; s <= kChartSeries[index].last; ++s) {
        auto* line = new QLineSeries(chart);
        line->setName(QLatin1String(TelemetryRecorder::kSeriesNames[s]));
        chart->addSeries(line);
        line->attachAxis(time);
        line->attachAxis(value);
        // This first line of a series is the one SegmentLine copies its name and pen from, so
        // every entry of lines_ holds at least one line.
        lines_[s].push_back(line);
        chartOf_[s] = index;
    }
    timeAxes_[index] = time;
    // SetTimeRange walks every time axis and skips the null ones, so after the first chart only
    // its axis is set, and the second call sets both.
    SetTimeRange(recorder_.Window());
    auto* view = new QChartView(chart, this);
    view->setObjectName(QLatin1String(name));
    view->setAccessibleName(title + QStringLiteral(" plot"));
    view->setRenderHint(QPainter::Antialiasing, false);
    view->setMinimumHeight(120);
    charts_[index] = chart;
    valueAxes_[index] = value;
    return view;
}

bool TMonitorPage::OnScreen() const { return isVisible() && !window()->isMinimized(); }

void TMonitorPage::Schedule() {
    if (recorder_.Paused() || redrawTimer_.isActive() || !OnScreen()) return;
    redrawTimer_.start();
}

void TMonitorPage::ShowEncoderReport(const TEncoderReport& report) {
    recorder_.AddEncoderReport(report);
    Schedule();
}

void TMonitorPage::ShowCalculatedData(const TCalculatedData& data) {
    recorder_.AddCalculatedData(data);
    Schedule();
}

void TMonitorPage::ShowFFBReport(const TFFBReport& report) {
    recorder_.AddFFBReport(report);
    Schedule();
}

void TMonitorPage::SetPaused(bool paused) {
    // Setting the button emits toggled, which calls this method again with the same value; that
    // inner call does the work and this outer one then stops at the check below.
    if (btnMonitorPause->isChecked() != paused) btnMonitorPause->setChecked(paused);  // comes back here
    if (recorder_.Paused() == paused) return;
    // A Clear asked for during the pause is done only now, on resume, before any new row reaches
    // the recorder.
    const bool clear = !paused && clearOnResume_;
    if (clear) {  // before any new row comes
        clearOnResume_ = false;
        recorder_.Clear();
    }
    recorder_.SetPaused(paused);
    btnMonitorPause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    btnMonitorPause->setAccessibleName(btnMonitorPause->text());
    if (paused) redrawTimer_.stop();
    // Without a clear the plots stay as they were until the next report schedules a drawing.
    if (clear && OnScreen()) Redraw();
}

void TMonitorPage::SetWindowSeconds(int seconds) {
    const auto it = std::find(kWindows.begin(), kWindows.end(), seconds);
    // Only the values of kWindows are taken; any other is ignored.
    if (it == kWindows.end()) return;
    const int index = static_cast<int>(it - kWindows.begin());
    if (comboMonitorWindow->currentIndex() != index) comboMonitorWindow->setCurrentIndex(index);  // comes back here
    if (recorder_.Window() == seconds) return;
    recorder_.SetWindow(seconds);
    if (OnScreen()) Redraw();  // the user's choice shows at once, paused or not
}

int TMonitorPage::WindowSeconds() const { return static_cast<int>(recorder_.Window()); }

void TMonitorPage::SetTheme(int active) {
    // 0 picks the dark theme and 1 the light one; any other value is ignored.
    if (active != 0 && active != 1) return;
    for (QChart* chart : charts_) chart->setTheme(active == 0 ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    // Setting a theme gives the series its pens again, so the one-pixel width is set once more.
    ThinLines();
    alignedFor_.clear();  // the theme's fonts may differ: the next drawing aligns again
}

void TMonitorPage::ThinLines() {
    // One-pixel lines: a theme's wider pens are stroked point by point, many times slower.
    for (const std::vector<QLineSeries*>& lines : lines_) {
        // The front line's pen carries the theme's colour for the series; every segment line gets
        // it.
        QPen pen = lines.front()->pen();
        pen.setWidth(0);  // cosmetic: one pixel whatever the scale
        for (QLineSeries* line : lines) line->setPen(pen);  // a series' lines in one colour
    }
}

QLineSeries* TMonitorPage::SegmentLine(int series, size_t k) {
    std::vector<QLineSeries*>& lines = lines_[series];
    while (lines.size() <= k) {
        QChart* chart = charts_[chartOf_[series]];
        auto* line = new QLineSeries(chart);
        line->setName(lines.front()->name());
        chart->addSeries(line);
        line->attachAxis(timeAxes_[chartOf_[series]]);
        line->attachAxis(valueAxes_[chartOf_[series]]);
        line->setPen(lines.front()->pen());
        // The extra segment lines share the series' name, so their legend entries are hidden and
        // the legend shows one entry per series.
        for (QLegendMarker* marker : chart->legend()->markers(line)) marker->setVisible(false);
        lines.push_back(line);
    }
    return lines[k];
}

QList<QList<QPointF>> TMonitorPage::Segments(int series) const {
    QList<QList<QPointF>> out;
    for (QLineSeries* line : lines_[series])
        if (line->count() > 0) out.append(line->points());
    return out;
}

void TMonitorPage::SetStale(bool stale) { lblStale->setVisible(stale); }

void TMonitorPage::Clear() {
    if (recorder_.Paused()) {
        clearOnResume_ = true;  // what the pause froze stays until Resume
        return;
    }
    recorder_.Clear();
    if (OnScreen()) Redraw();
}

void TMonitorPage::Redraw() {
    redrawTimer_.stop();
    const TelemetryBuffer& buffer = recorder_.Buffer();
    // showEvent compares the buffer's revision with this one to tell whether rows came in while
    // nothing was drawn.
    drawnRevision_ = buffer.Revision();
    ++redraws_;
    const double window = recorder_.Window();
    // The newest sample's time is the right edge at 0 on the time axis; with an empty buffer the
    // window ends at 0.
    const double end = buffer.Empty() ? 0.0 : buffer.Time(buffer.Size() - 1);
    const double from = end - window;
    for (int c = 0; c < 2; ++c) {
        const ChartSeries series = kChartSeries[c];
        // Two points at most for each pixel column of the plot.
        const QRectF area = charts_[c]->plotArea();
        // At least 50 columns, so that a plot not laid out yet (width 0) still gets points.
        const int columns = std::max(50, static_cast<int>(area.width()));
        double low = std::numeric_limits<double>::infinity();
        // With no points low stays above high, and FitValueAxis then shows -1 to 1.
        double high = -low;
        for (int s = series.first; s <= series.last; ++s) {
            decimators_[s].Decimate(buffer, from, end, columns, points_[s]);
            for (const PlotPoint& p : points_[s]) {
                low = std::min(low, p.value);
                high = std::max(high, p.value);
            }
        }
        // The tick layout is redone only when the window has changed since the axis was last set.
        if (timeAxes_[c]->min() != -window) SetTimeRange(window);
        FitValueAxis(valueAxes_[c], low, high);
        const int rows = std::max(50, static_cast<int>(area.height()));
        for (int s = series.first; s <= series.last; ++s) {
            // The chart's time grows with its points: those the line would be drawn no
            // differently without are left out.
            SimplifyLine(points_[s], from, end, columns, valueAxes_[c]->min(), valueAxes_[c]->max(), rows);
            // One line per stretch between breaks; the lines left over are emptied.
            size_t k = 0;
            qpoints_.clear();
            // The loop runs one step past the last point so that the last stretch is flushed too;
            // for example A, B, break, C gives the lines [A, B] and [C], and every line of the
            // series from the third on is emptied.
            for (size_t i = 0; i <= points_[s].size(); ++i) {
                if (i < points_[s].size() && !points_[s][i].IsBreak()) {
                    qpoints_.append(QPointF(points_[s][i].time - end, points_[s][i].value));
                    continue;
                }
                // Two breaks in a row, or a break first, give no empty line.
                if (qpoints_.isEmpty()) continue;
                SegmentLine(s, k++)->replace(qpoints_);
                qpoints_.clear();
            }
            for (; k < lines_[s].size(); ++k)
                if (lines_[s][k]->count() > 0) lines_[s][k]->clear();
        }
    }
    AlignPlotAreas();
}

void TMonitorPage::SetTimeRange(double window) {
    for (QValueAxis* axis : timeAxes_) {
        if (!axis) continue;
        axis->setTickInterval(TimeTickSeconds(static_cast<int>(window)));
        axis->setRange(-window, 0);
    }
}

void TMonitorPage::AlignPlotAreas() {
    QList<double> key;
    for (int c = 0; c < 2; ++c)
        key << valueAxes_[c]->min() << valueAxes_[c]->max() << charts_[c]->size().width()
            << charts_[c]->size().height();
    // The plot areas move only when a value range or a chart's size changes (a range changes the
    // width of the value labels), so an unchanged key skips the layout work.
    if (key == alignedFor_) return;
    alignedFor_ = key;
    const std::array<QChartView*, 2> views{chartAngle, chartForces};
    std::array<QRectF, 2> natural;
    double left = -std::numeric_limits<double>::infinity();
    double right = std::numeric_limits<double>::infinity();
    for (int c = 0; c < 2; ++c) {
        charts_[c]->setMargins(kChartMargins);
        // The margins go back to the default and the layout is activated at once, so that plotArea
        // gives each chart's own width before the two are matched.
        if (QGraphicsLayout* layout = charts_[c]->layout()) layout->activate();
        // In the page's coordinates: the views may stand apart.
        natural[c] = charts_[c]->plotArea().translated(views[c]->pos());
        left = std::max(left, natural[c].left());
        right = std::min(right, natural[c].right());
    }
    // Each chart is then given extra side margin up to the narrower common span: if the natural
    // left edges are at 40 and 55, the first chart's left margin grows by 15.
    if (!(left < right)) return;  // too narrow to draw: each keeps its own
    for (int c = 0; c < 2; ++c) {
        const QMargins m = kChartMargins + QMargins(static_cast<int>(std::lround(left - natural[c].left())), 0,
                                                    static_cast<int>(std::lround(natural[c].right() - right)), 0);
        if (m == kChartMargins) continue;
        charts_[c]->setMargins(m);
        if (QGraphicsLayout* layout = charts_[c]->layout()) layout->activate();
    }
}

void TMonitorPage::FitValueAxis(QValueAxis* axis, double low, double high) {
    if (low > high) {  // nothing to draw
        low = -1;
        high = 1;
    } else if (low == high) {
        low -= 1;
        high += 1;
    }
    // The axis keeps its range while the lines fit in it and fill more than a quarter of it, so
    // that its labels do not move at every drawing.
    const bool fits = axis->min() <= low && high <= axis->max();
    // Example: with the axis at -10 to 10 (span 20) and lines from 0 to 4, 4 × 4 = 16 is below 20,
    // so the range becomes -0.2 to 4.2 before nice numbers; lines from 0 to 6 (24) keep it.
    if (fits && (high - low) * 4 >= axis->max() - axis->min()) return;
    const double pad = (high - low) * 0.05;
    axis->setRange(low - pad, high + pad);
    axis->applyNiceNumbers();
}

void TMonitorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While the page was hidden Schedule drew nothing, so rows that came in meanwhile are drawn
    // now.
    if (recorder_.Buffer().Revision() != drawnRevision_) Redraw();
}

void TMonitorPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The points were chosen for the plots' size: a new size draws them again, paused or not.
    if (OnScreen() && !redrawTimer_.isActive()) redrawTimer_.start();
}

void TMonitorPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A pending drawing is dropped; showEvent draws again if rows came in meanwhile.
    redrawTimer_.stop();
}

}  // namespace dravo
