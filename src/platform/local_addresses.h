#pragma once

#include "platform/core/address_table.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrova {

class LocalAddressTable {
public:
    virtual ~LocalAddressTable() = default;
    // Fills the buffer with every IPv4 address of the host; returns 0, or the error code when the
    // addresses cannot be read.
    virtual std::uint32_t read(AddressTableBuffer& buffer) = 0;
};

std::unique_ptr<LocalAddressTable> createSystemAddressTable();

// Every IPv4 address of the host with its network mask, read anew at each call (interfaces
// come and go): what an element's address must not be (elementDestination).
std::vector<HostAddress> readHostAddresses();

} // namespace kestrova
