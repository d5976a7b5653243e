/*
 * Turns the callback-driven ARP and ICMP layers into calls that plain command code can use.
 * neighbourMac, discoveredMac and echoOnce start an operation and run a local event loop until the
 * callback has copied the answer, while echoLater returns at once and passes the outcome to its
 * caller's function. Address texts go through networkOrder first, where 0 stands for unusable.
 * While a local loop waits, other timers and handlers of the program can run too.
 */
#include "cli/neighbour_adapter.h"

#include "platform/arp_resolutions.h"
#include "platform/arp_resolver.h"
#include "platform/core/ping_status.h"
#include "platform/icmp_echo.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>

#include <arpa/inet.h>
#include <utility>

namespace kestrova::cli {

namespace {

constexpr int kRetryMs = 1000;

// An answer as the window's MAC retrieval takes it: a 6-byte address whose first four bytes are
// not all zero.
std::optional<QString> macText(const ArpAnswer& answer) {
    const auto& hardware = answer.hardware;
    // The length is checked before the bytes are judged. Only the first four count:
    // 00:00:00:00:12:34 is refused, 00:00:00:01:00:00 is taken.
    if (answer.result != 0 || answer.length != 6 ||
        (hardware[0] == 0 && hardware[1] == 0 && hardware[2] == 0 && hardware[3] == 0)) {
        return std::nullopt;
    }
    return QString::fromLatin1(FormatMacText(hardware.data(), answer.length, ":"));
}

// A command-line tool has nothing else to do meanwhile, so it waits in a loop of its own for
// the resolver's answer.
std::optional<QString> resolveOnce(ArpResolver& resolver, quint32 destination) {
    ArpAnswer answer;
    // A result other than 0 reads as no MAC in macText, so a loop that ends without an answer
    // gives nullopt.
    answer.result = -1;
    QEventLoop loop;
    // quit() acts only on a running loop, so the answer has to come from the event loop and not
    // from inside resolve().
    resolver.resolve(destination, kArpWaitMs, &loop, [&](const ArpAnswer& given) {
        answer = given;
        loop.quit();
    });
    loop.exec();
    return macText(answer);
}

} // namespace

// The address in network byte order; 0 for text that is no IPv4 address.
static quint32 networkOrder(const QString& address) {
    // IPv6 text parses as well, hence the protocol check. The all-zero address also yields 0 and
    // so counts as unusable.
    QHostAddress host;
    if (!host.setAddress(address) || host.protocol() != QAbstractSocket::IPv4Protocol) {
        return 0;
    }
    return htonl(host.toIPv4Address());
}

std::optional<QString> neighbourMac(const QString& address, int timeoutMs) {
    const quint32 destination = networkOrder(address);
    if (destination == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<ArpResolver> resolver = createSystemArpResolver();
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (std::optional<QString> mac = resolveOnce(*resolver, destination)) {
            return mac;
        }
        // Checked only between tries, so one try is made even with a timeout of 0 and the last may
        // end past the deadline. With 2500 ms and tries of 200 ms, they start at about 0, 1200 and
        // 2400.
        if (deadline.remainingTime() < kRetryMs) {
            return std::nullopt;
        }
        QEventLoop pause;
        QTimer::singleShot(kRetryMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// m_resolutions refers to the resolver, so m_resolver is declared first: built before it and
// destroyed after it.
DiscoveryNeighbours::DiscoveryNeighbours()
    : m_resolver(createSystemArpResolver()),
      m_resolutions(std::make_unique<ArpResolutions>(*m_resolver, kDiscoveryArpWaitMs)) {}

// Defined here, where both ARP types are complete, as unique_ptr needs to delete them.
DiscoveryNeighbours::~DiscoveryNeighbours() = default;

void DiscoveryNeighbours::answerArrived(const QString& address) {
    if (const quint32 destination = networkOrder(address); destination != 0) {
        m_resolutions->start(destination);
    }
}

std::optional<QString> DiscoveryNeighbours::discoveredMac(const QString& address) {
    const quint32 destination = networkOrder(address);
    if (destination == 0) {
        return std::nullopt;
    }
    ArpAnswer answer;
    answer.result = -1;
    QEventLoop loop;
    m_resolutions->take(destination, &loop, [&](const ArpAnswer& given) {
        answer = given;
        loop.quit();
    });
    loop.exec();
    return macText(answer);
}

} // namespace kestrova::cli

namespace kestrova::cli {

EchoOutcome echoOnce(const QString& address, int timeoutMs) {
    const quint32 destination = networkOrder(address);
    if (destination == 0 || destination == 0xFFFFFFFFu) {
        return {};
    }
    const std::unique_ptr<IcmpEcho> icmp = createSystemIcmpEcho();
    if (!icmp->startSocketLayer()) {
        return {};
    }
    EchoResult result;
    QEventLoop loop;
    icmp->echo(destination, timeoutMs, &loop, [&](const EchoResult& given) {
        result = given;
        loop.quit();
    });
    loop.exec();
    icmp->cleanSocketLayer();
    return {result.status, result.roundTripUs};
}

void echoLater(const QString& address, int timeoutMs, quint32 sourceNetworkOrder, QObject* context,
               std::function<void(const EchoOutcome&)> done) {
    const quint32 destination = networkOrder(address);
    if (destination == 0 || destination == 0xFFFFFFFFu) {
        // Even a refusal arrives through the event loop. PingRun relies on this: a callback from
        // inside its send loop could bring its count of outstanding echoes to 0 too early.
        QTimer::singleShot(0, context, [done = std::move(done)] { done({}); });
        return;
    }
    // Each echo is an operation of its own under `context`: the layer keeps nothing.
    createSystemIcmpEcho(sourceNetworkOrder)
        ->echo(destination, timeoutMs, context, [done = std::move(done)](const EchoResult& result) {
            done({result.status, result.roundTripUs});
        });
}

} // namespace kestrova::cli
