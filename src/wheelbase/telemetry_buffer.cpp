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
}

void TelemetryBuffer::Grow() {
    const size_t capacity = std::min(maxRows_, std::max<size_t>(256, capacity_ * 2));
    std::vector<double> times(capacity);
    std::vector<float> values(capacity * static_cast<size_t>(series_));
    for (size_t i = 0; i < count_; ++i) {
        const size_t from = Slot(i);
        times[i] = times_[from];
        std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(from * series_), series_,
                    values.begin() + static_cast<std::ptrdiff_t>(i * series_));
    }
    times_ = std::move(times);
    values_ = std::move(values);
    capacity_ = capacity;
    head_ = 0;
}

void TelemetryBuffer::Append(double time, std::span<const float> values) {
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

void DecimateSeries(const TelemetryBuffer& buffer, int series, double from, double to, int columns,
                    std::vector<PlotPoint>& out) {
    out.clear();
    if (series < 0 || series >= buffer.Series() || !(to > from)) return;
    const size_t first = buffer.LowerBound(from);
    const size_t end = std::max(first, buffer.UpperBound(to));
    const auto put = [&](size_t i) {
        const float v = buffer.Value(i, series);
        if (!std::isnan(v)) out.push_back({buffer.Time(i), static_cast<double>(v)});
    };
    columns = std::max(1, columns);
    if (end - first <= 2 * static_cast<size_t>(columns)) {
        for (size_t i = first; i < end; ++i) put(i);
        return;
    }
    const double width = (to - from) / columns;
    int column = -1;
    size_t lowest = 0, highest = 0;
    bool any = false;
    const auto flush = [&] {
        if (!any) return;
        if (lowest == highest) {
            put(lowest);
        } else {
            put(std::min(lowest, highest));
            put(std::max(lowest, highest));
        }
        any = false;
    };
    for (size_t i = first; i < end; ++i) {
        const int c = std::min(columns - 1, static_cast<int>((buffer.Time(i) - from) / width));
        if (c != column) {
            flush();
            column = c;
        }
        const float v = buffer.Value(i, series);
        if (std::isnan(v)) continue;
        if (!any) {
            lowest = highest = i;
            any = true;
        } else if (v < buffer.Value(lowest, series)) {
            lowest = i;
        } else if (v > buffer.Value(highest, series)) {
            highest = i;
        }
    }
    flush();
}

}  // namespace dravo
