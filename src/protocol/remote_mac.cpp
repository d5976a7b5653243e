#include "protocol/remote_mac.h"

#include "platform/arp_resolver.h"
#include "platform/core/ping_status.h"
#include "protocol/icmp_echo_once.h"

#include <QTimer>

namespace kestrova {

std::optional<QString> macOfAnswer(const ArpAnswer& answer, const QString& delimiter) {
    const auto& hardware = answer.hardware;
    const bool leadingZero =
        hardware[0] == 0 && hardware[1] == 0 && hardware[2] == 0 && hardware[3] == 0;
    if (answer.result != 0 || leadingZero || answer.length == 0) {
        return std::nullopt;
    }
    // A length the 6-byte buffer cannot hold is not an address either: "".
    const std::string text =
        answer.length <= hardware.size()
            ? FormatMacText(hardware.data(), answer.length, delimiter.toStdString())
            : std::string();
    return QString::fromLatin1(text);
}

void ResolveRemoteMac(ArpResolver& arp, const QString& address, const QString& delimiter,
                      int waitMs, QObject* context, MacDone done) {
    const quint32 destination = parseDottedAddress(address);
    if (destination == 0) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    arp.resolve(destination, waitMs, context,
                [delimiter, done = std::move(done)](const ArpAnswer& answer) {
                    done(macOfAnswer(answer, delimiter));
                });
}

} // namespace kestrova
