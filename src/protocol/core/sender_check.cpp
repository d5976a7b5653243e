/*
 * Decides whether a datagram's sender is acceptable by comparing addresses as 32-bit numbers, so
 * differing zeros or blanks in the text do not matter. Feedback has two ways to pass, a level
 * report only one.
 */
#include "protocol/core/sender_check.h"

#include "protocol/core/address_text.h"

#include <charconv>

namespace kestrova {

std::optional<std::uint32_t> addressValue(std::string_view text) {
    if (!Validate_IP(text)) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const std::string& part : Split_IP(text)) {
        // std::from_chars does not skip leading blanks, so the part is trimmed first. It reads
        // decimal, so "010" is 10.
        const std::size_t first = part.find_first_not_of(' ');
        const std::size_t last = part.find_last_not_of(' ');
        unsigned octet = 0;
        std::from_chars(part.data() + first, part.data() + last + 1, octet);
        value = (value << 8) | (octet & 0xFFu);
    }
    return value;
}

bool feedbackVouchesForSender(std::string_view sender, const std::uint8_t* data,
                              std::size_t length) {
    // Only a record complete up to its serial number may vouch for its sender: a shorter one
    // would be completed from the record decoded before it.
    if (length < kSelfVouchingLength) {
        return false;
    }
    const std::optional<std::uint32_t> from = addressValue(sender);
    // The carried address is in network byte order, matching addressValue.
    const std::uint32_t carried = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                                  (std::uint32_t{data[2]} << 8) | std::uint32_t{data[3]};
    return from && carried == *from;
}

bool acceptFeedbackFrom(std::string_view sender, const std::uint8_t* data, std::size_t length,
                        std::string_view selectedElementIp) {
    if (feedbackVouchesForSender(sender, data, length)) {
        return true;
    }
    const std::optional<std::uint32_t> from = addressValue(sender);
    // `from` is tested first because two empty optionals compare equal: an invalid sender would
    // otherwise match an invalid stored address.
    return from && addressValue(selectedElementIp) == from;
}

bool acceptLevelReportFrom(std::string_view sender, std::string_view selectedElementIp) {
    const std::optional<std::uint32_t> from = addressValue(sender);
    return from && addressValue(selectedElementIp) == from;
}

} // namespace kestrova
