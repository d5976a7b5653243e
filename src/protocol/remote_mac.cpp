/*
 * Finds the MAC address behind an address text by one ARP resolution and gives it back as
 * delimited text. The address is converted by the ping code's parser, the resolver answers through
 * a callback, and that raw answer is turned into text or a failure before the caller's own
 * callback sees it.
 */
#include "protocol/remote_mac.h"

#include "element/core/mac_text.h"
#include "platform/arp_resolver.h"
#include "platform/core/ping_status.h"
#include "protocol/icmp_echo_once.h"

#include <QTimer>

#include <array>
#include <string>

namespace kestrova {

std::optional<QString> macOfAnswer(const ArpAnswer& answer, const QString& delimiter) {
    const auto& hardware = answer.hardware;
    // Four leading zero bytes count as no answer, so 00:00:00:00:00:0B is a failure even with
    // result 0 and length 6.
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

namespace {

// The six bytes of a MAC text ("02:4B:56:00:00:0B"); nothing for other text.
std::optional<std::array<quint8, 6>> macBytes(const QString& mac) {
    const std::string section = Encode_MAC(mac.toStdString());
    if (section.size() != 12) {
        return std::nullopt;
    }
    std::array<quint8, 6> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Two hex digits make one byte: in "024B5600000B", i = 1 takes characters 2 and 3, "4B",
        // giving 0x4B.
        bytes[i] = static_cast<quint8>(std::stoi(section.substr(i * 2, 2), nullptr, 16));
    }
    return bytes;
}

} // namespace

void ResolveRemoteMac(ArpResolver& arp, const QString& address, const QString& delimiter,
                      int waitMs, QObject* context, MacDone done,
                      const std::optional<QString>& expectedMac) {
    const quint32 destination = parseDottedAddress(address);
    if (destination == 0) {
        QTimer::singleShot(0, context, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    ArpDone answered = [delimiter, done = std::move(done)](const ArpAnswer& answer) {
        done(macOfAnswer(answer, delimiter));
    };
    // An expected MAC that does not parse is treated as if none was given, and the plain
    // resolution runs.
    if (const auto expected = expectedMac ? macBytes(*expectedMac) : std::nullopt) {
        arp.resolveExpecting(destination, waitMs, *expected, context, std::move(answered));
    } else {
        arp.resolve(destination, waitMs, context, std::move(answered));
    }
}

} // namespace kestrova
