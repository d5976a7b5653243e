/*
 * Turns lists of names and number texts into what a caller with a fixed buffer and a 32-bit
 * integer would receive, with no file access. Neither function keeps state or reports an error:
 * bad input gives a shorter list or 0.
 */
#include "session/core/ini_text.h"

#include <limits>

namespace kestrova::ini {

std::vector<std::string> cutListing(const std::vector<std::string>& pieces,
                                    std::size_t bufferSize) {
    if (bufferSize == 0) {
        return {};
    }
    std::string buffer;
    for (const std::string& piece : pieces) {
        // One character of the buffer is held back for the closing NUL. With bufferSize 10, "abcd"
        // takes 5 of the 9 usable characters, and "efgh" would make it 10, so the listing stops
        // after "abcd".
        if (buffer.size() + piece.size() + 1 > bufferSize - 1) {
            break;
        }
        buffer += piece;
        buffer += '\0';
    }
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < buffer.size()) {
        const std::size_t nul = buffer.find('\0', start);
        if (nul == start) {
            break;
        }
        out.push_back(buffer.substr(start, nul - start));
        start = nul + 1;
    }
    return out;
}

std::int32_t parseDecimal(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // The cap is one above the 32-bit maximum so that "-2147483648" still comes out exact,
        // while "2147483648" becomes 2147483647. Capping at each digit also keeps the 64-bit
        // product from overflowing on long input.
        if (magnitude > kMax + 1) {
            magnitude = kMax + 1; // saturated; further digits change nothing
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<std::int32_t>(value > kMax ? kMax : (value < kMin ? kMin : value));
}

} // namespace kestrova::ini
