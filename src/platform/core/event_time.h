#pragma once

#include <chrono>
#include <string>

namespace kestrova {

// The local time of `when` in ISO 8601 with milliseconds and the UTC offset of that moment,
// e.g. "2026-12-16T10:41:07.250+01:00", so lines stay in order across a change of summer time.
std::string isoLocalTime(std::chrono::system_clock::time_point when);

} // namespace kestrova
