/*
 * Turns running counters into an error percentage for each interval and stores it, with the clock
 * difference, in a ReadingHistory. The counts of the last reading are kept between calls as the
 * base for the next.
 */
#include "diagnostics/core/statistics_history.h"

namespace kestrova {

IntervalRatio intervalErrorRatio(const std::optional<CounterPair>& previous,
                                 const CounterPair& current) {
    const bool wentBack =
        previous && (current.bad < previous->bad || current.good < previous->good);
    // 64-bit differences: two 32-bit counts and their sum never overflow here.
    std::int64_t bad = current.bad;
    std::int64_t good = current.good;
    if (previous && !wentBack) {
        bad -= previous->bad;
        good -= previous->good;
    }
    const std::int64_t counted = bad + good;
    // From 10 bad and 990 good to 15 and 1085, the differences are 5 and 95, which gives 5 %.
    const double percent =
        counted == 0 ? 0.0 : static_cast<double>(bad) * 100.0 / static_cast<double>(counted);
    return {percent, wentBack};
}

StatisticsHistory::StatisticsHistory(double spanSeconds)
    : m_history(kStatisticsQuantities, spanSeconds) {}

void StatisticsHistory::countersReset() {
    m_history.breakSegments();
    // Without previous counts intervalErrorRatio reports no step back, so the break above is what
    // separates the old line from the new one.
    m_previous = {};
}

void StatisticsHistory::add(double time, const StatisticsReading& reading) {
    std::vector<HistorySample> samples(kStatisticsQuantities);
    const auto ratio = [&](StatisticsQuantity quantity, const std::optional<CounterPair>& counts) {
        if (!counts) {
            // Forgets the old counts, so the next pair is measured from zero.
            m_previous[quantity].reset();
            return;
        }
        const IntervalRatio r = intervalErrorRatio(m_previous[quantity], *counts);
        samples[quantity] = {r.percent, r.countersWentBack};
        m_previous[quantity] = counts;
    };
    ratio(RxFrameErrorRatio, reading.rxFrames);
    ratio(PtpErrorRatio, reading.ptpSync);
    ratio(AudioFrameErrorRatio, reading.audioFrames);
    if (reading.clockDifference) {
        samples[StatsClockDifference].value = *reading.clockDifference;
    }
    m_history.add(time, samples);
}

} // namespace kestrova
