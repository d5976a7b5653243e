#pragma once

#include "diagnostics/core/reading_history.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrova {

// A bad count and its good count as the element reports them.
struct CounterPair {
    std::int32_t bad;
    std::int32_t good;
};

// The share of bad counts in percent among those counted since `previous`, or since the counters
// began when there is no previous reading or the counters went back (a reset, a restart of the
// element). 0 when nothing was counted.
struct IntervalRatio {
    double percent;
    bool countersWentBack;
};
IntervalRatio intervalErrorRatio(const std::optional<CounterPair>& previous,
                                 const CounterPair& current);

// The quantities of the statistics chart.
enum StatisticsQuantity : std::size_t {
    RxFrameErrorRatio,
    PtpErrorRatio,
    AudioFrameErrorRatio,
    StatsClockDifference,
    kStatisticsQuantities,
};

// One reply of the element as the chart takes it.
struct StatisticsReading {
    CounterPair rxFrames;
    std::optional<CounterPair> ptpSync; // SFN elements only
    CounterPair audioFrames;
    std::optional<std::int32_t> clockDifference; // SFN elements only, ns
};

// The statistics window's history: the error ratio of each interval between two readings, and
// the PTP clock difference. Counters that start again from zero start a new segment, so a reset
// never draws a line from the old counts to the new ones.
class StatisticsHistory {
public:
    explicit StatisticsHistory(double spanSeconds = ReadingHistory::kDefaultSpanSeconds);
    // The operator reset the element's counters.
    void countersReset();
    void add(double time, const StatisticsReading& reading);
    const ReadingHistory& history() const { return m_history; }

private:
    ReadingHistory m_history;
    // The last counts behind each ratio, by quantity.
    std::array<std::optional<CounterPair>, StatsClockDifference> m_previous;
};

} // namespace kestrova
