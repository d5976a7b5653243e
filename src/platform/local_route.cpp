/*
 * Finds the source address by letting the kernel choose a route for a short-lived UDP socket,
 * which is closed before returning.
 */
#include "platform/local_route.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova {

std::uint32_t localSourceFor(quint32 destinationNetworkOrder) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(9);
    destination.sin_addr.s_addr = destinationNetworkOrder;
    sockaddr_in source{};
    socklen_t sourceLength = sizeof(source);
    // getsockname() runs only after connect() succeeds, since the socket has no chosen source
    // address before that. A failure of either gives 0.
    const bool known =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&source), &sourceLength) == 0;
    ::close(fd);
    return known ? ntohl(source.sin_addr.s_addr) : 0;
}

} // namespace kestrova
