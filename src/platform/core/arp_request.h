#pragma once

#include <array>
#include <cstdint>

namespace kestrova {

// An ARP request over Ethernet for IPv4 (28 bytes, without the Ethernet header): "who has
// target? tell sender". Addresses in host order.
using ArpRequestBytes = std::array<std::uint8_t, 28>;
ArpRequestBytes buildArpRequest(const std::array<std::uint8_t, 6>& senderHardware,
                                std::uint32_t senderAddress, std::uint32_t targetAddress);

} // namespace kestrova
