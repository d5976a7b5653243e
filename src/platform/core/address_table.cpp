/*
 * Packs IPv4 addresses into a byte table, reads such a table back as dotted texts, and picks the
 * entry to start with. Writer and reader share the header and entry sizes, so a layout change must
 * reach both. The sort in fillAddressTable gives the order that lets firstStartChoice take the
 * first match as the lowest.
 */
#include "platform/core/address_table.h"

#include <algorithm>

namespace kestrova {

namespace {
constexpr std::size_t kEntrySize = 24;
constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kClassicSize = 512;
} // namespace

void fillAddressTable(std::vector<std::uint32_t> addresses, AddressTableBuffer& buffer) {
    // 21 addresses need 4 + 24 * 21 = 508 bytes and fit the classic size; 22 need 532 and the
    // buffer grows. Assigning also zeroes the entry bytes that are not written below.
    buffer.assign(std::max(kClassicSize, kHeaderSize + kEntrySize * addresses.size()), 0);
    std::sort(addresses.begin(), addresses.end());
    const auto count = static_cast<std::uint32_t>(addresses.size());
    for (int i = 0; i < 4; ++i) {
        buffer[i] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::size_t at = kHeaderSize + kEntrySize * i;
        for (int b = 0; b < 4; ++b) {
            buffer[at + b] = static_cast<std::uint8_t>(addresses[i] >> (24 - 8 * b));
        }
    }
}

std::vector<std::string> addressTableTexts(const AddressTableBuffer& buffer) {
    if (buffer.size() < kHeaderSize) {
        return {};
    }
    const std::uint32_t count = buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) |
                                (static_cast<std::uint32_t>(buffer[3]) << 24);
    // A count larger than the buffer can back is cut to the whole entries present: 512 bytes hold
    // (512 - 4) / 24 = 21.
    const std::size_t held = (buffer.size() - kHeaderSize) / kEntrySize;
    std::vector<std::string> texts;
    texts.reserve(std::min<std::size_t>(count, held));
    for (std::size_t i = 0; i < count && i < held; ++i) {
        const std::size_t at = kHeaderSize + kEntrySize * i;
        texts.push_back(std::to_string(buffer[at]) + '.' + std::to_string(buffer[at + 1]) + '.' +
                        std::to_string(buffer[at + 2]) + '.' + std::to_string(buffer[at + 3]));
    }
    return texts;
}

bool isLoopbackText(const std::string& text) {
    return text.starts_with("127.");
}

std::size_t firstStartChoice(const std::vector<std::string>& addresses, const std::string& stored) {
    const auto found = std::find(addresses.begin(), addresses.end(), stored);
    if (found != addresses.end()) {
        return static_cast<std::size_t>(found - addresses.begin());
    }
    const auto outside =
        std::find_if(addresses.begin(), addresses.end(),
                     [](const std::string& text) { return !isLoopbackText(text); });
    return outside != addresses.end() ? static_cast<std::size_t>(outside - addresses.begin()) : 0;
}

} // namespace kestrova
