/*
 * Reads numbers from stored text: storedNumber accepts or rejects the text, and storedInt builds
 * on it, adding fallback, range and rounding.
 */
#include "text/stored_number.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova {

std::optional<double> storedNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

int storedInt(const QString& text, int fallback) {
    const std::optional<double> value = storedNumber(text);
    if (!value) {
        return fallback;
    }
    constexpr double kLow = std::numeric_limits<int>::min();
    constexpr double kHigh = std::numeric_limits<int>::max();
    // Clamping first keeps the cast defined: 1e12 becomes 2147483647. By default nearbyint takes
    // halves to even, so 2.5 gives 2.
    return static_cast<int>(std::nearbyint(std::clamp(*value, kLow, kHigh)));
}

} // namespace kestrova
