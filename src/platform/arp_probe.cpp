/*
 * Broadcasts one ARP request for an IPv4 address and does not wait for the answer. The route to
 * the destination gives the local source address, that address identifies the interface, and the
 * interface supplies the index and hardware address for the frame. A failure at any step gives
 * false.
 */
#include "platform/arp_probe.h"

#include "platform/core/arp_request.h"
#include "platform/local_route.h"

#include <arpa/inet.h>
#include <cstring>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova {

namespace {

// `index` is the kernel's interface number, which the send address needs to pick the link.
struct ProbeInterface {
    int index = 0;
    std::array<std::uint8_t, 6> hardware{};
};

// The Ethernet interface that holds the local address (host order), with its hardware address.
std::optional<ProbeInterface> interfaceHolding(std::uint32_t localAddress) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return std::nullopt;
    }
    const char* name = nullptr;
    // getifaddrs lists an interface once per address: the AF_INET entry holds the IP address, the
    // AF_PACKET entry the index and hardware address. This pass finds the name by IP, the next one
    // the link entry by name.
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET &&
            (entry->ifa_flags & (IFF_LOOPBACK | IFF_NOARP)) == 0 &&
            ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr) ==
                localAddress) {
            // Points into the list, so the list may be freed only after the second pass.
            name = entry->ifa_name;
            break;
        }
    }
    std::optional<ProbeInterface> found;
    for (const ifaddrs* entry = list; name && entry; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_PACKET &&
            std::strcmp(entry->ifa_name, name) == 0) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            // An interface whose hardware address is not six bytes long cannot fill the request,
            // and nothing is found.
            if (link->sll_halen == 6) {
                ProbeInterface probe;
                probe.index = link->sll_ifindex;
                std::memcpy(probe.hardware.data(), link->sll_addr, 6);
                found = probe;
            }
            break;
        }
    }
    ::freeifaddrs(list);
    return found;
}

} // namespace

// The argument is in network order while `source` is in host order, hence the ntohl for the target
// alone.
bool sendArpProbe(quint32 destinationNetworkOrder) {
    const std::uint32_t source = localSourceFor(destinationNetworkOrder);
    if (source == 0) {
        return false;
    }
    // Protocol 0: the socket only sends, so no ARP traffic queues on it meanwhile.
    const int fd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const std::optional<ProbeInterface> link = interfaceHolding(source);
    bool sent = false;
    if (link) {
        const ArpRequestBytes request =
            buildArpRequest(link->hardware, source, ntohl(destinationNetworkOrder));
        // With SOCK_DGRAM the kernel writes the link header from this address; the data sent is
        // the ARP packet alone.
        sockaddr_ll to{};
        to.sll_family = AF_PACKET;
        to.sll_protocol = htons(ETH_P_ARP);
        to.sll_ifindex = link->index;
        to.sll_halen = 6;
        std::memset(to.sll_addr, 0xFF, 6);
        // MSG_DONTWAIT makes a full send queue a failure instead of a wait.
        sent = ::sendto(fd, request.data(), request.size(), MSG_DONTWAIT,
                        reinterpret_cast<const sockaddr*>(&to),
                        sizeof(to)) == static_cast<ssize_t>(request.size());
    }
    ::close(fd);
    return sent;
}

} // namespace kestrova
