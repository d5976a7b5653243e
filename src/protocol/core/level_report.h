#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrova {

constexpr int kLevelBarFullTwips = 2100;

struct LevelReading {
    int barTwips = 0;           // 0..2100
    std::optional<double> dbfs; // nullopt: "-oodBFS"; otherwise rounded to one decimal
};

// The positive peak of a level report (24-bit big-endian samples, groups at offsets 0, 3, ...
// up to L-4) as a bar length and a reading. One pass, no allocation.
LevelReading processLevelReport(const std::uint8_t* data, std::size_t length);

} // namespace kestrova
