#pragma once

#include <QString>

#include <optional>

namespace kestrova {

// Why the window sends nothing to the selected element's stored address (this host's own, a
// broadcast or a multicast address: elementDestination), as its warning box says it; nothing
// when requests may go there. A text that is no address at all is left to each caller, which
// has its own way with it.
std::optional<QString> refusedDestination(const QString& storedIp);

} // namespace kestrova
