#pragma once

#include <QtGlobal>

#include <array>
#include <functional>
#include <memory>

class QObject;

namespace kestrova {

// What one resolution gave, as the classic SendARP call reports it: result 0 on success, with
// `length` bytes of the hardware address.
struct ArpAnswer {
    int result = 0;
    std::array<quint8, 6> hardware{};
    quint32 length = 0;
};

using ArpDone = std::function<void(const ArpAnswer&)>;

// The neighbour's hardware address, as the kernel knows it or learns it by ARP.
class ArpResolver {
public:
    virtual ~ArpResolver() = default;
    // Resolves the IPv4 address (network byte order, 0 and all ones are nobody) and returns at
    // once; a known address not confirmed current is resolved again. `done` runs once, from the
    // event loop, within about waitMs; not at all when `context` is destroyed first.
    virtual void resolve(quint32 destinationNetworkOrder, int waitMs, QObject* context,
                         ArpDone done) = 0;
    // Has the kernel start checking the address now when its entry is not current, so that a
    // resolution made later finds it done. Sends at most one datagram; never waits.
    virtual void prime(quint32 destinationNetworkOrder) { Q_UNUSED(destinationNetworkOrder); }
    // The same resolution for an element known to hold `expected` that has just answered an
    // echo: where the program may not send an ARP request of its own, an entry the kernel has
    // yet to check again is taken when it holds `expected` (see expectedNeighbour).
    virtual void resolveExpecting(quint32 destinationNetworkOrder, int waitMs,
                                  const std::array<quint8, 6>& expected, QObject* context,
                                  ArpDone done) {
        Q_UNUSED(expected);
        resolve(destinationNetworkOrder, waitMs, context, std::move(done));
    }
};

// How long one resolution waits for the kernel by default.
constexpr int kArpWaitMs = 500;
// Discovery makes one ARP attempt per answer; an entry the kernel must check again first (a
// stale one) takes it several seconds.
constexpr int kDiscoveryArpWaitMs = 7000;

std::unique_ptr<ArpResolver> createSystemArpResolver();

} // namespace kestrova
