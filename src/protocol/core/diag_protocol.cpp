/*
 * Converts between raw diagnostic bytes and numbers, and turns numbers into ratios and readable
 * text. The functions keep no state; the readers check the length first, so a short datagram
 * yields 0 instead of a read past its end.
 */
#include "protocol/core/diag_protocol.h"

#include "protocol/core/reading_numbers.h"

#include <cstdlib>

namespace kestrova {

std::int32_t decodeDiagField(const std::uint8_t* data, std::size_t length, std::size_t offset) {
    // Adding to the offset avoids length - 4, which would wrap round for a length below 4.
    if (offset + 4 > length) {
        return 0;
    }
    const std::uint8_t* p = data + offset;
    // Widened to unsigned before shifting, so a high first byte does not shift into an int's sign
    // bit; FF FF FF FE gives -2.
    return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                     (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

std::uint8_t decodeAutoServo(const std::uint8_t* data, std::size_t length) {
    return length > PTP_Auto_Servo ? data[PTP_Auto_Servo] : 0;
}

std::optional<float> errorRatio(std::int32_t bad, std::int32_t good) {
    const std::optional<std::int32_t> sum = checkedAdd(bad, good);
    if (!sum) {
        return std::nullopt;
    }
    if (*sum == 0) {
        // Also keeps the division below from dividing by zero.
        return 0.0f;
    }
    // The cast makes this a floating-point division: 1 bad and 2 good give 33.33.
    const double ratio = static_cast<double>(bad) / *sum * 100;
    return static_cast<float>(roundHalfEven(ratio, 2));
}

std::optional<std::int32_t> checkedAdd(std::int32_t a, std::int32_t b) {
    std::int32_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return std::nullopt;
    }
    return sum;
}

std::string FormatNanoseconds(std::int32_t value) {
    // 64-bit, so that the magnitude of the most negative value still fits.
    const std::int64_t x = std::llabs(static_cast<std::int64_t>(value));
    const std::int64_t ms = x / 1000000;
    // For 1234567, ms is 1, us is 1234 - 1000 = 234 and ns is 567.
    const std::int64_t us = x / 1000 - ms * 1000;
    const std::int64_t ns = x - us * 1000 - ms * 1000000;
    std::string text;
    if (ms > 0) {
        text += std::to_string(ms) + " mS, ";
    }
    // Once milliseconds are shown, a zero here is shown too: 1000005 gives "1 mS, 0 uS, 5 nS".
    if (!text.empty() || us > 0) {
        text += std::to_string(us) + " uS, ";
    }
    text += std::to_string(ns) + " nS";
    return value < 0 ? "-" + text : text;
}

std::array<std::uint8_t, 6> setDelayCommand(std::int32_t additionalDelayNs, bool autoServo) {
    // Unsigned, so a negative delay keeps its two's complement bits; the high byte goes first, as
    // decodeDiagField reads it.
    const auto delay = static_cast<std::uint32_t>(additionalDelayNs);
    return {0x53,
            static_cast<std::uint8_t>(delay >> 24),
            static_cast<std::uint8_t>(delay >> 16),
            static_cast<std::uint8_t>(delay >> 8),
            static_cast<std::uint8_t>(delay),
            static_cast<std::uint8_t>(autoServo ? 1 : 0)};
}

} // namespace kestrova
