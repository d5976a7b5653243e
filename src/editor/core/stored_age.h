#pragma once

#include "session/core/record_history.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova {

// An age in the largest whole unit that fits: "40 s", "5 min", "3 h", "1 day", "12 days". A time
// ahead of the clock (another machine's clock, a clock set back) reads as "0 s".
std::string ageText(std::int64_t seconds);

// Where the values of a stored record come from and how old they are, by its newest version:
// "Stored values: confirmed by the element 3 h ago" (a save, the command line or a restore, each
// confirmed by the element's reply), "Stored values: found by discovery 2 days ago", or
// "Stored values: never confirmed" when the record has no version.
std::string storedAtText(const std::vector<RecordVersion>& versionsNewestFirst, std::int64_t now);

} // namespace kestrova
