#include "platform/arp_resolver.h"

#include "platform/arp_probe.h"

#include "platform/core/neighbour_state.h"
#include "platform/core/neighbour_table.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <arpa/inet.h>
#include <cstring>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kestrova {

namespace {

// Results as the classic SendARP call gives them.
constexpr int kNoError = 0;
constexpr int kGeneralFailure = 31;   // the neighbour table cannot be read
constexpr int kNoAnswer = 67;         // no neighbour answered
constexpr int kInvalidParameter = 87; // an address that is nobody

constexpr int kPollIntervalMs = 10;
// A neighbour that failed its check is asked again (broadcast) while the wait lasts.
constexpr int kProvokeIntervalMs = 1000;
constexpr quint16 kDiscardPort = 9;

using Hardware = std::array<std::uint8_t, 6>;

// The kernel's entries by netlink, with their states; nullopt when netlink cannot be used.
std::optional<std::vector<NeighbourState>> dumpNeighbours() {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return std::nullopt;
    }
    // The kernel answers a dump of its own table at once; the bound only guards against a hang.
    timeval bound{0, 20000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof(bound));
    struct {
        nlmsghdr header;
        ndmsg body;
    } request{};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = RTM_GETNEIGH;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ndm_family = AF_INET;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof(kernel)) < 0) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<NeighbourState> entries;
    alignas(nlmsghdr) std::uint8_t buffer[16384];
    bool finished = false;
    while (!finished) {
        const ssize_t length = ::recv(fd, buffer, sizeof(buffer), 0);
        if (length <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        const auto part =
            parseNeighbourMessages(buffer, static_cast<std::size_t>(length), finished);
        entries.insert(entries.end(), part.begin(), part.end());
    }
    ::close(fd);
    return entries;
}

// The current hardware address of the neighbour; readFailed when no table can be read. `held`
// (when given) gets the neighbour's entry whatever its state, from the same read of the table.
std::optional<Hardware> lookUp(std::uint32_t addressHostOrder, bool& readFailed,
                               std::optional<NeighbourState>* held = nullptr) {
    if (const auto entries = dumpNeighbours()) {
        for (const NeighbourState& entry : *entries) {
            if (entry.address != addressHostOrder) {
                continue;
            }
            if (held) {
                *held = entry;
            }
            if (confirmedNeighbour(entry)) {
                return entry.hardware;
            }
        }
        return std::nullopt;
    }
    // Without netlink only the text table is left, which does not tell a stale entry apart.
    QFile table(QStringLiteral("/proc/net/arp"));
    if (!table.open(QIODevice::ReadOnly)) {
        readFailed = true;
        return std::nullopt;
    }
    const QByteArray text = table.readAll();
    return findCompleteNeighbour(
        std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
        addressHostOrder);
}

// A one-byte datagram to the discard port: the kernel needs the neighbour to send it.
void sendDiscardDatagram(quint32 destinationNetworkOrder) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(kDiscardPort);
    destination.sin_addr.s_addr = destinationNetworkOrder;
    const char nothing = 0;
    ::sendto(fd, &nothing, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&destination),
             sizeof(destination));
    ::close(fd);
}

// Our own ARP request, where we may send one, has the answer of an entry the table holds within
// a round trip. Any datagram to the address makes the kernel ask for a hardware address it does
// not hold (the kernel takes no answer for an address it has no entry of), or check a stale
// entry again after its delay of 5 s. Not both for a stale entry: the datagram marks it as just
// used, and for a second the kernel then keeps its old address against any answer, a replaced
// device's included. `held`: the table holds an entry of the address. False when ours could not
// be sent.
bool provokeResolution(quint32 destinationNetworkOrder, bool held) {
    const bool asked = sendArpProbe(destinationNetworkOrder);
    if (!asked || !held) {
        sendDiscardDatagram(destinationNetworkOrder);
    }
    return asked;
}

