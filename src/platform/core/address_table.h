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

// Whether an address text is in 127.0.0.0/8, where no element can be reached.
bool isLoopbackText(const std::string& text);

} // namespace kestrova
