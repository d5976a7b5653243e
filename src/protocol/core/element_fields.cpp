/*
 * Checks the name, address and mask meant for an element and words a refusal for the operator. The
 * first rule broken decides the text, and nullopt means no objection. The move check compares the
 * new values with the stored ones and applies the address rules only when they differ.
 */
#include "protocol/core/element_fields.h"

#include "protocol/core/sender_check.h"

#include <bit>
#include <cstdint>
#include <cstdio>

namespace kestrova {

namespace {

std::string dotted(std::uint32_t value) {
    return std::to_string(value >> 24) + '.' + std::to_string((value >> 16) & 0xFF) + '.' +
           std::to_string((value >> 8) & 0xFF) + '.' + std::to_string(value & 0xFF);
}

} // namespace

bool isNameCharacter(char32_t c) {
    return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF);
}

std::optional<std::string> nameFault(std::u32string_view name) {
    for (const char32_t c : name) {
        if (!isNameCharacter(c)) {
            char code[16];
            // At least four hex digits are written. Even a 32-bit value needs only 11 bytes with
            // "U+" and the final zero, so the buffer holds it.
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            return std::string("Device name: ") + code +
                   " is no printable Latin-1 character (the name takes only those).";
        }
    }
    return std::nullopt;
}

std::optional<std::string> elementAddressFault(std::string_view ip, std::string_view mask) {
    const std::optional<std::uint32_t> maskValue = addressValue(mask);
    const std::optional<std::uint32_t> address = addressValue(ip);
    if (!maskValue || !address) {
        return std::nullopt; // the address test reports these
    }
    // Contiguous: the ones from the top, then only zeros.
    const std::uint32_t inverted = ~*maskValue;
    if ((inverted & (inverted + 1)) != 0) {
        return "Network mask: " + dotted(*maskValue) + " is not a contiguous mask.";
    }
    const std::string text = "Device IP: " + dotted(*address);
    const std::uint32_t first = *address >> 24;
    if (first == 0) {
        return text + " is in 0.0.0.0/8, no host address.";
    }
    if (first == 127) {
        return text + " is a loopback address.";
    }
    if (first >= 224 && first < 240) {
        return text + " is a multicast address.";
    }
    if (first >= 240) {
        return text + " is a reserved or broadcast address.";
    }
    // A /31 or /32 network has no network or broadcast address of its own.
    const int prefix = std::popcount(*maskValue);
    if (prefix <= 30) {
        const std::uint32_t network = *address & *maskValue;
        const std::string where =
            " of its network " + dotted(network) + '/' + std::to_string(prefix) + '.';
        if (*address == network) {
            return text + " is the network address" + where;
        }
        if (*address == (network | inverted)) {
            return text + " is the broadcast address" + where;
        }
    }
    return std::nullopt;
}

std::optional<std::string> elementMoveFault(std::string_view ip, std::string_view mask,
                                            std::string_view storedIp,
                                            std::string_view storedMask) {
    // Parsed values are compared, not texts. An unreadable stored mask differs from any readable
    // one and so counts as a move, whereas an unreadable stored address ends the test at once.
    const bool moved = addressValue(storedIp) && (addressValue(ip) != addressValue(storedIp) ||
                                                  addressValue(mask) != addressValue(storedMask));
    return moved ? elementAddressFault(ip, mask) : std::nullopt;
}

} // namespace kestrova
