#pragma once

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace kestrova {

class ArpResolver;
struct ArpAnswer;

using MacDone = std::function<void(const std::optional<QString>&)>;

// The MAC text of one resolution's answer, as ResolveRemoteMac gives it.
std::optional<QString> macOfAnswer(const ArpAnswer& answer, const QString& delimiter);

// One ARP resolution of the address text, waiting for the kernel about waitMs. `done` gets the
// MAC text (pairs joined by the delimiter), or nullopt on failure; a hardware address that is
// not 6 bytes long succeeds with an empty text. "0.0.0.0" fails without asking anyone. `done`
// runs from the event loop, unless `context` is gone by then. `expectedMac` (MAC text): the
// element stored there has just answered an echo (ArpResolver::resolveExpecting).
void ResolveRemoteMac(ArpResolver& arp, const QString& address, const QString& delimiter,
                      int waitMs, QObject* context, MacDone done,
                      const std::optional<QString>& expectedMac = std::nullopt);

} // namespace kestrova
