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
};

struct StatisticsReadout {
    std::vector<StatisticsLine> lines;
    // The window's "Error 5" condition (a 32-bit sum that overflows); lines before it stand.
    bool retrievalError = false;
};

// A statistics record as the statistics window shows it: frame counters with their error
// ratios, PTP lines only for an SFN element (the measured delay only for a decoder), audio
// frames last. The record must be at most 61 bytes (longer ones are not replies).
StatisticsReadout readStatistics(const std::uint8_t* data, std::size_t length, bool sfn,
                                 bool decoder);

} // namespace kestrova
