#pragma once

// Loopback stand-ins for the network around the program: ICMP and ARP fakes, a UDP factory that
// keeps every datagram on loopback, and test elements that answer like real ones.

#include "platform/arp_resolver.h"
#include "platform/icmp_echo.h"
#include "platform/udp_endpoint.h"
#include "support/fake_platform.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUdpSocket>

#include <array>
#include <memory>

namespace kestrova::testing {

// inet_addr of a dotted text (network byte order).
quint32 networkOrder(const QString& address);

// Echo requests answered as the test says after delayMs, never sent.
class FakeIcmp final : public IcmpEcho {
public:
    bool socketsAvailable = true;
    EchoResult result{0, 1};
    int delayMs = 0;
    QList<quint32> echoed; // destinations, network byte order
    int starts = 0;
    int cleanUps = 0;

    bool startSocketLayer() override {
        ++starts;
        return socketsAvailable;
    }
    void cleanSocketLayer() override { ++cleanUps; }
    void echo(quint32 addressNetworkOrder, int, QObject* context, EchoDone done) override;
};

// The outcome of one echo, waited for in a local event loop (tests and tools only).
EchoResult echoAndWait(IcmpEcho& icmp, quint32 addressNetworkOrder, int timeoutMs);
// The answer of one resolution, waited for in a local event loop (tests and tools only).
ArpAnswer resolveAndWait(ArpResolver& arp, quint32 addressNetworkOrder, int waitMs = kArpWaitMs);

// A neighbour table the test fills; anything else is unknown.
class FakeArp final : public ArpResolver {
public:
    struct Answer {
        int result = 0;
        std::array<quint8, 6> bytes{};
        quint32 length = 6;
    };
    // A neighbour with a complete 6-byte address given as MAC text ("00:1A:2B:3C:4D:5E").
    void add(const QString& address, const QString& mac);
    void set(const QString& address, const Answer& answer);
    void clear() { m_table.clear(); }

    QList<quint32> asked; // destinations, network byte order
    // For each resolution asked, the hardware address its caller expected (none: a plain one).
    QList<std::optional<std::array<quint8, 6>>> expected;
    int delayMs = 0; // until the answer comes

    void resolve(quint32 destinationNetworkOrder, int waitMs, QObject* context,
                 ArpDone done) override;
    void resolveExpecting(quint32 destinationNetworkOrder, int waitMs,
                          const std::array<quint8, 6>& hardware, QObject* context,
                          ArpDone done) override;

private:
    QMap<quint32, Answer> m_table;
};

// Real UDP sockets, but nothing leaves loopback: a send to the limited broadcast address goes to
// each of `broadcastTargets` instead, and a send to any other non-loopback address is dropped.
// Every send is recorded as the program made it.
class LoopbackUdpFactory final : public UdpEndpointFactory {
public:
    struct Sent {
        QString host;
        quint16 port;
        QByteArray payload;
    };
    QStringList broadcastTargets;
    QList<Sent> sent;

    std::unique_ptr<UdpEndpoint> create() override;

private:
    QtUdpEndpointFactory m_real;
};

// What a test element reports about itself.
struct ElementState {
    QString ip, mask = QStringLiteral("255.0.0.0"), gw = QStringLiteral("127.0.0.1"), remote;
    quint8 input = 0, type = 0, tx = 0;
    QString name;
    quint8 role = 1;
    qint32 serial = 1;
    quint8 verMajor = 3, verMinor = 5;
    quint8 sfn = 0, buffer = 0, atten = 0, silDetMode = 0, silDetLevel = 0, silDetTime = 0;
    quint8 lowLatency = 0;
};

// A decoder at 127.0.0.2 named "STUDIO", multicast, with routing "Force internal".
ElementState loopbackDecoder();

// The feedback record of a state: 54 bytes for a decoder (role 2), 45 bytes otherwise.
QByteArray encodeFeedback(const ElementState& state);

// The nms.ini section of an element as discovery stores it (LF line ends), plus extra lines.
QString databaseSection(const QString& mac, const ElementState& state,
                        const QStringList& extraLines = {});

// An element on a loopback address: answers the paging request (port 1901) and configuration
// commands (port 2976) with its feedback record, sent from its port 2976 to the program.
class TestElement : public QObject {
    Q_OBJECT
public:
    TestElement(const QString& address, const ElementState& state);
    bool bound() const;

    ElementState state;
    QString programAddress = QStringLiteral("127.0.0.1");
    bool answerPaging = true;
    bool answerCommands = true;
    int replyDelayMs = 0;
    int pagingRequests = 0;
    QList<QByteArray> commands; // configuration commands as received

    void sendFeedback() { sendRaw(encodeFeedback(state)); }
    void sendRaw(const QByteArray& datagram);

private:
    void onPaging();
    void onCommand();
    void reply();
    void apply(const QByteArray& command);

    QString m_address;
    QUdpSocket m_nms;    // port 2976
    QUdpSocket m_paging; // port 1901
};

} // namespace kestrova::testing