// One resolution: looks at the table every few milliseconds until the entry is current or the
// wait is over, then delivers and deletes itself.
class ArpOperation final : public QObject {
public:
    ArpOperation(QObject* context, quint32 destinationNetworkOrder, int waitMs, ArpDone done,
                 std::optional<Hardware> expected = std::nullopt)
        : QObject(context), m_destination(destinationNetworkOrder), m_waitMs(waitMs),
          m_done(std::move(done)), m_expected(expected) {
        m_poll.setTimerType(Qt::PreciseTimer);
        m_poll.setInterval(kPollIntervalMs);
        connect(&m_poll, &QTimer::timeout, this, &ArpOperation::look);
    }

    void start() {
        m_clock.start();
        if (m_destination == 0 || m_destination == INADDR_NONE) {
            finish(kInvalidParameter, std::nullopt);
            return;
        }
        bool readFailed = false;
        std::optional<NeighbourState> held;
        const auto hardware = lookUp(ntohl(m_destination), readFailed, &held);
        if (hardware || readFailed) {
            finish(readFailed ? kGeneralFailure : kNoError, hardware);
            return;
        }
        const bool asked = provokeResolution(m_destination, held.has_value());
        if (!asked && m_expected && held && expectedNeighbour(*held, *m_expected)) {
            finish(kNoError, held->hardware);
            return;
        }
        m_lastProvoke = 0;
        m_poll.start();
    }

private:
    void look() {
        bool readFailed = false;
        std::optional<NeighbourState> held;
        const auto hardware = lookUp(ntohl(m_destination), readFailed, &held);
        if (hardware || readFailed) {
            finish(readFailed ? kGeneralFailure : kNoError, hardware);
        } else if (m_clock.elapsed() >= m_waitMs) {
            finish(kNoAnswer, std::nullopt);
        } else if (m_clock.elapsed() - m_lastProvoke >= kProvokeIntervalMs) {
            m_lastProvoke = m_clock.elapsed();
            provokeResolution(m_destination, held.has_value());
        }
    }

    void finish(int result, const std::optional<Hardware>& hardware) {
        m_poll.stop();
        ArpAnswer answer;
        answer.result = result;
        if (hardware && result == kNoError) {
            std::memcpy(answer.hardware.data(), hardware->data(), hardware->size());
            answer.length = static_cast<quint32>(hardware->size());
        }
        // Delivered from a fresh event: the receiver may delete our context, and with it us.
        QTimer::singleShot(0, this, [this, answer] {
            const ArpDone done = std::move(m_done);
            deleteLater();
            if (done) {
                done(answer);
            }
        });
    }

    quint32 m_destination;
    int m_waitMs;
    ArpDone m_done;
    QTimer m_poll;
    QElapsedTimer m_clock;
    qint64 m_lastProvoke = 0;
    std::optional<Hardware> m_expected;
};

class LinuxArpResolver final : public ArpResolver {
public:
    void resolve(quint32 destinationNetworkOrder, int waitMs, QObject* context,
                 ArpDone done) override {
        auto* operation =
            new ArpOperation(context, destinationNetworkOrder, waitMs, std::move(done));
        operation->start();
    }

    void resolveExpecting(quint32 destinationNetworkOrder, int waitMs,
                          const std::array<quint8, 6>& expected, QObject* context,
                          ArpDone done) override {
        auto* operation = new ArpOperation(context, destinationNetworkOrder, waitMs,
                                           std::move(done), Hardware(expected));
        operation->start();
    }

    void prime(quint32 destinationNetworkOrder) override {
        if (destinationNetworkOrder == 0 || destinationNetworkOrder == INADDR_NONE) {
            return;
        }
        bool readFailed = false;
        std::optional<NeighbourState> held;
        if (!lookUp(ntohl(destinationNetworkOrder), readFailed, &held) && !readFailed) {
            provokeResolution(destinationNetworkOrder, held.has_value());
        }
    }
};

} // namespace

std::unique_ptr<ArpResolver> createSystemArpResolver() {
    return std::make_unique<LinuxArpResolver>();
}

} // namespace kestrova
