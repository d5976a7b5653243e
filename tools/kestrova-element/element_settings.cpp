/*
 * Converts the name and IPv4 address fields of the settings between stored form and text, without
 * keeping any state of its own.
 */
#include "element_settings.h"

#include <bit>
#include <charconv>

namespace kestrova::element {

bool setName(ElementSettings& settings, const std::string& latin1) {
    // Checked before the fill, so a name that is too long leaves the old one intact.
    if (latin1.size() > settings.name.size()) {
        return false;
    }
    settings.name.fill(' ');
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        settings.name[i] = static_cast<std::uint8_t>(latin1[i]);
    }
    return true;
}

std::string nameText(const ElementSettings& settings) {
    std::string text(settings.name.begin(), settings.name.end());
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string addressText(std::uint32_t hostOrder) {
    return std::to_string(hostOrder >> 24) + '.' + std::to_string((hostOrder >> 16) & 0xFF) + '.' +
           std::to_string((hostOrder >> 8) & 0xFF) + '.' + std::to_string(hostOrder & 0xFF);
}

std::optional<std::uint32_t> parseAddress(const std::string& text) {
    std::uint32_t value = 0;
    const char* position = text.data();
    const char* end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (position == end || *position != '.') {
                return std::nullopt;
            }
            ++position;
        }
        unsigned octet = 0;
        const auto [next, error] = std::from_chars(position, end, octet);
        // Accepts one to three digits up to 255, so "007" passes while "0001" and "256" fail. A
        // sign is refused, because from_chars takes none for an unsigned value.
        if (error != std::errc() || next == position || next - position > 3 || octet > 255) {
            return std::nullopt;
        }
        value = (value << 8) | octet;
        position = next;
    }
    // Refuses trailing text, such as a fifth part.
    if (position != end) {
        return std::nullopt;
    }
    return value;
}

int prefixLength(std::uint32_t mask) {
    return std::popcount(mask);
}

} // namespace kestrova::element
