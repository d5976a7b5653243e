#pragma once

#include "platform/icmp_echo.h"

#include <QString>

namespace kestrova {

// The fixed parameters of every echo request.
constexpr int kEchoTimeoutMs = 3000;

// One echo request to the address text, parsed as the system's inet_addr parses it. An address
// that parses to 0 or to all ones is never pinged (status -1). Never fails towards its caller.
EchoResult IcmpEchoOnce(IcmpEcho& icmp, const QString& address);

// inet_addr of the text: the address in network byte order, all ones for text it cannot parse.
quint32 parseInetAddress(const QString& address);

} // namespace kestrova
