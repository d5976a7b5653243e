#pragma once

#include "protocol/core/diag_protocol.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// One line of the statistics window: its caption, the raw value (when shown) and, for a bad
// count, its error ratio in percent.
struct StatisticsLine {
    const char* caption;               // "Good TX Frames:"
    const char* field;                 // "Tx_Frames_OK"
    std::optional<std::int32_t> value; // nullopt: the window shows "-"
    std::optional<float> ratio;
    const char* unit = ""; // " nS" for the PTP times
    // The error ratio unrounded (the window shows it to two decimals, where 3 bad frames in
    // 94,282 read as 0): kestrova-cli's output.
    std::optional<double> exactRatio = std::nullopt;
};

struct StatisticsReadout {
    std::vector<StatisticsLine> lines;
    // The window's "Error 5" condition (a 32-bit sum that overflows); lines before it stand.
    bool retrievalError = false;
};

// The operation the statistics window and "kestrova-cli stats" share: a statistics reply read
// into the window's lines. Frame counters with their error ratios, PTP lines only for an SFN
// element (the measured delay only for a decoder), audio frames last; a line that does not apply
// has no value. `sfn` is the element's stored "sfn" equal to 1; nullopt when it holds no number,
// which ends the readout after the frame lines as a retrieval error. The record must be at most
// 61 bytes (longer ones are not replies).
StatisticsReadout readStatistics(const std::uint8_t* data, std::size_t length,
                                 std::optional<bool> sfn, bool decoder);

} // namespace kestrova
