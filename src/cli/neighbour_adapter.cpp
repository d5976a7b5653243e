#include "cli/neighbour_adapter.h"

#include "diagnostics/core/ping_status.h"
#include "platform/arp_resolver.h"
#include "platform/icmp_echo.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include <array>

#include <arpa/inet.h>

namespace kestrova::cli {

namespace {

constexpr int kRetryMs = 1000;

// One resolution as the window's MAC retrieval takes it: a 6-byte address whose first four
// bytes are not all zero.
std::optional<QString> resolveOnce(ArpResolver& resolver, quint32 destination) {
    std::array<quint8, 6> hardware{};
    quint32 length = static_cast<quint32>(hardware.size());
    if (resolver.sendArp(destination, hardware.data(), length) != 0 || length != 6 ||
        (hardware[0] == 0 && hardware[1] == 0 && hardware[2] == 0 && hardware[3] == 0)) {
        return std::nullopt;
    }
    return QString::fromLatin1(FormatMacText(hardware.data(), length, ":"));
}

} // namespace

// The address in network byte order; 0 for text that is no IPv4 address.
static quint32 networkOrder(const QString& address) {
    QHostAddress host;
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol) {
        return 0;
    }
    return htonl(host.toIPv4Address());
}

std::optional<QString> neighbourMac(const QString& address, int timeoutMs) {
    const quint32 destination = networkOrder(address);
    if (destination == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<ArpResolver> resolver = createSystemArpResolver();
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (const std::optional<QString> mac = resolveOnce(*resolver, destination)) {
            return mac;
        }
        if (deadline.remainingTime() < kRetryMs) {
            return std::nullopt;
        }
        QEventLoop pause;
        QTimer::singleShot(kRetryMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

} // namespace kestrova::cli

namespace kestrova::cli {

EchoOutcome echoOnce(const QString& address, int timeoutMs) {
    const quint32 destination = networkOrder(address);
    if (destination == 0 || destination == 0xFFFFFFFFu) {
        return {};
    }
    const std::unique_ptr<IcmpEcho> icmp = createSystemIcmpEcho();
    if (!icmp->startSocketLayer()) {
        return {};
    }
    const EchoResult result = icmp->echo(destination, timeoutMs);
    icmp->cleanSocketLayer();
    return {result.status, result.roundTripMs};
}

} // namespace kestrova::cli
