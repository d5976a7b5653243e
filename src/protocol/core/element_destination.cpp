/*
 * Decides whether a stored address may receive an element's requests and whether a received
 * datagram is that element's reply. Addresses are compared as 32-bit numbers with the first octet
 * in the top bits. The fixed address ranges are tested before the rules that depend on this host's
 * own addresses and masks, and the first fault found is the one returned. A table gives each fault
 * its label and sentence part.
 */
#include "protocol/core/element_destination.h"

#include "protocol/core/sender_check.h"

#include <algorithm>
#include <optional>

namespace kestrova {

namespace {

bool isHostAddress(std::uint32_t address, const std::vector<HostAddress>& host) {
    return std::any_of(host.begin(), host.end(),
                       [address](const HostAddress& own) { return own.address == address; });
}

// A network of this host that has a broadcast address: a /31 or /32 has none, nor a network
// address of its own.
bool hasBroadcast(const HostAddress& own) {
    // The inverted mask is the highest host number: 3 for a /30, which passes, 1 for a /31 and 0
    // for a /32. A mask of 0 is left out because every address would match it.
    return own.mask != 0 && (~own.mask) > 1;
}

struct FaultWords {
    DestinationFault fault;
    std::string_view label;
    std::string_view text;
};

constexpr FaultWords kFaultWords[] = {
    {DestinationFault::NoAddress, "no_address", "is no IPv4 address"},
    {DestinationFault::ThisNetwork, "this_network", "is in 0.0.0.0/8, which names no host"},
    {DestinationFault::Loopback, "loopback", "is a loopback address of this host"},
    {DestinationFault::OwnAddress, "own_address", "is an address of this host"},
    {DestinationFault::Broadcast, "broadcast", "is a broadcast address"},
    {DestinationFault::NetworkAddress, "network_address",
     "is the network address of a local network"},
    {DestinationFault::Multicast, "multicast", "is a multicast address"},
    {DestinationFault::Reserved, "reserved", "is a reserved address (240.0.0.0/4)"},
};

const FaultWords& faultWords(DestinationFault fault) {
    for (const FaultWords& words : kFaultWords) {
        if (words.fault == fault) {
            return words;
        }
    }
    // Each enumerator has its row in the table, so only a value outside the enum gets here.
    return kFaultWords[0];
}

} // namespace

std::variant<std::uint32_t, DestinationFault>
elementDestination(std::string_view storedIp, const std::vector<HostAddress>& host,
                   LoopbackScope loopback) {
    const std::optional<std::uint32_t> value = addressValue(storedIp);
    if (!value) {
        return DestinationFault::NoAddress;
    }
    const std::uint32_t address = *value;
    const std::uint32_t first = address >> 24;
    if (address == 0xFFFFFFFFu) {
        return DestinationFault::Broadcast;
    }
    if (first == 0) {
        return DestinationFault::ThisNetwork;
    }
    // With LoopbackScope::HostAddresses a loopback address that the host does not hold goes on to
    // the network tests below.
    if (first == 127 && (loopback == LoopbackScope::WholeNetwork || isHostAddress(address, host))) {
        return DestinationFault::Loopback;
    }
    if (first >= 224 && first < 240) {
        return DestinationFault::Multicast;
    }
    if (first >= 240) {
        return DestinationFault::Reserved;
    }
    if (isHostAddress(address, host)) {
        return DestinationFault::OwnAddress;
    }
    for (const HostAddress& own : host) {
        if (!hasBroadcast(own) || (address & own.mask) != (own.address & own.mask)) {
            continue;
        }
        if ((address | own.mask) == 0xFFFFFFFFu) {
            return DestinationFault::Broadcast;
        }
        if ((address & ~own.mask) == 0) {
            return DestinationFault::NetworkAddress;
        }
    }
    return address;
}

std::string_view destinationFaultLabel(DestinationFault fault) {
    return faultWords(fault).label;
}

std::string_view destinationFaultText(DestinationFault fault) {
    return faultWords(fault).text;
}

bool isElementReply(std::string_view sender, std::uint32_t destination, std::string_view datagram,
                    std::string_view request) {
    const std::optional<std::uint32_t> from = addressValue(sender);
    // A sender text that gives no address is refused. The whole datagram is compared, so a reply
    // that only begins with the request still counts.
    return from && *from == destination && datagram != request;
}

} // namespace kestrova
