#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace kestrova {
class ArpResolutions;
class ArpResolver;
} // namespace kestrova

namespace kestrova::cli {

// The one place where kestrova-cli reaches the ICMP and ARP layers of the platform, so that a
// change of those layers is adapted here only.
//
// The MAC text ("02:4B:56:00:00:0B") of a neighbour on the local segment, tried about once a
// second until it is known or the time is over; nullopt when it never is.
std::optional<QString> neighbourMac(const QString& address, int timeoutMs);
// Discovery's resolutions of the answers' senders, the window's operation: each starts as its
// answer arrives (`answerArrived`), all at once, and `discoveredMac` waits for the one of an
// answer whose record is stored. An element that answers again is resolved again.
class DiscoveryNeighbours {
public:
    DiscoveryNeighbours();
    ~DiscoveryNeighbours();
    DiscoveryNeighbours(const DiscoveryNeighbours&) = delete;
    DiscoveryNeighbours& operator=(const DiscoveryNeighbours&) = delete;
    void answerArrived(const QString& address);
    std::optional<QString> discoveredMac(const QString& address);

private:
    std::unique_ptr<ArpResolver> m_resolver;
    std::unique_ptr<ArpResolutions> m_resolutions;
};

// One ICMP echo ("hello", as the window's ping sends it) and its outcome: status 0 for a reply
// with its round-trip time, otherwise the status of the window's table (-1: nothing sent, for
// 0.0.0.0, 255.255.255.255 or text that is no address).
struct EchoOutcome {
    int status = -1;
    quint32 roundTripUs = 0;
};
EchoOutcome echoOnce(const QString& address, int timeoutMs);
// The same echo without waiting: `done` runs from the event loop, not at all once `context` is
// gone.
void echoLater(const QString& address, int timeoutMs, quint32 sourceNetworkOrder, QObject* context,
               std::function<void(const EchoOutcome&)> done);

} // namespace kestrova::cli
