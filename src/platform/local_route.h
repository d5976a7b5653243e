#pragma once

#include <QtGlobal>

#include <cstdint>

namespace kestrova {

// The local address a packet to the destination (network byte order) leaves from, in host
// order; 0 when there is no route. A connected UDP socket tells it without sending anything.
std::uint32_t localSourceFor(quint32 destinationNetworkOrder);

} // namespace kestrova
