#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

namespace kestrova {

// Outcome of one echo: status 0 for a reply, 11001..11050 for the ICMP status codes
// (11010 no reply within the timeout), -1 when no request was sent.
struct EchoResult {
    qint32 status = -1;
    quint32 roundTripMs = 0; // whole milliseconds, as the window shows them
    quint32 roundTripUs = 0; // microseconds, for kestrova-cli's three decimals
};

using EchoDone = std::function<void(const EchoResult&)>;

// ICMP echo requests, answered on the event loop: the loop keeps running while one is out.
class IcmpEcho {
public:
    virtual ~IcmpEcho() = default;
    // The socket layer: on Linux start-up always succeeds and clean-up does nothing.
    virtual bool startSocketLayer() = 0;
    virtual void cleanSocketLayer() = 0;
    // Sends one echo request with the 5-byte payload "hello" to the IPv4 address (network byte
    // order, as inet_addr returns it) and returns at once. `done` runs once, from the event
    // loop (never inside this call), with the answer or the time-out after timeoutMs; not at
    // all when `context` is destroyed first.
    virtual void echo(quint32 addressNetworkOrder, int timeoutMs, QObject* context,
                      EchoDone done) = 0;
};

// `sourceNetworkOrder` is the local address the requests leave from; 0: the one the route gives.
std::unique_ptr<IcmpEcho> createSystemIcmpEcho(quint32 sourceNetworkOrder = 0);

// Binds an ICMP socket to the local address (network order) its requests leave from; 0 leaves
// the choice to the route. False, with errno, when the host has no such address.
bool bindIcmpSource(int fd, quint32 sourceNetworkOrder);

} // namespace kestrova
