#pragma once

#include "protocol/core/reading_numbers.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

namespace kestrova {

// One value of a quantity at a time in seconds (any monotonic clock).
struct HistoryPoint {
    double time;
    double value;
};

// The points of one quantity that a line joins; a chart never draws a line from one segment to
// the next.
using HistorySegment = std::deque<HistoryPoint>;

// What one reading gives a quantity: a value, or none (the element does not report it). A
// reading without a value ends the quantity's segment, so no line crosses the gap.
struct HistorySample {
    std::optional<double> value;
    bool startsSegment = false; // the value is not comparable with the one before it
};

// The readings of a diagnostics window over the last `span` seconds, kept per quantity in
// segments. Older points are dropped as new readings come.
class ReadingHistory {
public:
    static constexpr double kDefaultSpanSeconds = 600;
    // Shortest time axis, so that the first readings do not fill the whole width.
    static constexpr double kMinimumTimeSpanSeconds = 10;

    explicit ReadingHistory(std::size_t quantities, double spanSeconds = kDefaultSpanSeconds);

    // The next reading starts a new segment for every quantity.
    void breakSegments() { m_breakPending = true; }
    // One reading at `time` (not earlier than the last one), one sample per quantity.
    void add(double time, const std::vector<HistorySample>& samples);

    std::size_t quantities() const { return m_segments.size(); }
    const std::deque<HistorySegment>& segments(std::size_t quantity) const {
        return m_segments[quantity];
    }
    // Points of a quantity over all its segments.
    std::size_t pointCount(std::size_t quantity) const;

    // From the oldest kept reading to the newest, at least kMinimumTimeSpanSeconds wide; nullopt
    // before the first reading.
    std::optional<AxisRange> timeRange() const;
    // An axis for the kept values of `quantities` and the `extra` value (a level line), with a
    // margin of 5 % of the span; never below 0 when no value is; nullopt when there is no value
    // at all.
    std::optional<AxisRange> valueRange(const std::vector<std::size_t>& quantities,
                                        std::optional<double> extra = std::nullopt) const;

private:
    void dropOlderThan(double time);

    double m_span;
    std::vector<std::deque<HistorySegment>> m_segments;
    std::vector<bool> m_open; // whether the next value continues the last segment
    bool m_breakPending = false;
    std::deque<double> m_readingTimes; // of the kept readings, oldest first
};

} // namespace kestrova
