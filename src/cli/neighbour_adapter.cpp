#include "cli/neighbour_adapter.h"

#include "diagnostics/core/ping_status.h"
#include "platform/arp_resolver.h"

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

std::optional<QString> neighbourMac(const QString& address, int timeoutMs) {
    QHostAddress host;
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol) {
        return std::nullopt;
    }
    const quint32 destination = htonl(host.toIPv4Address());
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
