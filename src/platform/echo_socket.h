#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace kestrova {

class IcmpEcho;

// One ICMP echo socket for many hosts: requests go out to any address and replies are told by
// their source address and sequence, so polling a whole network costs one socket and one
// notifier. Everything arrives from the event loop.
class EchoSocket : public QObject {
    Q_OBJECT
public:
    // Sends one echo request to the IPv4 address (host order); "" when it left, otherwise why
    // not (no route, unreachable), as the operator reads it.
    virtual QString send(quint32 addressHostOrder, quint16 sequence) = 0;

Q_SIGNALS:
    void replied(quint32 addressHostOrder, quint16 sequence);
    // An ICMP error about a request to the address, with its text.
    void unreachable(quint32 addressHostOrder, const QString& reason);
};

// An ICMP datagram socket, or a raw one where only that is allowed; where neither is, one echo
// of `fallback` per request (the system's ping program).
// The requests leave from `sourceNetworkOrder` (0: the address the route gives), as
// `fallback`'s do; an address the host does not have leaves no socket: nullptr.
std::unique_ptr<EchoSocket> createSystemEchoSocket(IcmpEcho& fallback,
                                                   quint32 sourceNetworkOrder = 0);

} // namespace kestrova
