/*
 * Turns an address text into a network-order address and sends it a single echo request through
 * the given IcmpEcho.
 */
#include "diagnostics/icmp_echo_once.h"

#include <arpa/inet.h>

namespace kestrova {

quint32 parseInetAddress(const QString& address) {
    const QByteArray text = address.toLatin1();
    return static_cast<quint32>(inet_addr(text.constData()));
}

EchoResult IcmpEchoOnce(IcmpEcho& icmp, const QString& address) {
    const quint32 destination = parseInetAddress(address);
    if (destination == 0 || destination == INADDR_NONE) {
        return {-1, 0};
    }
    return icmp.echo(destination, kEchoTimeoutMs);
}

} // namespace kestrova
