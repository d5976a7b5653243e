#pragma once

#include <QtGlobal>

#include <memory>

namespace kestrova {

// The neighbour's hardware address, as the kernel knows it or learns it by ARP.
class ArpResolver {
public:
    virtual ~ArpResolver() = default;
    // destination in network byte order (as inet_addr returns it). On entry length is the
    // buffer size (6); on success it is the number of bytes written. Returns 0 on success.
    virtual int sendArp(quint32 destinationNetworkOrder, quint8* hardwareAddress,
                        quint32& length) = 0;
};

std::unique_ptr<ArpResolver> createSystemArpResolver();

} // namespace kestrova
