#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// When an element's counters raise an alarm; the operator sets both in the health window.
struct CounterThresholds {
    static constexpr double kDefaultBadFramePercent = 1.0;
    static constexpr double kDefaultClockBandNs = 1000.0;
    // Bad frames (sent, received and audio) among all frames since the last round, in percent.
    double badFramePercent = kDefaultBadFramePercent;
    // The SFN clock difference must stay within plus or minus this.
    double clockBandNs = kDefaultClockBandNs;
};

// What one statistics reply says against the one of the round before.
struct CounterVerdict {
    std::optional<std::string> alarm; // why, when it is one
    std::string frames;               // "0.00 % bad" since the last round
    std::string ptp;                  // SFN elements: "+120 ns, 0 errors"
};

// `previous` is the reply of the round before, when there was one. Counters that went back (a
// reset, a restart) give no ratio for this round.
CounterVerdict judgeCounters(const std::optional<std::vector<std::uint8_t>>& previous,
                             const std::vector<std::uint8_t>& current, bool sfn,
                             const CounterThresholds& thresholds);

} // namespace kestrova
