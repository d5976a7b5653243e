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

// The interface the window starts on, and kestrova-cli uses when none is named: the stored
// address when the host has it, else the lowest outside 127/8 (no element answers on loopback,
// and a discovery there would empty the database for nothing), else the first. The index into
// `addresses` (ascending, as the table gives them); 0 for an empty list.
std::size_t firstStartChoice(const std::vector<std::string>& addresses, const std::string& stored);

} // namespace kestrova
