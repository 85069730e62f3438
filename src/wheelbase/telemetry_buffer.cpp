#include "wheelbase/telemetry_buffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dravo {

TelemetryBuffer::TelemetryBuffer(int series, double windowSeconds, size_t maxRows)
    : series_(std::max(1, series)), window_(windowSeconds), maxRows_(std::max<size_t>(1, maxRows)) {}

void TelemetryBuffer::SetWindow(double seconds) {
    window_ = seconds;
    DropOld();
}

void TelemetryBuffer::Clear() {
    if (count_ == 0) return;
    head_ = 0;
    count_ = 0;
    ++revision_;
    ++generation_;
}

void TelemetryBuffer::Grow() {
    const size_t capacity = std::min(maxRows_, std::max<size_t>(256, capacity_ * 2));
    std::vector<double> times(capacity);
    std::vector<float> values(capacity * static_cast<size_t>(series_));
    std::vector<uint8_t> gaps(capacity);
    for (size_t i = 0; i < count_; ++i) {
        const size_t from = Slot(i);
        times[i] = times_[from];
        gaps[i] = gaps_[from];
        std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(from * series_), series_,
                    values.begin() + static_cast<std::ptrdiff_t>(i * series_));
    }
    times_ = std::move(times);
    values_ = std::move(values);
    gaps_ = std::move(gaps);
    capacity_ = capacity;
    head_ = 0;
}

void TelemetryBuffer::Append(double time, std::span<const float> values, bool afterGap) {
    if (count_ == capacity_) {
        if (capacity_ < maxRows_) {
            Grow();
        } else {  // full: the oldest row makes room
            head_ = (head_ + 1) % capacity_;
            --count_;
        }
    }
    const size_t slot = (head_ + count_) % capacity_;
    times_[slot] = time;
    gaps_[slot] = afterGap ? 1 : 0;
    float* row = values_.data() + slot * static_cast<size_t>(series_);
    const size_t given = std::min(values.size(), static_cast<size_t>(series_));
    std::copy_n(values.begin(), given, row);
    std::fill(row + given, row + series_, std::numeric_limits<float>::quiet_NaN());
    ++count_;
    ++revision_;
    DropOld();
}

void TelemetryBuffer::DropOld() {
    if (count_ == 0) return;
    const double oldest = Time(count_ - 1) - window_;
    size_t drop = 0;
    while (drop < count_ && Time(drop) < oldest) ++drop;
    if (drop == 0) return;
    head_ = (head_ + drop) % capacity_;
    count_ -= drop;
    ++revision_;
}

