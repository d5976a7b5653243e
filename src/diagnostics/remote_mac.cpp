/*
 * Asks the ARP resolver for the hardware address behind an IP address and formats it with the
 * caller's delimiter. On success the text goes both to `mac` and to the main window's
 * sRemoteMacAddress2; when it returns false, neither is touched.
 */
#include "diagnostics/remote_mac.h"

#include "diagnostics/core/ping_status.h"
#include "diagnostics/icmp_echo_once.h"
#include "platform/arp_resolver.h"
#include "shell/main_window.h"

#include <array>

namespace kestrova {

bool ResolveRemoteMac(MainWindow& main, const QString& address, const QString& delimiter,
                      QString& mac) {
    const quint32 destination = parseInetAddress(address);
    if (destination == 0) {
        return false;
    }
    std::array<quint8, 6> hardware{};
    quint32 length = static_cast<quint32>(hardware.size());
    const int result = main.platform().arp->sendArp(destination, hardware.data(), length);
    // The resolver's result code alone does not decide: an answer whose first four bytes are zero,
    // or whose length is zero, is refused too.
    const bool leadingZero =
        hardware[0] == 0 && hardware[1] == 0 && hardware[2] == 0 && hardware[3] == 0;
    if (result != 0 || leadingZero || length == 0) {
        return false;
    }
    // A length the 6-byte buffer cannot hold is not an address either: it formats as "".
    const std::string text = length <= hardware.size()
                                 ? FormatMacText(hardware.data(), length, delimiter.toStdString())
                                 : std::string();
    mac = QString::fromLatin1(text);
    main.sRemoteMacAddress2 = mac;
    return true;
}

} // namespace kestrova
