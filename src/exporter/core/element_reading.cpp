/*
 * Turns stored element records into the labelled identities the exporter works with, and decides
 * which element a probe target names. A record's texts are trimmed and converted from 8-bit to
 * UTF-8, while role and SFN go through the numeric reader, so the spelling of a number does not
 * matter. Matching compares normal forms, never raw text: twelve hexadecimal digits for a MAC, a
 * number for an IPv4 address.
 */
#include "exporter/core/element_reading.h"

#include "element/core/element_role.h"
#include "element/core/mac_text.h"
#include "element/core/stored_value.h"
#include "protocol/core/sender_check.h"

#include <algorithm>
#include <cctype>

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

// 8-bit (Latin-1) text as UTF-8.
std::string utf8(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9
            // becomes 0xC3 0xA9.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

// Twelve upper-case hexadecimal digits of a MAC text, or the empty text.
std::string macDigits(std::string_view text) {
    // Six digit pairs and five separators make 17 characters; the separators sit at indexes 2, 5,
    // 8, 11 and 14, where i % 3 is 2.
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
    switch (roleFromNumber(storedValue(storedRole))) {
    case Role::Encoder:
        return "encoder";
    case Role::Decoder:
        return "decoder";
    case Role::None:
    case Role::Unknown:
        break;
    }
    return "unknown";
}

bool storedOne(std::string_view stored) {
    return storedValue(stored) == 1.0;
}

ElementIdentity readIdentity(const StoredRecord& record) {
    // A label shows what is stored: no default stands in for a missing key.
    const auto label = [&](const char* key) {
        return utf8(trimWhiteSpace(record.value(key, std::string())));
    };
    ElementIdentity e;
    e.mac = Decode_MAC(record.section());
    e.name = label("name");
    e.role = roleName(record.value("role"));
    e.ip = label("ip");
    e.version = label("ver");
    e.serial = label("sn");
    e.sfn = storedOne(record.value("sfn"));
    return e;
}

std::vector<ElementIdentity> readIdentities(const StoredRecords& records) {
    std::vector<ElementIdentity> elements;
    for (const std::string& section : records.allSections()) {
        elements.push_back(readIdentity(records.record(section)));
    }
    return elements;
}

bool matchesTarget(const ElementIdentity& element, std::string_view target) {
    target = trimmed(target);
    const std::string wanted = macDigits(target);
    // A target in MAC form is decided by the MAC alone and is not tried as an address.
    if (!wanted.empty()) {
        return macDigits(element.mac) == wanted;
    }
    const std::optional<std::uint32_t> address = addressValue(target);
    // The first test is needed because two empty optionals compare equal: without it a meaningless
    // target would match an element whose stored address cannot be read.
    return address && addressValue(element.ip) == address;
}

} // namespace kestrova
