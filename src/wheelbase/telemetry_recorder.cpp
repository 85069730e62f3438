/*
 * Holds the latest value of each series and, while not paused, appends them to the buffer as one
 * row each time any report arrives, stamped by the clock. A pause or MarkGap sets a flag that
 * marks the next row as following a gap, and the next row clears it. Clear empties the buffer and
 * the latest values together. Csv walks the buffer's rows oldest first: a header, one line per
 * row, and a line of empty cells wherever a row follows a gap.
 */
#include "wheelbase/telemetry_recorder.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace dravo {

const std::array<const char*, TelemetryRecorder::kSeriesCount> TelemetryRecorder::kSeriesNames = {
    "Wheel Angle (deg)", "Total Force", "Stop Force", "User Force", "Effects Force"};

TelemetryRecorder::TelemetryRecorder(Clock clock, double windowSeconds)
    : clock_(std::move(clock)), buffer_(kSeriesCount, windowSeconds) {
    // Every series stays NaN until its first report, so early rows leave it empty in the plots and
    // the CSV.
    latest_.fill(std::numeric_limits<float>::quiet_NaN());
    if (!clock_) {
        elapsed_.start();
        // The default clock reads elapsed_, a member of this object.
        clock_ = [this] { return static_cast<double>(elapsed_.nsecsElapsed()) / 1e9; };
    }
}

void TelemetryRecorder::Clear() {
    buffer_.Clear();
    latest_.fill(std::numeric_limits<float>::quiet_NaN());
    gap_ = false;  // nothing before the next row
}

void TelemetryRecorder::SetPaused(bool paused) {
    // Only the step into a pause sets the flag; resuming leaves it for the first row after.
    if (paused && !paused_) gap_ = true;  // nothing is recorded until Resume
    paused_ = paused;
}

void TelemetryRecorder::Add() {
    // A gap before the first row is dropped: nothing is there to join. Each row carries every
    // series' latest value, not only the reporting one.
    buffer_.Append(clock_(), latest_, gap_ && !buffer_.Empty());
    gap_ = false;
}

void TelemetryRecorder::AddEncoderReport(const TEncoderReport& report) {
    if (paused_) return;
    // For example, CurrentPos 1024 with CPR 4096 gives 90 degrees.
    latest_[Angle] = report.CPR > 0 ? static_cast<float>(static_cast<double>(report.CurrentPos) * 360.0 / report.CPR)
                                    : std::numeric_limits<float>::quiet_NaN();
    Add();
}

void TelemetryRecorder::AddCalculatedData(const TCalculatedData& data) {
    if (paused_) return;
    latest_[TotalForce] = data.totalForce;
    latest_[StopForce] = data.stopForce;
    latest_[UserForce] = data.userForce;
    Add();
}

void TelemetryRecorder::AddFFBReport(const TFFBReport& report) {
    if (paused_) return;
    latest_[EffectsForce] = report.totalForce;
    Add();
}

QByteArray TelemetryRecorder::Csv() const {
    QByteArray out = "Time (s)";
    for (const char* name : kSeriesNames) {
        out += ',';
        out += name;
    }
    out += '\n';
    char number[64];
    const auto write = [&](std::to_chars_result r) { out.append(number, r.ptr - number); };
    // Room for about 64 bytes per row, so the text is not copied over and over as it grows.
    out.reserve(out.size() + static_cast<qsizetype>(buffer_.Size()) * 64);
    for (size_t i = 0; i < buffer_.Size(); ++i) {
        // kSeriesCount commas give kSeriesCount + 1 empty cells: the time's and one per series.
        if (buffer_.AfterGap(i)) out.append(kSeriesCount, ',').append('\n');
        write(std::to_chars(number, number + sizeof number, buffer_.Time(i), std::chars_format::fixed, 3));
        for (int s = 0; s < kSeriesCount; ++s) {
            out += ',';
            const float v = buffer_.Value(i, s);
            // The shortest text that reads back as the same value; a value not known (or not
            // finite) is an empty cell.
            if (std::isfinite(v)) write(std::to_chars(number, number + sizeof number, v));
        }
        out += '\n';
    }
    return out;
}

}  // namespace dravo