size_t TelemetryBuffer::LowerBound(double time) const {
    size_t lo = 0, hi = count_;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (Time(mid) < time) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

size_t TelemetryBuffer::UpperBound(double time) const {
    size_t lo = 0, hi = count_;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (Time(mid) <= time) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

namespace {

// The lowest and the highest value of one column's rows, in the order they came.
class ColumnFold {
public:
    void Add(double time, float v) {
        if (!std::isfinite(v)) return;
        const PlotPoint p{time, static_cast<double>(v)};
        if (!any_) {
            lowest_ = highest_ = p;
            one_ = any_ = true;
        } else if (p.value < lowest_.value) {
            lowest_ = p;
            one_ = lowestFirst_ = false;
        } else if (p.value > highest_.value) {
            highest_ = p;
            one_ = false;
            lowestFirst_ = true;
        }
    }
    SeriesDecimator::Column Take(int64_t index) {
        SeriesDecimator::Column c;
        c.index = index;
        if (any_) {
            c.points[0] = one_ || lowestFirst_ ? lowest_ : highest_;
            c.count = 1;
            if (!one_) c.points[c.count++] = lowestFirst_ ? highest_ : lowest_;
        }
        c.breakBefore = breakBefore_;
        any_ = false;
        breakBefore_ = false;
        return c;
    }
    // The rows from here on follow a gap: they are folded apart from those before.
    void BreakBefore() { breakBefore_ = true; }

private:
    PlotPoint lowest_{}, highest_{};
    bool any_ = false, one_ = false, lowestFirst_ = true, breakBefore_ = false;
};

int64_t ColumnOf(double time, double width) { return static_cast<int64_t>(std::floor(time / width)); }

// Whether ColumnOf can number the columns of [from, to]: finite times, a width above zero, and
// column numbers far from the ends of int64_t.
bool Numberable(double from, double to, double width) {
    constexpr double kLimit = 4.0e18;
    return std::isfinite(from) && std::isfinite(to) && std::isfinite(width) && width > 0 &&
           std::abs(from / width) < kLimit && std::abs(to / width) < kLimit;
}

// Folds the rows [first, end) into columns `width` seconds wide and hands each column with
// rows to `done`, in order; a column with a gap is handed as one part per side.
template <typename Done>
void FoldColumns(const TelemetryBuffer& buffer, int series, size_t first, size_t end, double width, Done&& done) {
    ColumnFold fold;
    bool open = false;
    int64_t column = 0;
    size_t i = first;
    buffer.ForEachRow(first, end, [&](double time, const float* row) {
        const bool gap = buffer.AfterGap(i++);
        const int64_t c = ColumnOf(time, width);
        if (!open || c != column || gap) {
            if (open) done(fold.Take(column));
            if (gap) fold.BreakBefore();
            column = c;
            open = true;
        }
        fold.Add(time, row[series]);
    });
    if (open) done(fold.Take(column));
}

void Put(const SeriesDecimator::Column& c, double from, std::vector<PlotPoint>& out) {
    if (c.breakBefore) AddBreak(out);
    for (int i = 0; i < c.count; ++i)
        if (c.points[i].time >= from) out.push_back(c.points[i]);
}

bool FewRows(const TelemetryBuffer& buffer, int series, size_t first, size_t end, int columns,
             std::vector<PlotPoint>& out) {
    if (end - first > 2 * static_cast<size_t>(columns)) return false;
    size_t i = first;
    buffer.ForEachRow(first, end, [&](double time, const float* row) {
        if (buffer.AfterGap(i++)) AddBreak(out);
        if (std::isfinite(row[series])) out.push_back({time, static_cast<double>(row[series])});
    });
    return true;
}

}  // namespace

void DecimateSeries(const TelemetryBuffer& buffer, int series, double from, double to, int columns,
                    std::vector<PlotPoint>& out) {
    SeriesDecimator(series).Decimate(buffer, from, to, columns, out);  // nothing kept: every row is read
}

void SeriesDecimator::Decimate(const TelemetryBuffer& buffer, double from, double to, int columns,
                               std::vector<PlotPoint>& out) {
    Fill(buffer, from, to, columns, out);
    if (!out.empty() && out.back().IsBreak()) out.pop_back();  // a gap after the last point
}

void SeriesDecimator::Fill(const TelemetryBuffer& buffer, double from, double to, int columns,
                           std::vector<PlotPoint>& out) {
    out.clear();
    if (series_ < 0 || series_ >= buffer.Series() || !(to > from)) return;
    columns = std::max(1, columns);
    const size_t first = buffer.LowerBound(from);
    const size_t end = std::max(first, buffer.UpperBound(to));
    double width = (to - from) / columns;
    // end - window - end is not always the window to the last bit: a width that differs by
    // rounding alone is the same width, and the columns stay.
    if (std::abs(width - width_) <= width_ * 1e-9) width = width_;
    if (!Numberable(from, to, width)) {
        width_ = 0;  // nothing kept
        FewRows(buffer, series_, first, end, columns, out);
        return;
    }
    if (width != width_ || generation_ != buffer.Generation()) {
        done_.clear();
        width_ = width;
        generation_ = buffer.Generation();
        next_ = ColumnOf(from, width);
    }
    if (FewRows(buffer, series_, first, end, columns, out)) return;

    // A full ring drops its oldest rows before they are older than the window: what the kept
    // columns hold of those goes too.
    const double keepFrom = std::max(from, buffer.Time(0));
    const int64_t firstColumn = ColumnOf(keepFrom, width);
    const int64_t openColumn = ColumnOf(to, width);  // may get more rows
    while (!done_.empty() && done_.front().index < firstColumn) done_.pop_front();
    next_ = std::max(next_, firstColumn);

    // The first row of column next_ and the first of the open column: a row's column is what
    // ColumnOf says, so the binary search's answer is moved over rows on the edge.
    const auto firstRowOf = [&](int64_t column, size_t lowest) {
        size_t i = std::max(lowest, buffer.LowerBound(static_cast<double>(column) * width));
        while (i > lowest && ColumnOf(buffer.Time(i - 1), width) >= column) --i;
        while (i < end && ColumnOf(buffer.Time(i), width) < column) ++i;
        return i;
    };
    const size_t foldFrom = firstRowOf(next_, first);
    const size_t openFrom = std::max(foldFrom, firstRowOf(openColumn, first));
    FoldColumns(buffer, series_, foldFrom, openFrom, width, [&](const Column& c) { done_.push_back(c); });
    next_ = std::max(next_, openColumn);

    for (const Column& c : done_) Put(c, keepFrom, out);
    FoldColumns(buffer, series_, openFrom, end, width, [&](const Column& c) { Put(c, keepFrom, out); });
}

void SimplifyLine(std::vector<PlotPoint>& points, double from, double to, int columns, double low, double high,
                  int rows, double tolerance) {
    if (points.size() < 3 || !(to > from) || !(high > low) || columns < 1 || rows < 1) return;
    if (std::any_of(points.begin(), points.end(), [](const PlotPoint& p) { return p.IsBreak(); })) {
        // Each part between two breaks on its own.
        std::vector<PlotPoint> all;
        all.swap(points);
        std::vector<PlotPoint> part;
        for (size_t i = 0; i <= all.size(); ++i) {
            if (i < all.size() && !all[i].IsBreak()) {
                part.push_back(all[i]);
                continue;
            }
            SimplifyLine(part, from, to, columns, low, high, rows, tolerance);
            points.insert(points.end(), part.begin(), part.end());
            if (i < all.size()) points.push_back(all[i]);
            part.clear();
        }
        return;
    }
    const double xScale = columns / (to - from);
    const double yScale = rows / (high - low);
    constexpr double kOpen = std::numeric_limits<double>::infinity();
    // A segment runs from the anchor (the last point kept) to the latest point looked at. The
    // points it passes over narrow the slopes [lowest, highest] that a segment from the anchor
    // may have and still pass within the tolerance of each of them. A point whose slope from the
    // anchor lies outside them cannot end the segment: the point before it is kept instead and
    // becomes the next anchor. Points are moved down in place: `kept` never passes `i`.
    size_t kept = 1;
    double ax = (points[0].time - from) * xScale;
    double ay = (points[0].value - low) * yScale;
    double lowest = -kOpen, highest = kOpen;
    bool open = false;  // a point lies beyond the anchor, not kept yet
    PlotPoint last = points[0];
    double lx = ax, ly = ay;
    // Keeps `p` (at x, y): it becomes the anchor, and no slope is ruled out yet.
    const auto keep = [&](const PlotPoint& p, double x, double y) {
        points[kept++] = p;
        ax = x;
        ay = y;
        lowest = -kOpen;
        highest = kOpen;
        open = false;
    };
    for (size_t i = 1; i < points.size(); ++i) {
        const PlotPoint p = points[i];
        const double px = (p.time - from) * xScale;
        const double py = (p.value - low) * yScale;
        if (open) {
            const double dx = px - ax;
            const bool ends = dx > 0 && (py - ay) / dx >= lowest && (py - ay) / dx <= highest;
            if (!ends) keep(last, lx, ly);  // the last point ends the segment and anchors the next
        }
        const double dx = px - ax;
        if (dx > 0) {
            lowest = std::max(lowest, (py - tolerance - ay) / dx);
            highest = std::min(highest, (py + tolerance - ay) / dx);
            open = true;
        } else {
            keep(p, px, py);  // straight above or below the anchor (or before it)
        }
        last = p;
        lx = px;
        ly = py;
    }
    if (open) points[kept++] = last;
    points.resize(kept);
}

}  // namespace dravo
