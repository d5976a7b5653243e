#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova {

// A single-precision ratio in the general number format: shortest decimal form that reads back
// as the same value, no trailing zeros, no separator when whole, the user's locale separator.
QString formatRatio(float ratio);
// A statistics value as its label shows it: the count, its error ratio when it has one, and the
// unit ("5 (0.5%)", "1500 nS").
QString statisticsValueText(std::int32_t value, std::optional<float> ratio, const char* unit);

// A stored slider position brought into [minimum, maximum]: a number is rounded (halves to even)
// and clamped; a text that holds no number gives the minimum.
int storedPosition(std::string_view stored, int minimum, int maximum);

} // namespace kestrova
