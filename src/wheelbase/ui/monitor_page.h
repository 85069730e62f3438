#pragma once
// The Monitor page: live plots of the wheel's angle and of the forces the device calculated
// over the last seconds, with Pause, a choice of window and "Export CSV...". Reports can come a
// thousand times a second: each one only adds a row to the recorder. The plots are drawn by a
// single-shot timer that a new row starts while the page is on the screen and not paused, so
// they are drawn at most about 30 times a second, and nothing ticks while no data comes or the
// page is hidden.
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <array>
#include <vector>

#include "wheelbase/records.h"
#include "wheelbase/telemetry_recorder.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QPushButton;
class QValueAxis;

namespace dravo {

class TMonitorPage : public QWidget {
    Q_OBJECT
public:
    // The shortest time between two drawings (about 30 a second).
    static constexpr int kRedrawMs = 33;
    // The window choices, in seconds, and the one chosen at first.
    static constexpr std::array<int, 4> kWindows{5, 10, 30, 60};
    static constexpr int kDefaultWindowIndex = 1;
    // The seconds between two labelled ticks of the time axis for a window: whole seconds, a
    // tick at 0 and one at the window's start, so that each label stands where its number is.
    static constexpr int TimeTickSeconds(int window) {
        return window <= 5 ? 1 : window <= 10 ? 2 : window <= 30 ? 5 : 10;
    }

    // No clock: the recorder's own (the time since the page was made).
    explicit TMonitorPage(QWidget* parent = nullptr, TelemetryRecorder::Clock clock = {});

    void ShowEncoderReport(const TEncoderReport& report);
    void ShowCalculatedData(const TCalculatedData& data);
    void ShowFFBReport(const TFFBReport& report);

    // Pause freezes what the plots show and what is exported; the button shows the state.
    void SetPaused(bool paused);
    bool Paused() const { return recorder_.Paused(); }
    // The window in seconds (one of kWindows).
    void SetWindowSeconds(int seconds);
    int WindowSeconds() const;
    // The dark (0) or the light (1) look; other values change nothing.
    void SetTheme(int active);
    // While the wheel base is not connected a line says that the plots are not live.
    void SetStale(bool stale);
    // Empties the plots (and what is exported); while paused, at Resume.
    void Clear();
    // The records stop coming for a while (another device's page shows): no line is drawn across
    // the time until the next one.
    void MarkGap() { recorder_.MarkGap(); }

    // What is shown, as CSV (see TelemetryRecorder::Csv).
    QByteArray Csv() const { return recorder_.Csv(); }
    const TelemetryRecorder& Recorder() const { return recorder_; }

    // Draws the plots from the recorder now. The time axis runs from -window to 0 seconds, 0 being
    // the newest sample.
    void Redraw();
    int RedrawCount() const { return redraws_; }
    const QTimer& RedrawTimer() const { return redrawTimer_; }
    // A series is drawn as one line per stretch of rows with no gap: Line is the first (the one
    // in the legend), Segments the points of each line that has any, in order.
    QLineSeries* Line(int series) const { return lines_[series].front(); }
    QList<QList<QPointF>> Segments(int series) const;
    QValueAxis* TimeAxis(int chart) const { return timeAxes_[chart]; }

    QLabel* lblStale = nullptr;
    QPushButton* btnMonitorPause = nullptr;
    QComboBox* comboMonitorWindow = nullptr;
    QPushButton* btnMonitorExport = nullptr;
    QChartView* chartAngle = nullptr;
    QChartView* chartForces = nullptr;

signals:
    void ExportClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The series each chart draws: first to last of TelemetryRecorder's.
    struct ChartSeries {
        int first, last;
    };
    static constexpr QMargins kChartMargins{4, 2, 4, 2};
    static constexpr std::array<ChartSeries, 2> kChartSeries{
        {{TelemetryRecorder::Angle, TelemetryRecorder::Angle},
         {TelemetryRecorder::TotalForce, TelemetryRecorder::EffectsForce}}};

    QChartView* MakeChart(const char* name, const QString& title, const QString& unit, int index);
    // Fits the value axis to [low, high] (empty when low > high), with nice numbers.
    static void FitValueAxis(QValueAxis* axis, double low, double high);
    // Gives both plots the same left and right edges, so that their time axes line up: each
    // chart is laid out with its own margins, then the one with the wider labels or legend sets
    // the edges for the other. Only when a value axis or a size changed since the last time.
    void AlignPlotAreas();
    void SetTimeRange(double window);
    // A new row came: the drawing is due within kRedrawMs when the plots can be seen.
    void Schedule();
    bool OnScreen() const;
    void ThinLines();  // after every theme change, which sets the theme's pens
    // The k-th line of a series, made when first needed, drawn like the first.
    QLineSeries* SegmentLine(int series, size_t k);

    TelemetryRecorder recorder_;
    QTimer redrawTimer_;
    uint64_t drawnRevision_ = 0;
    int redraws_ = 0;
    bool clearOnResume_ = false;
    std::array<std::vector<QLineSeries*>, TelemetryRecorder::kSeriesCount> lines_{};
    std::array<int, TelemetryRecorder::kSeriesCount> chartOf_{};
    std::array<QChart*, 2> charts_{};
    std::array<QValueAxis*, 2> timeAxes_{};
    std::array<QValueAxis*, 2> valueAxes_{};
    std::array<std::vector<PlotPoint>, TelemetryRecorder::kSeriesCount> points_;  // reused at every drawing
    // The complete columns of each series, kept from drawing to drawing.
    std::array<SeriesDecimator, TelemetryRecorder::kSeriesCount> decimators_{
        SeriesDecimator(0), SeriesDecimator(1), SeriesDecimator(2), SeriesDecimator(3), SeriesDecimator(4)};
    QList<QPointF> qpoints_;
    QList<double> alignedFor_;  // the value axes' ranges and the charts' sizes last aligned
};

}  // namespace dravo
