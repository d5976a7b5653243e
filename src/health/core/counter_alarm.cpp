/*
 * Judges an element's statistics reply against the one of the round before. The frame counters are
 * summed into bad and good, and their growth since the last round gives the percentage; for SFN
 * elements the PTP clock and error counters are judged too. Each threshold that is passed adds a
 * reason, and the reasons joined by commas become the alarm, which stays empty when there are
 * none.
 */
#include "health/core/counter_alarm.h"

#include "health/core/element_health.h"
#include "protocol/core/diag_protocol.h"

#include <cmath>
#include <cstdlib>

namespace kestrova {

namespace {

std::int64_t field(const std::vector<std::uint8_t>& record, DiagField offset) {
    return decodeDiagField(record.data(), record.size(), offset);
}

std::int64_t badFrames(const std::vector<std::uint8_t>& record) {
    return field(record, Tx_Frames_Err) + field(record, Rx_Frames_Err) +
           field(record, Rx_Audio_Frames_Err);
}

std::int64_t goodFrames(const std::vector<std::uint8_t>& record) {
    return field(record, Tx_Frames_OK) + field(record, Rx_Frames_OK) +
           field(record, Rx_Audio_Frames_OK);
}

} // namespace

CounterVerdict judgeCounters(const std::optional<std::vector<std::uint8_t>>& previous,
                             const std::vector<std::uint8_t>& current, bool sfn,
                             const CounterThresholds& thresholds) {
    CounterVerdict verdict;
    std::vector<std::string> reasons;
    // Without a previous reply these are the running totals, and the first branch below keeps them
    // from being taken for one round's growth.
    const std::int64_t bad = badFrames(current) - (previous ? badFrames(*previous) : 0);
    const std::int64_t good = goodFrames(current) - (previous ? goodFrames(*previous) : 0);
    if (!previous) {
        verdict.frames = "first round";
    } else if (bad < 0 || good < 0) {
        verdict.frames = "counters reset";
    } else if (bad + good == 0) {
        // Also keeps the division below from a zero divisor.
        verdict.frames = "no frames";
    } else {
        // With 3 bad and 197 good frames this is 1.50, above the default limit of 1.0. A value
        // equal to the limit raises nothing.
        const double percent = 100.0 * static_cast<double>(bad) / static_cast<double>(bad + good);
        verdict.frames = fixedText(percent, 2) + " % bad";
        if (percent > thresholds.badFramePercent) {
            reasons.push_back("bad frames " + fixedText(percent, 2) + " %");
        }
    }
    if (sfn) {
        const std::int64_t clock = field(current, PTP_Sync_Value);
        const std::int64_t errors = field(current, PTP_Sync_Err);
        // Negative after a counter reset, which the test for more than zero lets pass without an
        // alarm.
        const std::int64_t newErrors = previous ? errors - field(*previous, PTP_Sync_Err) : 0;
        verdict.ptp = (clock > 0 ? "+" : "") + std::to_string(clock) + " ns, " +
                      std::to_string(errors) + " errors";
        if (newErrors > 0) {
            reasons.push_back("PTP errors +" + std::to_string(newErrors));
        }
        // The band includes its edges: at the default, -1000 ns is quiet and -1001 ns is an alarm.
        if (static_cast<double>(std::llabs(clock)) > thresholds.clockBandNs) {
            reasons.push_back("clock difference " + std::to_string(clock) + " ns");
        }
    }
    if (!reasons.empty()) {
        std::string text = reasons.front();
        for (std::size_t i = 1; i < reasons.size(); ++i) {
            text += ", " + reasons[i];
        }
        verdict.alarm = text;
    }
    return verdict;
}

} // namespace kestrova
