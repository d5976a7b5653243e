/*
 * Reads stored text as a number in steps: storedValue parses strictly, storedInteger rounds and
 * limits its result, and storedIntegerOf puts the key's default in place of unreadable text.
 */
#include "element/core/stored_value.h"

#include "element/core/stored_keys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kestrova {

namespace {

bool isWhiteSpace(char c) {
    // Where char is signed, 0x85 and 0xA0 would be negative and never match without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte == ' ' || (byte >= '\t' && byte <= '\r') || byte == 0x85 || byte == 0xA0;
}

} // namespace

std::string_view trimWhiteSpace(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::optional<double> storedValue(std::string_view text) {
    text = trimWhiteSpace(text);
    // from_chars takes a "-" but no "+"; a sign is one character, so "+-1" is no number.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1x" parses as 1 but stops before the end, "1e999" reports a range error, and "inf" parses
    // and is turned away by isfinite.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> storedInteger(std::string_view text) {
    const std::optional<double> value = storedValue(text);
    if (!value) {
        return std::nullopt;
    }
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    // Limited before the cast, since converting a double outside the int range is undefined:
    // "1e12" gives 2147483647. In the default rounding mode "2.5" gives 2 and "3.5" gives 4.
    return static_cast<int>(std::nearbyint(std::clamp(*value, kLow, kHigh)));
}

int storedIntegerOf(std::string_view key, std::string_view text) {
    // For "sdl" the text "x" gives 37.
    const int fallback = storedInteger(storedKeyDefault(key)).value_or(0);
    return storedInteger(text).value_or(fallback);
}

} // namespace kestrova
