/*
 * Sends ICMP echo requests to many hosts and turns what comes back into replied and unreachable
 * signals. createSystemEchoSocket tries a datagram socket, then a raw one, and otherwise hands
 * each request to IcmpEcho through PerEchoSocket. An IcmpSocket must be opened and bound before
 * send; from then on its notifier calls readable, which takes queued errors first and ordinary
 * messages after them. No request is remembered here, and one that stays unanswered gives no
 * signal, so the caller has to keep its own time limit.
 */
#include "platform/echo_socket.h"

#include "platform/core/icmp_status.h"
#include "platform/core/ping_status.h"
#include "platform/icmp_echo.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrova {

namespace {

constexpr std::string_view kPayload = "hello";
// Each fallback echo has its own limit, so several can be out at the same time.
constexpr int kFallbackTimeoutMs = 4000;

QString statusReason(qint32 status) {
    return QString::fromStdString(PingStatusText(status));
}

class IcmpSocket final : public EchoSocket {
public:
    ~IcmpSocket() override {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    // False means this kind of socket cannot be had and another may be tried. True with bound()
    // false means the socket exists but lacks the source address; it then has no id or notifier
    // and must not be used for sending.
    bool open(int type, quint32 sourceNetworkOrder) {
        m_fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
        if (m_fd < 0) {
            return false;
        }
        m_bound = bindIcmpSource(m_fd, sourceNetworkOrder);
        if (!m_bound) {
            return true;
        }
        m_raw = type == SOCK_RAW;
        if (!m_raw) {
            // ICMP errors about our requests reach a datagram socket only through its error queue.
            const int on = 1;
            ::setsockopt(m_fd, SOL_IP, IP_RECVERR, &on, sizeof(on));
        }
        // The cast keeps the low 16 bits, the width of the ICMP id field: process 0x12345 gives
        // 0x680D. readable compares it on a raw socket.
        m_id = static_cast<quint16>(::getpid() ^ 0x4B48);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readable(); });
        return true;
    }

    // False when the socket could not take the local address asked for.
    bool bound() const { return m_bound; }

    QString send(quint32 addressHostOrder, quint16 sequence) override {
        const std::vector<std::uint8_t> request = buildEchoRequest(m_id, sequence, kPayload);
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_addr.s_addr = htonl(addressHostOrder);
        if (::sendto(m_fd, request.data(), request.size(), 0,
                     reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) < 0) {
            return QString::fromLocal8Bit(std::strerror(errno));
        }
        return {};
    }

private:
    void readable() {
        // Queued errors keep the descriptor ready, so leaving them unread would make the notifier
        // fire again and again.
        readErrors();
        std::uint8_t buffer[1500];
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            const ssize_t length = ::recvfrom(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (length < 0) {
                // An empty queue ends the loop here, as does any other receive error; the notifier
                // calls again when more arrives.
                return;
            }
            // m_raw is passed on because a raw IPv4 socket delivers the IP header before the ICMP
            // message, while a datagram socket starts at the ICMP message.
            const EchoMessage message = readEchoMessage(buffer, static_cast<std::size_t>(length),
                                                        m_raw, ntohl(from.sin_addr.s_addr));
            // A raw socket sees every echo reply of the host: only ours are taken (a datagram
            // socket's kernel-chosen id is ours by construction).
            if (m_raw && message.id != m_id) {
                continue;
            }
            // Other kinds are dropped; a raw socket also sees echo requests, such as our own to an
            // address of this host.
            if (message.kind == EchoMessage::Kind::Reply) {
                Q_EMIT replied(message.address, message.sequence);
            } else if (message.kind == EchoMessage::Kind::Error) {
                Q_EMIT unreachable(message.address, statusReason(message.status));
            }
        }
    }

    // A datagram socket's queued ICMP errors: the request's destination is the message's name.
    void readErrors() {
        // A raw socket gets ICMP errors as ordinary messages, which readable handles.
        if (m_raw) {
            return;
        }
        for (;;) {
            // The quoted request is received but not used: the address and the control data say
            // enough.
            std::uint8_t quoted[64];
            alignas(cmsghdr) char control[512];
            sockaddr_in destination{};
            iovec io{quoted, sizeof(quoted)};
            // Built anew on each pass, because recvmsg overwrites the name and control lengths
            // with what it returned.
            msghdr message{};
            message.msg_name = &destination;
            message.msg_namelen = sizeof(destination);
            message.msg_iov = &io;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            if (::recvmsg(m_fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) {
                return;
            }
            for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
                 header = CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level != SOL_IP || header->cmsg_type != IP_RECVERR) {
                    continue;
                }
                const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(header));
                // Only an error of ICMP origin has a type and code to translate; one raised by the
                // local host is told by its errno.
                const QString reason =
                    error->ee_origin == SO_EE_ORIGIN_ICMP
                        ? statusReason(icmpErrorStatus(error->ee_type, error->ee_code))
                        : QString::fromLocal8Bit(std::strerror(static_cast<int>(error->ee_errno)));
                Q_EMIT unreachable(ntohl(destination.sin_addr.s_addr), reason);
            }
        }
    }

    int m_fd = -1;
    bool m_raw = false;
    bool m_bound = true;
    quint16 m_id = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Where this user may open no ICMP socket: one echo of the platform's (the ping program) each.
class PerEchoSocket final : public EchoSocket {
public:
    explicit PerEchoSocket(IcmpEcho& icmp) : m_icmp(icmp) {}

    QString send(quint32 addressHostOrder, quint16 sequence) override {
        // Passing this as the context keeps the callback from running after the socket is
        // destroyed. The address and sequence are captured because the result holds neither.
        m_icmp.echo(htonl(addressHostOrder), kFallbackTimeoutMs, this,
                    [this, addressHostOrder, sequence](const EchoResult& result) {
                        if (result.status == kEchoReply) {
                            Q_EMIT replied(addressHostOrder, sequence);
                        } else if (result.status != kEchoTimedOut && result.status != -1) {
                            Q_EMIT unreachable(addressHostOrder, statusReason(result.status));
                        }
                    });
        return {};
    }

private:
    // Held by reference: the IcmpEcho must outlive this socket.
    IcmpEcho& m_icmp;
};

} // namespace

std::unique_ptr<EchoSocket> createSystemEchoSocket(IcmpEcho& fallback, quint32 sourceNetworkOrder) {
    // Datagram sockets need no privilege where ping_group_range admits the user's group; raw
    // sockets need CAP_NET_RAW.
    for (const int type : {SOCK_DGRAM, SOCK_RAW}) {
        auto socket = std::make_unique<IcmpSocket>();
        if (socket->open(type, sourceNetworkOrder)) {
            // A missing source address ends the search; going on to the fallback would hide it
            // from the caller.
            if (!socket->bound()) {
                return nullptr;
            }
            return socket;
        }
    }
    // The source address is not passed on here, so the fallback must have been created with the
    // same one.
    return std::make_unique<PerEchoSocket>(fallback);
}

} // namespace kestrova
