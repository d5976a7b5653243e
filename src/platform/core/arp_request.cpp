#include "platform/core/arp_request.h"

#include <algorithm>

namespace kestrova {

namespace {

void putAddress(std::uint8_t* at, std::uint32_t address) {
    at[0] = static_cast<std::uint8_t>(address >> 24);
    at[1] = static_cast<std::uint8_t>(address >> 16);
    at[2] = static_cast<std::uint8_t>(address >> 8);
    at[3] = static_cast<std::uint8_t>(address);
}

} // namespace

ArpRequestBytes buildArpRequest(const std::array<std::uint8_t, 6>& senderHardware,
                                std::uint32_t senderAddress, std::uint32_t targetAddress) {
    // Ethernet (1), IPv4 (0x0800), address lengths 6 and 4, request (1); the target's hardware
    // address is what is asked for, so it stays zero.
    ArpRequestBytes bytes{0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01};
    std::copy(senderHardware.begin(), senderHardware.end(), bytes.begin() + 8);
    putAddress(bytes.data() + 14, senderAddress);
    putAddress(bytes.data() + 24, targetAddress);
    return bytes;
}

} // namespace kestrova
