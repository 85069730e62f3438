#pragma once
// The samples behind the live plots: a ring of rows (a time in seconds and one value per
// series) that keeps only the last `window` seconds, counted back from the newest row. A row may
// follow a gap (a time in which nothing was recorded): nothing joins it to the row before. Plain
// data, no Qt: the Monitor page draws from it and exports it, tests drive it directly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <deque>
#include <limits>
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

    // One row; values past Series() are ignored, missing ones are NaN (not known). `afterGap`:
    // nothing was recorded between the row before and this one.
    void Append(double time, std::span<const float> values, bool afterGap = false);
    void Clear();

    size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // Row i, 0 being the oldest.
    double Time(size_t i) const { return times_[Slot(i)]; }
    float Value(size_t i, int series) const { return values_[Slot(i) * static_cast<size_t>(series_) + series]; }
    // Whether row i follows a gap (never the oldest row: nothing is kept before it).
    bool AfterGap(size_t i) const { return i > 0 && gaps_[Slot(i)] != 0; }
    // The first row at or after `time` (Size() when none).
    size_t LowerBound(double time) const;
    // The first row after `time` (Size() when none).
    size_t UpperBound(double time) const;
    // Changes with every row added or dropped.
    uint64_t Revision() const { return revision_; }
    // Changes when every row is dropped at once (Clear).
    uint64_t Generation() const { return generation_; }
    // Calls f(time, values) for the rows [first, end) in order, values pointing at the row's
    // Series() values: the fast way through many rows.
    template <typename F>
    void ForEachRow(size_t first, size_t end, F&& f) const {
        end = std::min(end, count_);
        for (size_t i = first; i < end;) {
            const size_t slot = Slot(i);
            const size_t run = std::min(end - i, capacity_ - slot);  // rows before the ring wraps
            const double* t = times_.data() + slot;
            const float* v = values_.data() + slot * static_cast<size_t>(series_);
            for (size_t k = 0; k < run; ++k, v += series_) f(t[k], v);
            i += run;
        }
    }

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
    uint64_t generation_ = 0;
    std::vector<double> times_;
    std::vector<float> values_;
    std::vector<uint8_t> gaps_;
};

// One point of a plotted line, or a break in it: the points before and after a break are not
// joined.
struct PlotPoint {
    double time;
    double value;
    static PlotPoint Break() { return {std::numeric_limits<double>::quiet_NaN(), 0}; }
    bool IsBreak() const { return std::isnan(time); }
};

// Adds a break to `out` unless it is empty or ends in one: nothing is before the first point.
inline void AddBreak(std::vector<PlotPoint>& out) {
    if (!out.empty() && !out.back().IsBreak()) out.push_back(PlotPoint::Break());
}

// The points to draw of one series over [from, to] on a plot `columns` wide: every row when
// they are few, else the lowest and the highest value of each column in the order they came,
// so that peaks survive. Columns are (to - from) / columns seconds wide and lie on whole
// multiples of that width, so that a column keeps its rows while the plot scrolls. Rows whose
// value is not known (NaN) or not finite are left out. A row after a gap puts a break before its
// points (a column holding a gap gives the points of each side, the break between them); `out`
// never begins or ends with a break. `out` is reused.
void DecimateSeries(const TelemetryBuffer& buffer, int series, double from, double to, int columns,
                    std::vector<PlotPoint>& out);

// DecimateSeries for a plot drawn again and again as rows come. A column once complete never
// changes, so it is kept: a drawing reads only the rows that came since the drawing before and
// those of the last, open column, however long the window. The points are DecimateSeries'
// except in the first column, which may have lost rows older than `from` since it was folded
// (its points before `from` are left out).
class SeriesDecimator {
public:
    explicit SeriesDecimator(int series) : series_(series) {}
    void Decimate(const TelemetryBuffer& buffer, double from, double to, int columns, std::vector<PlotPoint>& out);
    // The complete columns kept from the drawings before.
    size_t KeptColumns() const { return done_.size(); }

    // The points of one column's rows, or of its rows after a gap (breakBefore): a column with
    // a gap is kept as one Column per side, in order.
    struct Column {
        int64_t index = 0;
        PlotPoint points[2]{};
        uint8_t count = 0;
        bool breakBefore = false;
    };

private:
    void Fill(const TelemetryBuffer& buffer, double from, double to, int columns, std::vector<PlotPoint>& out);

    int series_;
    double width_ = 0;  // of the kept columns; 0: none kept
    uint64_t generation_ = 0;
    int64_t next_ = 0;  // the first column not yet folded into done_ (every kept one is before it)
    std::deque<Column> done_;
};

// Drops the points of a line that a plot `columns` by `rows` pixels, time [from, to] and value
// [low, high], would draw no differently without them: the line through the points kept passes
// within `tolerance` pixels (up or down) of every point dropped. The first and the last point
// are kept, and so is every turn, peak and step larger than the tolerance. One pass, in the
// order of the points (times must not go back). Nothing is dropped when a range is empty. A
// break is kept and parts the line: the points on each side of it are simplified apart.
void SimplifyLine(std::vector<PlotPoint>& points, double from, double to, int columns, double low, double high,
                  int rows, double tolerance = 0.25);

}  // namespace dravo
