#pragma once

#include "platform/icmp_echo.h"

#include <QString>

class QObject;

namespace kestrova {

// The fixed parameters of every echo request.
constexpr int kEchoTimeoutMs = 3000;

// One echo request to the address text. An address that reads as 0 or as all ones is never
// pinged (status -1). Never fails towards its caller; `done` runs from the event loop, unless
// `context` is gone by then.
void IcmpEchoOnce(IcmpEcho& icmp, const QString& address, QObject* context, EchoDone done);

// The address text in network byte order, its parts read as decimal numbers as every other path
// of the program reads them ("10.77.0.011" is 10.77.0.11); all ones for text that is no address.
quint32 parseDottedAddress(const QString& address);

} // namespace kestrova
