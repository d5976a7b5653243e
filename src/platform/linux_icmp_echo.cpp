#include "platform/icmp_echo.h"

#include "platform/core/icmp_status.h"
#include "platform/local_route.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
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

std::uint32_t elapsedUs(Clock::time_point start) {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

// A reply after `us` microseconds.
EchoResult replyAfter(std::uint32_t us) {
    return {kEchoReply, us / 1000, us};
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

// One echo request on the event loop: an ICMP socket watched by a notifier, or the system's
// ping program, and a precise deadline. It delivers its outcome once and deletes itself; as a
// child of the caller's context it dies with it, and the outcome is then never delivered.
class EchoOperation final : public QObject {
public:
    EchoOperation(QObject* context, quint32 destinationNetworkOrder, quint32 sourceNetworkOrder,
                  int timeoutMs, EchoDone done)
        : QObject(context), m_destination(destinationNetworkOrder), m_source(sourceNetworkOrder),
          m_timeoutMs(timeoutMs), m_done(std::move(done)) {
        m_deadline.setSingleShot(true);
        m_deadline.setTimerType(Qt::PreciseTimer);
        connect(&m_deadline, &QTimer::timeout, this, [this] { finish({kEchoTimedOut, 0}); });
    }
    ~EchoOperation() override {
        if (m_process) {
            m_process->disconnect(this);
            m_process->kill();
        }
    }

    // Sends over an ICMP socket of the type; false when such a socket is not allowed here.
    bool startSocket(int type) {
        m_raw = type == SOCK_RAW;
        const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
        if (fd < 0) {
            return false;
        }
        m_socket = std::make_unique<Descriptor>(fd);
        if (!bindIcmpSource(fd, m_source)) {
            finish({-1, 0, 0});
            return true;
        }
        const int on = 1;
        if (!m_raw) {
            // ICMP errors about our request reach a datagram socket only through its error queue.
            ::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof(on));
        }
        m_id = static_cast<std::uint16_t>(::getpid());
        m_sequence = nextSequence();
        const std::vector<std::uint8_t> request = buildEchoRequest(m_id, m_sequence, kPayload);
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_addr.s_addr = m_destination;
        m_localSource = m_source != 0 ? ntohl(m_source) : localSourceFor(m_destination);
        startClock();
        if (::sendto(fd, request.data(), request.size(), 0,
                     reinterpret_cast<const sockaddr*>(&destination), sizeof(destination)) < 0) {
            finish({sendErrorStatus(errno), 0});
            return true;
        }
        m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readable(); });
        return true;
    }

    // The system's ping program, for hosts that allow neither kind of ICMP socket to this user.
    void startProgram() {
        QString program = QStandardPaths::findExecutable(QStringLiteral("ping"));
        if (program.isEmpty()) {
            program = QStandardPaths::findExecutable(
                QStringLiteral("ping"), {QStringLiteral("/bin"), QStringLiteral("/usr/bin")});
        }
        if (program.isEmpty()) {
            finish({-1, 0});
            return;
        }
        m_process = new QProcess(this);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        connect(m_process, &QProcess::finished, this, [this] { programFinished(); });
        connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                finish({-1, 0});
            }
        });
        startClock();
        QStringList arguments = pingProgramArguments(dotted(m_destination), m_timeoutMs);
        if (m_source != 0) {
            arguments.prepend(dotted(m_source));
            arguments.prepend(QStringLiteral("-I"));
        }
        m_process->start(program, arguments);
    }

    // An outcome known before anything was sent, delivered from the loop all the same.
    void finishSoon(const EchoResult& result) {
        QTimer::singleShot(0, this, [this, result] { finish(result); });
    }

