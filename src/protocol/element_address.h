#pragma once

#include "protocol/core/element_destination.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrova {

// Why the window sends nothing to the selected element's stored address, as its warning box
// says it; nothing when requests may go there. The window refuses its own end: the NMS address
// it is bound to (when given) and the loopback addresses the host holds, with the broadcast and
// network addresses of their networks, and every broadcast or multicast address; another
// address of the host may be an element's end of a link on the same machine. A text that is no
// address at all is left to each caller, which has its own way with it.
std::optional<QString> refusedDestination(const QString& storedIp,
                                          const QString& nmsAddress = QString());

// The same judgement as its fault, for callers with a shorter way to say it (the health poll);
// nothing when requests may go there or the text is no address at all.
std::optional<DestinationFault> refusedDestinationFault(const QString& storedIp,
                                                        const QString& nmsAddress = QString());
// With the host's addresses read once by the caller, for many elements at a time.
std::optional<DestinationFault> refusedDestinationFault(const QString& storedIp,
                                                        const QString& nmsAddress,
                                                        const std::vector<HostAddress>& host);

} // namespace kestrova
