#pragma once

#include <QtGlobal>

namespace kestrova {

// Asks the neighbour at the address (network byte order) for its hardware address now, with an
// ARP request of our own broadcast on the interface that reaches it. The kernel takes the answer
// into its neighbour table as confirmed, so an entry it would check again only after its delay
// (5 s) is current within a round trip, and an entry that a replaced device no longer fits gets
// that device's address. Needs CAP_NET_RAW (a packet socket); false when it was not sent (no
// right, no route, an interface without ARP such as loopback).
bool sendArpProbe(quint32 destinationNetworkOrder);

} // namespace kestrova
