/*
 * Turns address text into one ICMP echo request and hands the outcome to a callback. The silent
 * ping first checks the text, then starts the socket layer, then sends through the single-echo
 * function, which answers a refused destination itself with a failed result. The socket layer is
 * cleaned once that result arrives.
 */
#include "protocol/icmp_echo_once.h"

#include "platform/notices.h"
#include "protocol/core/address_text.h"
#include "protocol/core/sender_check.h"
#include "protocol/element_address.h"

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
    // No echo to this host's own address or to a broadcast or multicast group: the outcome is a
    // failed echo, as for an address that is none.
    if (destination == 0 || destination == kNoAddress || refusedDestination(address)) {
        // The zero timer defers the failure, so `done` does not run before this function returns.
        QTimer::singleShot(0, context, [done = std::move(done)] { done({-1, 0}); });
        return;
    }
    icmp.echo(destination, kEchoTimeoutMs, context, std::move(done));
}

void reportSocketsFailed(const Notices& notices) {
    notices.showMessage(BoxIcon::Critical,
                        QStringLiteral("Windows Sockets not responding correctly."),
                        QStringLiteral("Ping failed"));
}

void mySilentPing(IcmpEcho& icmp, const Notices& notices, const QString& address, QObject* context,
                  std::function<void(bool answered)> done) {
    if (!Validate_IP(address.toStdString())) {
        if (done) {
            done(false);
        }
        return;
    }
    if (!icmp.startSocketLayer()) {
        reportSocketsFailed(notices);
        if (done) {
            done(false);
        }
        return;
    }
    // The layer started above is cleaned only in this callback, so `context` and `icmp` must both
    // outlive the echo. A refused destination arrives with status -1 and counts as unanswered.
    IcmpEchoOnce(icmp, address, context, [&icmp, done = std::move(done)](const EchoResult& result) {
        icmp.cleanSocketLayer();
        if (done) {
            done(result.status == 0);
        }
    });
}

} // namespace kestrova
