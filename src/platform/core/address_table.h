#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrova {

// The host's IPv4 address table in its classic layout: a 32-bit little-endian entry count, then
// 24-byte entries whose first 4 bytes are the address (first octet first), ascending. The buffer
// grows past the classic 512 bytes when the host has more than 21 addresses.
using AddressTableBuffer = std::vector<std::uint8_t>;

// Writes the addresses (host byte order) into the table layout, ascending by address, sizing the
// buffer to hold them all.
void fillAddressTable(std::vector<std::uint32_t> addresses, AddressTableBuffer& buffer);

// The address texts of the table, in table order.
std::vector<std::string> addressTableTexts(const AddressTableBuffer& buffer);

// One IPv4 address of the host with its network mask (host byte order; the mask 0 when not
// known), as the host's interfaces hold them.
struct HostAddress {
    std::uint32_t address = 0;
    std::uint32_t mask = 0;
};

// Whether an address text is in 127.0.0.0/8, where no element can be reached.
bool isLoopbackText(const std::string& text);

} // namespace kestrova
