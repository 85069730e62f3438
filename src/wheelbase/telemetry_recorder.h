#pragma once
// What the live plots show: the wheel's angle and the forces the device calculated, one row
// per telemetry record that carries one of them, each row holding the latest value of every
// series (a series not heard from yet is not known). While paused nothing is added, so what is
// shown and exported stays as it was. The first row after a pause, or after the records stopped
// coming (MarkGap), follows a gap: the plots draw no line across it and the CSV has an empty row
// there. QtCore only.
#include <QByteArray>
#include <QElapsedTimer>
#include <array>
#include <functional>

#include "wheelbase/records.h"
#include "wheelbase/telemetry_buffer.h"

namespace dravo {

class TelemetryRecorder {
public:
    enum Series : int { Angle, TotalForce, StopForce, UserForce, EffectsForce, kSeriesCount };
    // The series' names, as the plots' legends and the CSV header have them.
    static const std::array<const char*, kSeriesCount> kSeriesNames;
    // Seconds on a clock that never goes back.
    using Clock = std::function<double()>;

    static constexpr double kDefaultWindow = 10.0;

    // No clock: the time since the recorder was made.
    explicit TelemetryRecorder(Clock clock = {}, double windowSeconds = kDefaultWindow);
    TelemetryRecorder(const TelemetryRecorder&) = delete;  // its own clock refers to it
    TelemetryRecorder& operator=(const TelemetryRecorder&) = delete;

    // The encoder's position as an angle in degrees (position / CPR * 360; not known while the
    // CPR is not positive).
    void AddEncoderReport(const TEncoderReport& report);
    void AddCalculatedData(const TCalculatedData& data);
    // The effects' total force.
    void AddFFBReport(const TFFBReport& report);

    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    void SetWindow(double seconds) { buffer_.SetWindow(seconds); }
    double Window() const { return buffer_.Window(); }
    // Drops every row and forgets the last values: the next row knows only what its report says.
    void Clear();
    // The records stop coming for a while: the next row follows a gap.
    void MarkGap() { gap_ = true; }

    const TelemetryBuffer& Buffer() const { return buffer_; }

    // The rows as CSV: a header row with the column names, then one line per row: the time in
    // seconds with three decimals, then each series (empty when not known), '.' as the decimal
    // separator whatever the locale, lines ending in "\n". A gap is a row of empty cells (the
    // time's too) between the rows on either side: a spreadsheet's chart breaks its line at an
    // empty row, and a data frame reads it as a row of missing values (a blank line would be
    // skipped by many readers, joining the two sides again).
    QByteArray Csv() const;

private:
    void Add();

    Clock clock_;
    QElapsedTimer elapsed_;
    TelemetryBuffer buffer_;
    std::array<float, kSeriesCount> latest_;
    bool paused_ = false;
    bool gap_ = false;
};

}  // namespace dravo
