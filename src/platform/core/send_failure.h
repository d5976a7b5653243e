#pragma once

namespace kestrova {

// Why a datagram could not leave. Unreachable: the destination cannot be reached from here (no
// route, host or network unreachable, network down, refused by a local firewall, a local address
// such as loopback that cannot send beyond the host), which says
// nothing about the program's own socket; any other error is a fault of the socket itself.
enum class SendFailure { None, Unreachable, Socket };

// The failure an errno value of sendto() stands for (0 is no failure).
SendFailure classifySendError(int error);

} // namespace kestrova
