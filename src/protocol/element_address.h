#pragma once

#include <QString>

#include <optional>

namespace kestrova {

// Why the window sends nothing to the selected element's stored address, as its warning box
// says it; nothing when requests may go there. The window refuses its own end: the NMS address
// it is bound to (when given) and the loopback addresses the host holds, with the broadcast and
// network addresses of their networks, and every broadcast or multicast address; another
// address of the host may be an element's end of a link on the same machine. A text that is no
// address at all is left to each caller, which has its own way with it.
std::optional<QString> refusedDestination(const QString& storedIp,
                                          const QString& nmsAddress = QString());

} // namespace kestrova