private:
    void startClock() {
        m_start = Clock::now();
        m_deadline.start(m_timeoutMs);
    }

    void readable() {
        if (m_finished) {
            return;
        }
        const int fd = m_socket->get();
        // Our own stack's "host unreachable" means no reply: the wait goes on to its end.
        if (const auto status = queuedError(fd, m_sequence, m_localSource)) {
            if (*status != kEchoTimedOut) {
                finish({*status, 0});
                return;
            }
        }
        std::uint8_t buffer[1500];
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof(from);
            const ssize_t length = ::recvfrom(fd, buffer, sizeof(buffer), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (length < 0) {
                return;
            }
            const EchoAnswer answer = classifyIcmpMessage(
                buffer, static_cast<std::size_t>(length), m_raw, m_id, m_sequence, !m_raw,
                ntohl(m_destination), ntohl(from.sin_addr.s_addr));
            if (answer.kind == EchoAnswer::Kind::Reply) {
                finish(replyAfter(elapsedUs(m_start)));
                return;
            }
            if (answer.kind == EchoAnswer::Kind::Error) {
                const qint32 status = statusOfError(answer.status, answer.offender, m_localSource);
                if (status != kEchoTimedOut) {
                    finish({status, 0});
                    return;
                }
            }
        }
    }

    void programFinished() {
        if (m_finished) {
            return;
        }
        const QByteArray output = m_process->readAll();
        const std::uint32_t source =
            m_source != 0 ? ntohl(m_source) : localSourceFor(m_destination);
        const PingProgramOutcome outcome = parsePingProgramOutput(
            std::string_view(output.constData(), static_cast<std::size_t>(output.size())),
            m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : 2,
            source != 0 ? dotted(htonl(source)).toStdString() : std::string());
        if (outcome.status == kEchoTimedOut) {
            // The program gives up early when our own stack already knows the neighbour is gone;
            // a ping without reply lasts its whole time-out all the same (the deadline ends it).
            return;
        }
        // The time ping measured itself; only a ping that prints none is bounded by its run.
        if (outcome.status != kEchoReply) {
            finish({outcome.status, 0, 0});
            return;
        }
        finish(replyAfter(outcome.hasTime ? outcome.roundTripUs : elapsedUs(m_start)));
    }

    void finish(const EchoResult& result) {
        if (m_finished) {
            return;
        }
        m_finished = true;
        m_deadline.stop();
        if (m_notifier) {
            m_notifier->setEnabled(false);
        }
        // Delivered from a fresh event: the receiver may delete our context, and with it us.
        QTimer::singleShot(0, this, [this, result] {
            const EchoDone done = std::move(m_done);
            deleteLater();
            if (done) {
                done(result);
            }
        });
    }

    static QString dotted(quint32 addressNetworkOrder) {
        in_addr address{};
        address.s_addr = addressNetworkOrder;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address, text, sizeof(text));
        return QString::fromLatin1(text);
    }

    static QStringList pingProgramArguments(const QString& address, int timeoutMs) {
        // Sixteen bytes of data: ping times only a request that carries its time stamp.
        return {QStringLiteral("-n"),
                QStringLiteral("-c"),
                QStringLiteral("1"),
                QStringLiteral("-W"),
                QString::number(timeoutMs / 1000.0, 'f', 3),
                QStringLiteral("-s"),
                QString::number(kProgramPayloadSize),
                address};
    }

    static constexpr int kProgramPayloadSize = 16;

    quint32 m_destination;
    quint32 m_source;
    int m_timeoutMs;
    EchoDone m_done;
    QTimer m_deadline;
    Clock::time_point m_start;
    bool m_finished = false;
    bool m_raw = false;
    std::uint16_t m_id = 0;
    std::uint16_t m_sequence = 0;
    std::uint32_t m_localSource = 0;
    std::unique_ptr<Descriptor> m_socket;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QProcess* m_process = nullptr;
};

class LinuxIcmpEcho final : public IcmpEcho {
public:
    explicit LinuxIcmpEcho(quint32 sourceNetworkOrder) : m_source(sourceNetworkOrder) {}
    bool startSocketLayer() override { return true; }
    void cleanSocketLayer() override {}

    void echo(quint32 addressNetworkOrder, int timeoutMs, QObject* context,
              EchoDone done) override {
        auto* operation = new EchoOperation(context, addressNetworkOrder, m_source,
                                            std::max(timeoutMs, 1), std::move(done));
        if (addressNetworkOrder == 0 || addressNetworkOrder == INADDR_NONE) {
            operation->finishSoon({-1, 0});
            return;
        }
        const std::optional<Method> pinned = pinnedMethod();
        // Datagram sockets need no privilege where ping_group_range admits the user's group;
        // raw sockets need CAP_NET_RAW.
        if ((!pinned || *pinned == Method::Datagram) && operation->startSocket(SOCK_DGRAM)) {
            return;
        }
        if ((!pinned || *pinned == Method::Raw) && operation->startSocket(SOCK_RAW)) {
            return;
        }
        if (!pinned || *pinned == Method::Program) {
            operation->startProgram();
            return;
        }
        operation->finishSoon({-1, 0});
    }

private:
    quint32 m_source;
};

} // namespace

std::unique_ptr<IcmpEcho> createSystemIcmpEcho(quint32 sourceNetworkOrder) {
    return std::make_unique<LinuxIcmpEcho>(sourceNetworkOrder);
}

bool bindIcmpSource(int fd, quint32 sourceNetworkOrder) {
    if (sourceNetworkOrder == 0) {
        return true;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = sourceNetworkOrder;
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0;
}

} // namespace kestrova
