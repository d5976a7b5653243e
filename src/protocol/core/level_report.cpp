#include "protocol/core/level_report.h"

#include "protocol/core/reading_numbers.h"

namespace kestrova {

LevelReading processLevelReport(const std::uint8_t* data, std::size_t length) {
    std::int32_t peak = 0;
    // Groups start at 0, 3, ... up to L-4: the last group of a length divisible by 3 is skipped.
    for (std::size_t offset = 0; offset + 4 <= length; offset += 3) {
        const std::uint8_t b0 = data[offset];
        if (b0 >= 128) {
            continue; // negative samples do not count, however loud
        }
        const std::int32_t sample = (b0 << 16) | (data[offset + 1] << 8) | data[offset + 2];
        if (sample > peak) {
            peak = sample;
        }
    }
    LevelReading reading;
    if (peak > 0) {
        const double r = peak / 8388608.0;
        reading.barTwips = static_cast<int>(roundHalfEven(r * kLevelBarFullTwips, 0));
        reading.dbfs = roundHalfEven(20 * Log10(r), 1);
    }
    return reading;
}

} // namespace kestrova
