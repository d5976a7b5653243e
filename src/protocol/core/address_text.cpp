/*
 * Splits an address text at its dots and accepts it when there are exactly four parts and each is
 * an octet. Validate_IP relies on Split_IP keeping empty parts, so "1..2.3" still counts four and
 * fails on the empty one.
 */
#include "protocol/core/address_text.h"

#include <cstddef>

namespace kestrova {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// One address part as an octet: digits only once the surrounding blanks are gone, value 0..255.
bool partIsOctet(std::string_view part) {
    while (!part.empty() && isBlank(part.front())) {
        part.remove_prefix(1);
    }
    while (!part.empty() && isBlank(part.back())) {
        part.remove_suffix(1);
    }
    if (part.empty()) {
        return false;
    }
    int value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') {
            return false;
        }
        // For "256" the value runs 2, 25, 256 and is refused; "007" ends at 7 and passes.
        value = value * 10 + (c - '0');
        if (value > 255) {
            return false; // also stops long digit runs from overflowing
        }
    }
    return true;
}

} // namespace

bool Validate_IP(std::string_view text) {
    const std::vector<std::string> parts = Split_IP(text);
    for (const std::string& part : parts) {
        if (!partIsOctet(part)) {
            return false;
        }
    }
    // The empty text has no parts, so the loop refuses nothing and this count does.
    return parts.size() == 4;
}

std::vector<std::string> Split_IP(std::string_view text) {
    std::vector<std::string> parts;
    if (text.empty()) {
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            // After a final dot this adds an empty part: "1.2." gives "1", "2" and "".
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

} // namespace kestrova
