#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova {

constexpr std::uint32_t kAddressTableTooSmall = 122;
constexpr std::size_t kAddressTableMaxEntries = 21;

// Writes the addresses (host byte order) into the 512-byte table layout, ascending by address.
// Returns 0, or kAddressTableTooSmall when they do not fit.
std::uint32_t fillAddressTable(std::vector<std::uint32_t> addresses,
                               std::array<std::uint8_t, 512>& buffer);

// The address texts of the table, in table order (count taken from its first two bytes).
std::vector<std::string> addressTableTexts(const std::array<std::uint8_t, 512>& buffer);

} // namespace kestrova
