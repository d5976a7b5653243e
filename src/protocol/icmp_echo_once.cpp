#include "protocol/icmp_echo_once.h"

#include "protocol/core/sender_check.h"

#include <QTimer>
#include <QtEndian>

namespace kestrova {

namespace {

constexpr quint32 kNoAddress = 0xFFFFFFFFu;

} // namespace

quint32 parseDottedAddress(const QString& address) {
    const std::optional<std::uint32_t> value = addressValue(address.toLatin1().toStdString());
    return value ? qToBigEndian(static_cast<quint32>(*value)) : kNoAddress;
}

void IcmpEchoOnce(IcmpEcho& icmp, const QString& address, QObject* context, EchoDone done) {
    const quint32 destination = parseDottedAddress(address);
    if (destination == 0 || destination == kNoAddress) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done({-1, 0}); });
        return;
    }
    icmp.echo(destination, kEchoTimeoutMs, context, std::move(done));
}

} // namespace kestrova
