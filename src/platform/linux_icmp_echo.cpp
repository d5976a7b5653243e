#include "platform/icmp_echo.h"

#include "diagnostics/core/icmp_status.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace kestrova {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kPayload = "hello";

// How the echo is sent. KESTROVA_ICMP_METHOD ("datagram", "raw", "program") pins one, for
// tests and for tracking down a host where the automatic choice misbehaves.
enum class Method { Datagram, Raw, Program };

std::optional<Method> pinnedMethod() {
    const char* value = std::getenv("KESTROVA_ICMP_METHOD");
    if (!value) {
        return std::nullopt;
    }
    const std::string_view text(value);
    if (text == "datagram") {
        return Method::Datagram;
    }
    if (text == "raw") {
        return Method::Raw;
    }
    if (text == "program") {
        return Method::Program;
    }
    return std::nullopt;
}

// Sequence numbers differ from echo to echo, so a late reply never answers a later request.
std::uint16_t nextSequence() {
    static std::atomic<std::uint16_t> sequence{static_cast<std::uint16_t>(::getpid())};
    return ++sequence;
}

std::uint32_t elapsedMs(Clock::time_point start) {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A sendto() refused at once by the local stack.
qint32 sendErrorStatus(int error) {
    switch (error) {
    case ENETUNREACH:
        return 11002;
    case EHOSTUNREACH:
        return 11003;
    default:
        return kEchoGeneralFailure;
    }
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The address a packet to the destination leaves from (host order), 0 when there is no route.
// A connected UDP socket tells it without sending anything.
std::uint32_t localSourceFor(quint32 destinationNetworkOrder) {
    const Descriptor probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(9);
    destination.sin_addr.s_addr = destinationNetworkOrder;
    sockaddr_in source{};
    socklen_t sourceLength = sizeof(source);
    if (probe.get() < 0 ||
        ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&destination),
                  sizeof(destination)) != 0 ||
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&source), &sourceLength) != 0) {
        return 0;
    }
    return ntohl(source.sin_addr.s_addr);
}

// The ICMP error the kernel queued for a datagram socket (IP_RECVERR), if it is ours.
std::optional<qint32> queuedError(int fd, std::uint16_t sequence, std::uint32_t localSource) {
    std::uint8_t quoted[64];
    alignas(cmsghdr) char control[512];
    iovec io{quoted, sizeof(quoted)};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    const ssize_t length = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (length < 0) {
        return std::nullopt;
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_IP || header->cmsg_type != IP_RECVERR) {
            continue;
        }
        const auto* error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(header));
        // The queued data is the request the error quotes.
        const bool ours = length >= 8 && ((quoted[6] << 8) | quoted[7]) == sequence;
        if (!ours) {
            return std::nullopt;
        }
        if (error->ee_origin == SO_EE_ORIGIN_ICMP) {
            const auto* offender = reinterpret_cast<const sockaddr_in*>(SO_EE_OFFENDER(error));
            const std::uint32_t sender =
                offender->sin_family == AF_INET ? ntohl(offender->sin_addr.s_addr) : 0;
            return statusOfError(icmpErrorStatus(error->ee_type, error->ee_code), sender,
                                 localSource);
        }
        return sendErrorStatus(static_cast<int>(error->ee_errno));
    }
    return std::nullopt;
}

// Waits for the answer to one request sent on fd: a reply, an ICMP error or the time-out.
EchoResult awaitAnswer(int fd, bool raw, std::uint16_t id, std::uint16_t sequence,
                       std::uint32_t localSource, Clock::time_point start,
                       Clock::time_point deadline) {
    std::uint8_t buffer[1500];
    for (;;) {
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0) {
            return {kEchoTimedOut, 0};
        }
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(remaining));
        if (ready < 0 && errno != EINTR) {
            return {kEchoGeneralFailure, 0};
        }
        if (ready <= 0) {
            continue;
        }
        if (watched.revents & POLLERR) {
            // Our own stack's "host unreachable" means no reply: the wait goes on to its end.
            const auto status = queuedError(fd, sequence, localSource);
            if (status && *status != kEchoTimedOut) {
                return {*status, 0};
            }
        }
        if (!(watched.revents & POLLIN)) {
            continue;
        }
        const ssize_t length = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (length < 0) {
            continue;
        }
        const EchoAnswer answer =
            classifyIcmpMessage(buffer, static_cast<std::size_t>(length), raw, id, sequence, !raw);
        if (answer.kind == EchoAnswer::Kind::Reply) {
            return {kEchoReply, elapsedMs(start)};
        }
        if (answer.kind == EchoAnswer::Kind::Error) {
            const qint32 status = statusOfError(answer.status, answer.offender, localSource);
            if (status != kEchoTimedOut) {
                return {status, 0};
            }
        }
    }
}

