#pragma once

#include <QString>

#include <string_view>

namespace kestrova {

// A single-precision ratio in the general number format: shortest decimal form that reads back
// as the same value, no trailing zeros, no separator when whole, the user's locale separator.
QString formatRatio(float ratio);

// A stored slider position brought into [minimum, maximum]: a number is rounded (halves to even)
// and clamped; a text that holds no number gives the minimum.
int storedPosition(std::string_view stored, int minimum, int maximum);

} // namespace kestrova
