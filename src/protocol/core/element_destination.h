#pragma once

#include "platform/core/address_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrova {

// Why a stored address is no destination for an element request (a statistics request, an
// ICMP echo, a level request, a configuration): requests go only to another host's unicast
// address, so nothing is ever sent to a broadcast or multicast group or back to this host.
enum class DestinationFault {
    NoAddress,      // not a dotted address at all
    ThisNetwork,    // 0.0.0.0/8
    Loopback,       // 127.0.0.0/8
    OwnAddress,     // an address of this host
    Broadcast,      // 255.255.255.255, or the broadcast address of a network of this host
    NetworkAddress, // the network address of a network of this host
    Multicast,      // 224.0.0.0/4
    Reserved,       // 240.0.0.0/4
};

// Which loopback addresses are refused: all of 127.0.0.0/8 (kestrova-cli and the exporter), or
// only those the host holds (the window, which the demo and the window tests run against
// emulated elements at other loopback addresses).
enum class LoopbackScope { WholeNetwork, HostAddresses };

// The element's stored address as the destination of its requests (host byte order), or why
// it is none. `host` holds this host's addresses and masks at the time of the request.
std::variant<std::uint32_t, DestinationFault>
elementDestination(std::string_view storedIp, const std::vector<HostAddress>& host,
                   LoopbackScope loopback = LoopbackScope::WholeNetwork);

// The fault as a metric label ("loopback", "broadcast") and as a sentence part for the operator
// ("is an address of this host").
std::string_view destinationFaultLabel(DestinationFault fault);
std::string_view destinationFaultText(DestinationFault fault);

// A datagram is the element's reply only when it comes from the address its request went to,
// and is not the request itself (this program's own datagram come back to it).
bool isElementReply(std::string_view sender, std::uint32_t destination, std::string_view datagram,
                    std::string_view request);

} // namespace kestrova
