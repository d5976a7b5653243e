/*
 * Formats a time point as local ISO 8601 text, split into whole seconds for localtime_r and a
 * millisecond rest.
 */
#include "platform/core/event_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kestrova {

std::string isoLocalTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch());
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    auto millis = sinceEpoch - seconds;
    // duration_cast truncates toward zero, so a time 250 ms before the epoch gives 0 s and -250
    // ms; borrowing a second makes it -1 s and 750 ms.
    if (millis.count() < 0) {
        seconds -= std::chrono::seconds(1);
        millis += std::chrono::seconds(1);
    }
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm local{};
    localtime_r(&whole, &local);
    const long offset = local.tm_gmtoff;
    // The sign is printed separately: -12600 s becomes 210 minutes and prints as -03:30.
    const long offsetMinutes = std::labs(offset) / 60;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, static_cast<int>(millis.count()),
                  offset < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

} // namespace kestrova
