/*
 * Keeps a sliding window of readings as line segments for each quantity and derives the chart's
 * axis ranges from it. Each added reading extends or opens segments and then trims whatever has
 * become older than the span. Trimming stops at the first entry that is young enough, so times
 * must not run backwards.
 */
#include "diagnostics/core/reading_history.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

ReadingHistory::ReadingHistory(std::size_t quantities, double spanSeconds)
    : m_span(spanSeconds), m_segments(quantities), m_open(quantities, false) {}

void ReadingHistory::add(double time, const std::vector<HistorySample>& samples) {
    for (std::size_t q = 0; q < m_segments.size(); ++q) {
        // A short vector is accepted: a missing entry counts as no value and ends that quantity's
        // segment.
        const HistorySample sample = q < samples.size() ? samples[q] : HistorySample{};
        if (!sample.value) {
            m_open[q] = false;
            continue;
        }
        if (!m_open[q] || sample.startsSegment || m_breakPending) {
            m_segments[q].emplace_back();
        }
        m_segments[q].back().push_back({time, *sample.value});
        m_open[q] = true;
    }
    // Can be cleared even if a quantity had no value this time: its m_open is now false, so its
    // next value starts a segment anyway.
    m_breakPending = false;
    m_readingTimes.push_back(time);
    dropOlderThan(time - m_span);
}

void ReadingHistory::dropOlderThan(double time) {
    // The comparison is strict, so an entry exactly at the limit stays. With a span of 600 and a
    // reading at 700, entries before 100 go.
    while (!m_readingTimes.empty() && m_readingTimes.front() < time) {
        m_readingTimes.pop_front();
    }
    for (std::deque<HistorySegment>& segments : m_segments) {
        while (!segments.empty()) {
            HistorySegment& first = segments.front();
            while (!first.empty() && first.front().time < time) {
                first.pop_front();
            }
            if (!first.empty()) {
                break;
            }
            segments.pop_front();
        }
    }
}

std::size_t ReadingHistory::pointCount(std::size_t quantity) const {
    std::size_t count = 0;
    for (const HistorySegment& segment : m_segments[quantity]) {
        count += segment.size();
    }
    return count;
}

std::optional<AxisRange> ReadingHistory::timeRange() const {
    if (m_readingTimes.empty()) {
        return std::nullopt;
    }
    const double low = m_readingTimes.front();
    // Readings at 100 and 103 give an axis from 100 to 110.
    return AxisRange{low, std::max(m_readingTimes.back(), low + kMinimumTimeSpanSeconds)};
}

std::optional<AxisRange> ReadingHistory::valueRange(const std::vector<std::size_t>& quantities,
                                                    std::optional<double> extra) const {
    std::optional<double> low;
    std::optional<double> high;
    const auto take = [&](double value) {
        if (!std::isfinite(value)) {
            return;
        }
        low = low ? std::min(*low, value) : value;
        high = high ? std::max(*high, value) : value;
    };
    for (const std::size_t q : quantities) {
        for (const HistorySegment& segment : m_segments[q]) {
            for (const HistoryPoint& point : segment) {
                take(point.value);
            }
        }
    }
    if (extra) {
        take(*extra);
    }
    if (!low) {
        return std::nullopt;
    }
    // A flat line sits in the middle of the axis rather than on its edge.
    const double margin =
        *high > *low ? (*high - *low) * 0.05 : std::max(1.0, std::abs(*low) * 0.05);
    AxisRange range{*low - margin, *high + margin};
    if (*low >= 0 && range.low < 0) {
        range.low = 0;
    }
    return range;
}

} // namespace kestrova
