/*
 * Converts a MAC address between its text with colons and the section name without them, as in
 * "00:1a:2b:3c:4d:5e" and "001A2B3C4D5E".
 */
#include "element/core/mac_text.h"

namespace kestrova {

namespace {

// Changes a to z only, whatever the locale.
char upperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr std::size_t kMacTextLength = 17;
constexpr std::size_t kSectionNameLength = 12;

} // namespace

std::string Encode_MAC(const std::string& srcMAC) {
    // Length is the only test here; a 12-character name needs exactly five colons in the text.
    if (srcMAC.size() != kMacTextLength) {
        return {};
    }
    std::string name;
    for (const char c : srcMAC) {
        if (c != ':') {
            name += upperAscii(c);
        }
    }
    return name;
}

std::string Decode_MAC(const std::string& sectionName) {
    if (sectionName.size() != kSectionNameLength) {
        return {};
    }
    std::string mac;
    for (std::size_t i = 0; i < kSectionNameLength; ++i) {
        if (i > 0 && i % 2 == 0) {
            mac += ':';
        }
        mac += upperAscii(sectionName[i]);
    }
    return mac;
}

} // namespace kestrova
