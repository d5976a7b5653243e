#pragma once

#include <optional>
#include <string_view>

namespace kestrova {

// The one reader of a number as nms.ini stores it, for the window, kestrova-cli and the exporter
// alike: the whole text, white space around it aside, is one decimal number with "." as
// separator and an optional sign ("12", " 12 ", "-3", "+1", "1.0", "\t2", "2e0"). Any other text
// (empty, "1x", "0x1", "+-1", "inf") gives nullopt. White space is what the window's texts trim:
// blank, tab, line ends, form feed, vertical tab and the Latin-1 next-line and no-break space.
std::optional<double> storedValue(std::string_view text);
// The stored number rounded (halves to even) to a whole number within the int range.
std::optional<int> storedInteger(std::string_view text);
// The stored number of the key as a whole number; a text that holds none reads as the key's
// default (stored_keys.h), or 0 for a key without one.
int storedIntegerOf(std::string_view key, std::string_view text);
// The text without the white space around it (as above).
std::string_view trimWhiteSpace(std::string_view text);

} // namespace kestrova
