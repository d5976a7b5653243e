#pragma once

#include "platform/icmp_echo.h"

#include <QString>

#include <functional>

class QObject;

namespace kestrova {

class Notices;

// The fixed parameters of every echo request.
constexpr int kEchoTimeoutMs = 3000;

// One echo request to the address text. An address that reads as 0 or as all ones is never
// pinged (status -1). Never fails towards its caller; `done` runs from the event loop, unless
// `context` is gone by then.
void IcmpEchoOnce(IcmpEcho& icmp, const QString& address, QObject* context, EchoDone done);

// The address text in network byte order, its parts read as decimal numbers as every other path
// of the program reads them ("10.77.0.011" is 10.77.0.11); all ones for text that is no address.
quint32 parseDottedAddress(const QString& address);

// mySilentPing: one echo request whose outcome the operator never sees. A socket layer that
// cannot start is reported. `done` (if given) runs once the outcome is known, or at once when
// nothing is sent, with whether the address answered.
void mySilentPing(IcmpEcho& icmp, const Notices& notices, const QString& address, QObject* context,
                  std::function<void(bool answered)> done = {});
// The report of a socket layer that cannot start, shared by the visible and the silent ping.
void reportSocketsFailed(const Notices& notices);

} // namespace kestrova
