#pragma once
// The samples behind the live plots: a ring of rows (a time in seconds and one value per
// series) that keeps only the last `window` seconds, counted back from the newest row. Plain
// data, no Qt: the Monitor page draws from it and exports it, tests drive it directly.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dravo {

class TelemetryBuffer {
public:
    // At most this many rows are kept whatever the window (60 s of an 8 kHz stream); past it
    // the oldest row makes room.
    static constexpr size_t kDefaultMaxRows = 480000;

    TelemetryBuffer(int series, double windowSeconds, size_t maxRows = kDefaultMaxRows);

    int Series() const { return series_; }
    double Window() const { return window_; }
    // A shorter window drops the rows now older than it at once.
    void SetWindow(double seconds);

    // One row; values past Series() are ignored, missing ones are NaN (not known).
    void Append(double time, std::span<const float> values);
    void Clear();

    size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // Row i, 0 being the oldest.
    double Time(size_t i) const { return times_[Slot(i)]; }
    float Value(size_t i, int series) const { return values_[Slot(i) * static_cast<size_t>(series_) + series]; }
    // The first row at or after `time` (Size() when none).
    size_t LowerBound(double time) const;
    // The first row after `time` (Size() when none).
    size_t UpperBound(double time) const;
    // Changes with every row added or dropped.
    uint64_t Revision() const { return revision_; }

private:
    size_t Slot(size_t i) const {
        const size_t at = head_ + i;  // head_ and i are below capacity_: no division needed
        return at < capacity_ ? at : at - capacity_;
    }
    void Grow();
    void DropOld();

    int series_;
    double window_;
    size_t maxRows_;
    size_t capacity_ = 0;
    size_t head_ = 0;
    size_t count_ = 0;
    uint64_t revision_ = 0;
    std::vector<double> times_;
    std::vector<float> values_;
};

// One point of a plotted line.
struct PlotPoint {
    double time;
    double value;
};

// The points to draw of one series over [from, to] on a plot `columns` wide: every row when
// they are few, else the lowest and the highest value of each column in the order they came,
// so that peaks survive. Rows whose value is not known (NaN) are left out. `out` is reused.
void DecimateSeries(const TelemetryBuffer& buffer, int series, double from, double to, int columns,
                    std::vector<PlotPoint>& out);

}  // namespace dravo
