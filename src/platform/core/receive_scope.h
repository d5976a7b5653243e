#pragma once

#include <cstdint>

namespace kestrova {

constexpr std::uint32_t kLimitedBroadcast = 0xFFFFFFFFu;

// What an endpoint bound to one interface address hears: datagrams addressed to that address,
// and the broadcasts (limited, or the interface's subnet-directed one) that arrive on that
// interface, as a socket bound to an interface address does on other systems. Addresses in host
// byte order.
struct ReceiveScope {
    std::uint32_t address = 0;
    std::uint32_t subnetBroadcast = 0; // 0: the interface has none
    int interfaceIndex = 0;            // 0: not known, so no broadcast is taken
};

// Whether a datagram with this destination, arriving on this interface, is the endpoint's.
// Unicast datagrams for other local addresses are not, whatever interface they arrive on.
bool takesDatagram(const ReceiveScope& scope, std::uint32_t destination, int arrivingInterface);

} // namespace kestrova
