#include "exporter/core/element_reading.h"

#include "protocol/core/sender_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kestrova {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Twelve upper-case hexadecimal digits of a MAC text, or the empty text.
std::string macDigits(std::string_view text) {
    if (text.size() != 17) {
        return {};
    }
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i % 3 == 2) {
            if (c != ':' && c != '-') {
                return {};
            }
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            digits.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        } else {
            return {};
        }
    }
    return digits;
}

} // namespace

std::string roleName(std::string_view storedRole) {
    const std::string_view role = trimmed(storedRole);
    if (role == "1") {
        return "encoder";
    }
    if (role == "2") {
        return "decoder";
    }
    return "unknown";
}

bool storedOne(std::string_view stored) {
    const std::string_view text = trimmed(stored);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value == 1;
}

bool matchesTarget(const ElementIdentity& element, std::string_view target) {
    target = trimmed(target);
    const std::string wanted = macDigits(target);
    if (!wanted.empty()) {
        return macDigits(element.mac) == wanted;
    }
    const std::optional<std::uint32_t> address = addressValue(target);
    return address && addressValue(element.ip) == address;
}

} // namespace kestrova
