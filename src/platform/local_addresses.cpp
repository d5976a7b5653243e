/*
 * Walks the host's interface list from getifaddrs() and keeps its IPv4 entries, in host byte
 * order. The table's read() hands them to fillAddressTable(), while readHostAddresses() pairs each
 * with its netmask. Both fetch a fresh list per call and free it themselves.
 */
#include "platform/local_addresses.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <vector>

namespace kestrova {

namespace {

class SystemAddressTable final : public LocalAddressTable {
public:
    std::uint32_t read(AddressTableBuffer& buffer) override {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) {
            // errno is read at once, before another call can overwrite it.
            return static_cast<std::uint32_t>(errno);
        }
        std::vector<std::uint32_t> addresses;
        for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
            if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
                addresses.push_back(ntohl(in->sin_addr.s_addr));
            }
        }
        freeifaddrs(list);
        fillAddressTable(addresses, buffer);
        return 0;
    }
};

} // namespace

std::unique_ptr<LocalAddressTable> createSystemAddressTable() {
    return std::make_unique<SystemAddressTable>();
}

std::vector<HostAddress> readHostAddresses() {
    std::vector<HostAddress> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        // A failure looks the same as a host without IPv4 addresses: an empty vector.
        return addresses;
    }
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET) {
            HostAddress own;
            own.address =
                ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
            // Without an IPv4 netmask the entry is still kept, with the mask HostAddress starts
            // with.
            if (entry->ifa_netmask && entry->ifa_netmask->sa_family == AF_INET) {
                own.mask = ntohl(
                    reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
            }
            addresses.push_back(own);
        }
    }
    freeifaddrs(list);
    return addresses;
}

} // namespace kestrova
