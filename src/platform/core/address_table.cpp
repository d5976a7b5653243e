#include "platform/core/address_table.h"

#include <algorithm>

namespace kestrova {

namespace {
constexpr std::size_t kEntrySize = 24;
constexpr std::size_t kHeaderSize = 4;
} // namespace

std::uint32_t fillAddressTable(std::vector<std::uint32_t> addresses,
                               std::array<std::uint8_t, 512>& buffer) {
    buffer.fill(0);
    if (addresses.size() > kAddressTableMaxEntries) {
        return kAddressTableTooSmall;
    }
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
    return 0;
}

std::vector<std::string> addressTableTexts(const std::array<std::uint8_t, 512>& buffer) {
    const std::size_t count =
        std::min<std::size_t>(buffer[0] | (buffer[1] << 8), kAddressTableMaxEntries);
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + kEntrySize * i;
        texts.push_back(std::to_string(buffer[at]) + '.' + std::to_string(buffer[at + 1]) + '.' +
                        std::to_string(buffer[at + 2]) + '.' + std::to_string(buffer[at + 3]));
    }
    return texts;
}

} // namespace kestrova
