/*
 * Words where a stored record's values come from and how old they are; storedAtText hands the
 * difference of two times in seconds to ageText.
 */
#include "editor/core/stored_age.h"

namespace kestrova {

std::string ageText(std::int64_t seconds) {
    constexpr std::int64_t kMinute = 60, kHour = 60 * kMinute, kDay = 24 * kHour;
    if (seconds < 0) {
        seconds = 0;
    }
    if (seconds < kMinute) {
        return std::to_string(seconds) + " s";
    }
    if (seconds < kHour) {
        return std::to_string(seconds / kMinute) + " min";
    }
    if (seconds < kDay) {
        return std::to_string(seconds / kHour) + " h";
    }
    // Division drops the remainder, so 172799 s, one second short of two days, still reads "1
    // day".
    const std::int64_t days = seconds / kDay;
    return std::to_string(days) + (days == 1 ? " day" : " days");
}

std::string storedAtText(const std::vector<RecordVersion>& versionsNewestFirst, std::int64_t now) {
    if (versionsNewestFirst.empty()) {
        return "Stored values: never confirmed";
    }
    // Relies on the caller's order: the first entry is taken as the newest without comparing
    // times.
    const RecordVersion& newest = versionsNewestFirst.front();
    const char* origin = newest.source == VersionSource::Discovery ? "found by discovery"
                                                                   : "confirmed by the element";
    return std::string("Stored values: ") + origin + " " + ageText(now - newest.time) + " ago";
}

} // namespace kestrova
