#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace kestrova {

// The host's IPv4 address table in its classic 512-byte layout: a 32-bit little-endian entry
// count, then 24-byte entries whose first 4 bytes are the address (first octet first), sorted
// ascending. Holds at most 21 entries.
using AddressTableBuffer = std::array<std::uint8_t, 512>;

class LocalAddressTable {
public:
    virtual ~LocalAddressTable() = default;
    // Returns 0 on success, otherwise an error code (122: more entries than the buffer holds).
    virtual std::uint32_t read(AddressTableBuffer& buffer) = 0;
};

std::unique_ptr<LocalAddressTable> createSystemAddressTable();

} // namespace kestrova
