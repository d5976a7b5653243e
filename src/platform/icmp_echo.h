#pragma once

#include <QtGlobal>

#include <memory>

namespace kestrova {

// Outcome of one echo: status 0 for a reply, 11001..11050 for the ICMP status codes
// (11010 no reply within the timeout), -1 when no request was sent.
struct EchoResult {
    qint32 status = -1;
    quint32 roundTripMs = 0;
};

// One ICMP echo request at a time, blocking for at most the timeout.
class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;
    // The socket layer: on Linux start-up always succeeds and clean-up does nothing.
    virtual bool startSocketLayer() = 0;
    virtual void cleanSocketLayer() = 0;
    // Sends one echo request with the 5-byte payload "hello" to the IPv4 address
    // (network byte order, as inet_addr returns it) and waits up to timeoutMs for its answer.
    virtual EchoResult echo(quint32 addressNetworkOrder, int timeoutMs) = 0;
};

std::unique_ptr<IcmpEcho> createSystemIcmpEcho();

} // namespace kestrova
