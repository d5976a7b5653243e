#include "platform/core/send_failure.h"

#include <cerrno>

namespace kestrova {

SendFailure classifySendError(int error) {
    switch (error) {
    case 0:
    case EAGAIN: // a full send buffer loses the datagram, as the network could
    case ENOBUFS:
        return SendFailure::None;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
    case EPERM:  // a local firewall rule
    case EACCES: // a "prohibit" route
    case EINVAL: // the local address cannot send there (a loopback address, a remote element)
        return SendFailure::Unreachable;
    default:
        return SendFailure::Socket;
    }
}

} // namespace kestrova
