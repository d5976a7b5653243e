#include "protocol/core/reading_numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace kestrova {

double Log10(double x) {
    return std::log(x) / std::log(10.0);
}

// Rounds the value as its 15-digit decimal form reads, so that a computed 0.25 that is really
// 0.24999999999999997 still counts as a half; the binary noise of a formula must not decide it.
double roundHalfEven(double value, int decimals) {
    if (!std::isfinite(value) || decimals < 0 || decimals > 15) {
        return value;
    }
    constexpr int kDigits = 15;
    char text[32];
    const auto written =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, kDigits - 1);
    // text reads [-]d.dddddddddddddde[+-]xx
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) {
        ++p;
    }
    std::int64_t mantissa = 0;
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            mantissa = mantissa * 10 + (*p - '0');
        }
    }
    ++p;
    if (*p == '+') {
        ++p;
    }
    int exponent = 0;
    std::from_chars(p, written.ptr, exponent);

    // value = mantissa x 10^(exponent - 14); keep digits down to 10^-decimals.
    const int dropped = (kDigits - 1) - exponent - decimals;
    if (dropped <= 0) {
        return value; // no digit below the requested one
    }
    std::int64_t kept = 0;
    if (dropped <= kDigits) {
        std::int64_t divisor = 1;
        for (int i = 0; i < dropped; ++i) {
            divisor *= 10;
        }
        kept = mantissa / divisor;
        const std::int64_t rest = mantissa % divisor;
        const std::int64_t half = divisor / 2;
        if (rest > half || (rest == half && kept % 2 != 0)) {
            ++kept;
        }
    }
    if (kept == 0) {
        return 0.0; // no "-0" for small negative values
    }
    double scale = 1;
    for (int i = 0; i < decimals; ++i) {
        scale *= 10;
    }
    const double result = static_cast<double>(kept) / scale;
    return negative ? -result : result;
}

int axisLabelDecimals(const AxisRange& range, int tickCount, int fewest) {
    constexpr double kMost = 9;
    if (tickCount < 2 || !(range.high > range.low) || !std::isfinite(range.high - range.low)) {
        return fewest;
    }
    const double step = (range.high - range.low) / (tickCount - 1);
    // A step of 10^-n needs n decimals; the slack keeps 0.001 (not quite 10^-3 in binary) at 3.
    const double needed = std::min(kMost, std::ceil(-std::log10(step) - 1e-9));
    return std::max(fewest, static_cast<int>(needed));
}

int ratioDecimals(double ratio, int fewest) {
    return axisLabelDecimals({0, std::abs(ratio)}, 2, fewest);
}

} // namespace kestrova
