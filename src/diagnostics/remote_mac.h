#pragma once

#include <QString>

namespace kestrova {

class MainWindow;

// One ARP resolution of the address text. On success the MAC text (pairs joined by the
// delimiter) goes to `mac` and to the main window's sRemoteMacAddress2; on failure `mac` is left
// as it was. A hardware address that is not 6 bytes long succeeds with an empty text.
bool ResolveRemoteMac(MainWindow& main, const QString& address, const QString& delimiter,
                      QString& mac);

} // namespace kestrova
