// Level reports of any length: the reading must stay on the bar's scale and at or below full
// scale, and must follow the block's positive peak.

#include "fuzz_check.h"

#include "protocol/core/level_report.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A heap copy of its own size, so that a read past the report shows as an overflow.
    const std::unique_ptr<std::uint8_t[]> report(new std::uint8_t[size]);
    std::memcpy(report.get(), data, size);
    const LevelReading reading = processLevelReport(report.get(), size);

    FUZZ_CHECK(reading.barTwips >= 0 && reading.barTwips <= kLevelBarFullTwips);

    // The peak of the examined groups, counted here over whole groups that leave a byte after
    // them: a group at offset o is examined when o + 3 < size.
    std::int32_t peak = 0;
    for (std::size_t o = 0; o + 3 < size; o += 3) {
        if (data[o] < 0x80) {
            const std::int32_t sample = (data[o] << 16) | (data[o + 1] << 8) | data[o + 2];
            peak = sample > peak ? sample : peak;
        }
    }
    FUZZ_CHECK(reading.dbfs.has_value() == (peak > 0));
    if (!reading.dbfs) {
        FUZZ_CHECK(reading.barTwips == 0);
        return 0;
    }
    FUZZ_CHECK(std::isfinite(*reading.dbfs));
    FUZZ_CHECK(*reading.dbfs <= 0);
    // The smallest peak, 1, is -138.5 dBFS.
    FUZZ_CHECK(*reading.dbfs >= -138.5);
    // One decimal: ten times the reading is whole.
    FUZZ_CHECK(std::fabs(*reading.dbfs * 10 - std::nearbyint(*reading.dbfs * 10)) < 1e-6);
    const double exactBar = peak / 8388608.0 * kLevelBarFullTwips;
    FUZZ_CHECK(std::fabs(reading.barTwips - exactBar) <= 0.5 + 1e-9);
    const double exactDb = 20 * std::log10(peak / 8388608.0);
    FUZZ_CHECK(std::fabs(*reading.dbfs - exactDb) <= 0.05 + 1e-9);
    return 0;
}