// One echo over an ICMP socket of the given type; nullopt when such a socket is not allowed.
std::optional<EchoResult> socketEcho(int type, quint32 addressNetworkOrder, int timeoutMs) {
    const bool raw = type == SOCK_RAW;
    const Descriptor socket(::socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (socket.get() < 0) {
        return std::nullopt;
    }
    const int on = 1;
    if (!raw) {
        // ICMP errors about our request reach a datagram socket only through its error queue.
        ::setsockopt(socket.get(), SOL_IP, IP_RECVERR, &on, sizeof(on));
    }
    const std::uint16_t id = static_cast<std::uint16_t>(::getpid());
    const std::uint16_t sequence = nextSequence();
    const std::vector<std::uint8_t> request = buildEchoRequest(id, sequence, kPayload);
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = addressNetworkOrder;
    const std::uint32_t localSource = localSourceFor(addressNetworkOrder);
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::milliseconds(timeoutMs);
    if (::sendto(socket.get(), request.data(), request.size(), 0,
                 reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) < 0) {
        return EchoResult{sendErrorStatus(errno), 0};
    }
    return awaitAnswer(socket.get(), raw, id, sequence, localSource, start, deadline);
}

// The system's ping program, for hosts that allow neither kind of ICMP socket to this user.
EchoResult programEcho(quint32 addressNetworkOrder, int timeoutMs) {
    QString program = QStandardPaths::findExecutable(QStringLiteral("ping"));
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(
            QStringLiteral("ping"), {QStringLiteral("/bin"), QStringLiteral("/usr/bin")});
    }
    if (program.isEmpty()) {
        return {-1, 0};
    }
    in_addr address{};
    address.s_addr = addressNetworkOrder;
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, dotted, sizeof(dotted));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Five bytes of data: the pattern "hello" and no time stamp.
    const QStringList arguments = {QStringLiteral("-n"),
                                   QStringLiteral("-c"),
                                   QStringLiteral("1"),
                                   QStringLiteral("-W"),
                                   QString::number(timeoutMs / 1000.0, 'f', 3),
                                   QStringLiteral("-s"),
                                   QString::number(kPayload.size()),
                                   QStringLiteral("-p"),
                                   QStringLiteral("68656c6c6f"),
                                   QString::fromLatin1(dotted)};
    const Clock::time_point start = Clock::now();
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        return {-1, 0};
    }
    if (!process.waitForFinished(timeoutMs + 2000)) {
        process.kill();
        process.waitForFinished(1000);
        return {kEchoTimedOut, 0};
    }
    const std::uint32_t wallMs = elapsedMs(start);
    if (process.exitStatus() != QProcess::NormalExit) {
        return {kEchoGeneralFailure, 0};
    }
    const QByteArray output = process.readAll();
    in_addr source{};
    source.s_addr = htonl(localSourceFor(addressNetworkOrder));
    char sourceText[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &source, sourceText, sizeof(sourceText));
    const PingProgramOutcome outcome = parsePingProgramOutput(
        std::string_view(output.constData(), static_cast<std::size_t>(output.size())),
        process.exitCode(), source.s_addr != 0 ? sourceText : "");
    if (outcome.status == kEchoTimedOut) {
        // The program gives up early when our own stack already knows the neighbour is gone;
        // a ping without reply lasts its whole time-out all the same.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(timeoutMs));
        return {kEchoTimedOut, 0};
    }
    // Without a time stamp in the data the program prints no time: the whole run is the bound.
    const std::uint32_t roundTrip = outcome.hasTime ? outcome.roundTripMs : wallMs;
    return {outcome.status, outcome.status == kEchoReply ? roundTrip : 0};
}

class LinuxIcmpEcho final : public IcmpEcho {
public:
    bool startSocketLayer() override { return true; }
    void cleanSocketLayer() override {}

    EchoResult echo(quint32 addressNetworkOrder, int timeoutMs) override {
        if (addressNetworkOrder == 0 || addressNetworkOrder == INADDR_NONE) {
            return {-1, 0};
        }
        timeoutMs = std::max(timeoutMs, 1);
        const std::optional<Method> pinned = pinnedMethod();
        // Datagram sockets need no privilege where ping_group_range admits the user's group;
        // raw sockets need CAP_NET_RAW.
        if (!pinned || *pinned == Method::Datagram) {
            if (const auto result = socketEcho(SOCK_DGRAM, addressNetworkOrder, timeoutMs)) {
                return *result;
            }
        }
        if (!pinned || *pinned == Method::Raw) {
            if (const auto result = socketEcho(SOCK_RAW, addressNetworkOrder, timeoutMs)) {
                return *result;
            }
        }
        if (!pinned || *pinned == Method::Program) {
            return programEcho(addressNetworkOrder, timeoutMs);
        }
        return {-1, 0};
    }
};

} // namespace

std::unique_ptr<IcmpEcho> createSystemIcmpEcho() {
    return std::make_unique<LinuxIcmpEcho>();
}

} // namespace kestrova
