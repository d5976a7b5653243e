/*
 * Stands in for the network while keeping its timing: the ARP and ICMP fakes note what was asked
 * and deliver a prepared answer from a timer, and the UDP wrapper records each send before
 * deciding where it may go. A test element listens on real loopback sockets, turns a command into
 * its state and sends that state back as a feedback record. Commands and feedback have different
 * byte layouts, so the offsets in apply() and encodeFeedback() are not interchangeable.
 */
#include "support/fake_network.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>

#include <arpa/inet.h>

namespace kestrova::testing {

quint32 networkOrder(const QString& address) {
    return static_cast<quint32>(inet_addr(address.toLatin1().constData()));
}

void FakeArp::add(const QString& address, const QString& mac) {
    Answer answer;
    const QStringList pairs = mac.split(QLatin1Char(':'));
    // With fewer than six pairs the remaining bytes stay zero, and pairs after the sixth are
    // ignored; the length stays 6 either way.
    for (int i = 0; i < 6 && i < pairs.size(); ++i) {
        answer.bytes[static_cast<std::size_t>(i)] =
            static_cast<quint8>(pairs[i].toUInt(nullptr, 16));
    }
    set(address, answer);
}

void FakeArp::set(const QString& address, const Answer& answer) {
    m_table[networkOrder(address)] = answer;
}

void FakeArp::resolveExpecting(quint32 destinationNetworkOrder, int waitMs,
                               const std::array<quint8, 6>& hardware, QObject* context,
                               ArpDone done) {
    resolve(destinationNetworkOrder, waitMs, context, std::move(done));
    // resolve() has just appended an empty entry for this request, which is filled in here. Thus
    // `asked` and `expected` stay equally long and match index by index.
    expected.last() = hardware;
}

void FakeArp::resolve(quint32 destinationNetworkOrder, int, QObject* context, ArpDone done) {
    asked.append(destinationNetworkOrder);
    expected.append(std::nullopt);
    ArpAnswer answer;
    const auto found = m_table.constFind(destinationNetworkOrder);
    if (found == m_table.constEnd()) {
        answer.result = 67; // no neighbour answered
    } else {
        answer.result = found->result;
        answer.hardware = found->bytes;
        answer.length = found->length;
    }
    // Even with a delay of 0 the answer comes from a later turn of the event loop, not inside this
    // call, and it is dropped if the context is destroyed first. It was copied from the table
    // above, so changing the table during the delay does not alter it.
    QTimer::singleShot(delayMs, context, [answer, done = std::move(done)] { done(answer); });
}

void FakeIcmp::echo(quint32 addressNetworkOrder, int, QObject* context, EchoDone done) {
    echoed.append(addressNetworkOrder);
    QTimer::singleShot(delayMs, context,
                       [answer = result, done = std::move(done)] { done(answer); });
}

namespace {

// Starts an operation answered on the event loop and waits for its answer in a local loop.
template <typename Answer, typename Start> Answer waitForAnswer(Start start) {
    // The loop is also the context of the request. The answer must come after exec() has started,
    // because a quit() before that has no effect and the wait has no time limit of its own.
    QEventLoop loop;
    Answer outcome;
    start(&loop, [&](const Answer& answer) {
        outcome = answer;
        loop.quit();
    });
    loop.exec();
    return outcome;
}

} // namespace

EchoResult echoAndWait(IcmpEcho& icmp, quint32 addressNetworkOrder, int timeoutMs) {
    return waitForAnswer<EchoResult>([&](QObject* context, EchoDone done) {
        icmp.echo(addressNetworkOrder, timeoutMs, context, std::move(done));
    });
}

ArpAnswer resolveAndWait(ArpResolver& arp, quint32 addressNetworkOrder, int waitMs) {
    return waitForAnswer<ArpAnswer>([&](QObject* context, ArpDone done) {
        arp.resolve(addressNetworkOrder, waitMs, context, std::move(done));
    });
}

namespace {

// A valid IPv4 address outside loopback: the one kind of destination a test must never reach.
bool isOutside(const QString& host) {
    QHostAddress address;
    // False also for text that is not an IPv4 address; sendTo() hands such a host on to the real
    // endpoint.
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           !address.isLoopback();
}

class LoopbackUdpEndpoint final : public UdpEndpoint {
public:
    LoopbackUdpEndpoint(std::unique_ptr<UdpEndpoint> inner, LoopbackUdpFactory& factory)
        : m_inner(std::move(inner)), m_factory(factory) {
        // Signal to signal, so listeners on the wrapper hear what arrives at the inner endpoint.
        connect(m_inner.get(), &UdpEndpoint::datagramArrived, this, &UdpEndpoint::datagramArrived);
    }

    bool isOpen() const override { return m_inner->isOpen(); }
    void close() override { m_inner->close(); }
    bool bind(const QString& localAddress, quint16 localPort) override {
        return m_inner->bind(localAddress, localPort);
    }
    quint16 localPort() const override { return m_inner->localPort(); }
    QString errorString() const override { return m_inner->errorString(); }
    SendFailure lastSendFailure() const override { return m_inner->lastSendFailure(); }

    bool sendTo(const QString& host, quint16 port, const QByteArray& payload) override {
        // Recorded first, so dropped and failed sends are listed too, and a broadcast appears once
        // under its original address.
        m_factory.sent.append({host, port, payload});
        QStringList targets{host};
        if (host == QLatin1String("255.255.255.255")) {
            // Targets are not checked by isOutside(), so the test must list loopback addresses.
            // Two targets make two datagrams; an empty list sends nothing and still returns true.
            targets = m_factory.broadcastTargets;
        } else if (isOutside(host) && m_inner->isOpen()) {
            return true; // dropped; a closed socket still fails below as the real one would
        }
        bool ok = true;
        for (const QString& target : targets) {
            // The send stands before `&& ok`, so a failure at one target does not keep the others
            // from being tried.
            ok = m_inner->sendTo(target, port, payload) && ok;
        }
        return ok;
    }

private:
    std::unique_ptr<UdpEndpoint> m_inner;
    // The factory must outlive its endpoints, as each send writes to its list.
    LoopbackUdpFactory& m_factory;
};

} // namespace

std::unique_ptr<UdpEndpoint> LoopbackUdpFactory::create() {
    return std::make_unique<LoopbackUdpEndpoint>(m_real.create(), *this);
}

namespace {

void putAddress(QByteArray& bytes, int offset, const QString& text) {
    const quint32 value = QHostAddress(text).toIPv4Address();
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
}

QString addressAt(const QByteArray& bytes, int offset) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(bytes[offset]))
        .arg(quint8(bytes[offset + 1]))
        .arg(quint8(bytes[offset + 2]))
        .arg(quint8(bytes[offset + 3]));
}

} // namespace

QByteArray encodeFeedback(const ElementState& s) {
    const bool decoder = s.role == 2;
    QByteArray bytes(decoder ? 54 : 45, '\0');
    putAddress(bytes, 0, s.ip);
    putAddress(bytes, 4, s.mask);
    putAddress(bytes, 8, s.gw);
    putAddress(bytes, 12, s.remote);
    bytes[16] = static_cast<char>(s.input);
    bytes[17] = static_cast<char>(s.type);
    bytes[18] = static_cast<char>(s.tx);
    // Padded or cut to exactly 16 bytes, so that replace() keeps the record's length and the later
    // offsets hold.
    const QByteArray name = s.name.toLatin1().leftJustified(16, ' ', true);
    bytes.replace(19, 16, name);
    bytes[35] = static_cast<char>(s.role);
    for (int i = 0; i < 4; ++i) {
        bytes[36 + i] = static_cast<char>((quint32(s.serial) >> (24 - 8 * i)) & 0xFF);
    }
    // A decoder has one more byte at 40, which moves the next four fields up by one: verMajor is
    // at 41 for a decoder and at 40 otherwise. In a decoder's record bytes 48 to 52 stay zero.
    const int tail = decoder ? 41 : 40;
    if (decoder) {
        bytes[40] = static_cast<char>(s.atten);
    }
    bytes[tail] = static_cast<char>(s.verMajor);
    bytes[tail + 1] = static_cast<char>(s.verMinor);
    bytes[tail + 2] = static_cast<char>(s.sfn);
    bytes[tail + 3] = static_cast<char>(s.buffer);
    if (decoder) {
        bytes[45] = static_cast<char>(s.silDetMode);
        bytes[46] = static_cast<char>(s.silDetLevel);
        bytes[47] = static_cast<char>(s.silDetTime);
        bytes[53] = static_cast<char>(s.lowLatency);
    } else {
        bytes[44] = static_cast<char>(s.lowLatency);
    }
    return bytes;
}

ElementState loopbackDecoder() {
    ElementState s;
    s.ip = QStringLiteral("127.0.0.2");
    s.mask = QStringLiteral("255.255.255.0");
    s.gw = QStringLiteral("127.0.0.1");
    s.remote = QStringLiteral("239.255.255.239");
    s.type = 1;
    s.tx = 1;
    s.name = QStringLiteral("STUDIO");
    s.role = 2;
    s.serial = 4242;
    s.buffer = 10;
    s.atten = 20;
    s.silDetMode = 1;
    s.silDetLevel = 37;
    s.silDetTime = 43;
    return s;
}

QString databaseSection(const QString& mac, const ElementState& s, const QStringList& extraLines) {
    const bool decoder = s.role == 2;
    QStringList lines;
    // The section is named by the MAC without colons: 00:11:22:33:AA:BB gives [00112233AABB].
    lines << QStringLiteral("[%1]").arg(QString(mac).remove(QLatin1Char(':')));
    lines << QStringLiteral("NAME=%1").arg(
        s.name.toUpper().leftJustified(16, QLatin1Char(' '), true));
    lines << QStringLiteral("IP=") + s.ip << QStringLiteral("MASK=") + s.mask
          << QStringLiteral("GW=") + s.gw;
    lines << QStringLiteral("INPUT=%1").arg(s.input) << QStringLiteral("TYPE=%1").arg(s.type)
          << QStringLiteral("TX=%1").arg(s.tx);
    // The key depends on the state: a decoder, or any element with tx above 0, stores the address
    // under MULTI; only a non-decoder with tx 0 uses REMOTE.
    lines << (s.tx > 0 || decoder ? QStringLiteral("MULTI=") : QStringLiteral("REMOTE=")) +
                 s.remote;
    lines << QStringLiteral("ROLE=%1").arg(s.role) << QStringLiteral("SN=%1").arg(s.serial)
          << QStringLiteral("VER=%1.%2").arg(s.verMajor).arg(s.verMinor)
          << QStringLiteral("SFN=%1").arg(s.sfn) << QStringLiteral("BUF=%1").arg(s.buffer);
    if (decoder) {
        lines << QStringLiteral("ATT=%1").arg(s.atten) << QStringLiteral("SDM=%1").arg(s.silDetMode)
              << QStringLiteral("SDL=%1").arg(s.silDetLevel)
              << QStringLiteral("SDT=%1").arg(s.silDetTime);
    }
    lines << QStringLiteral("LLO=%1").arg(s.lowLatency);
    lines << extraLines;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

TestElement::TestElement(const QString& address, const ElementState& initial)
    : state(initial), m_address(address) {
    // Binding to the element's own address lets several elements and the program use the same port
    // number side by side. Failures are not reported here, so a test asks bound().
    m_nms.bind(QHostAddress(address), 2976);
    m_paging.bind(QHostAddress(address), 1901);
    connect(&m_nms, &QUdpSocket::readyRead, this, &TestElement::onCommand);
    connect(&m_paging, &QUdpSocket::readyRead, this, &TestElement::onPaging);
}

bool TestElement::bound() const {
    return m_nms.state() == QAbstractSocket::BoundState &&
           m_paging.state() == QAbstractSocket::BoundState;
}

void TestElement::sendRaw(const QByteArray& datagram) {
    m_nms.writeDatagram(datagram, QHostAddress(programAddress), 2976);
}

void TestElement::reply() {
    if (replyDelayMs > 0) {
        // The record is encoded when the timer fires, so it shows the state at that moment,
        // including commands applied during the delay.
        QTimer::singleShot(replyDelayMs, this, [this] { sendFeedback(); });
    } else {
        sendFeedback();
    }
}

void TestElement::onPaging() {
    while (m_paging.hasPendingDatagrams()) {
        const QByteArray request = m_paging.receiveDatagram().data();
        if (request == "IPMPXSTL TARVOLEN PAGING REQUEST") {
            // Counted even when answerPaging is off, so a test can tell that a silent element was
            // asked.
            ++pagingRequests;
            if (answerPaging) {
                reply();
            }
        }
    }
}

void TestElement::onCommand() {
    while (m_nms.hasPendingDatagrams()) {
        const QByteArray command = m_nms.receiveDatagram().data();
        // Other sizes are neither recorded nor answered. This check also keeps apply() within the
        // datagram, since it reads up to byte 36, or up to byte 40 when there are 41.
        if (command.size() != 37 && command.size() != 38 && command.size() != 41) {
            continue;
        }
        commands.append(command);
        if (answerCommands) {
            // Applied before replying, so the feedback carries the new values. With answerCommands
            // off the command is still recorded, but the state stays as it was.
            apply(command);
            reply();
        }
    }
}

void TestElement::apply(const QByteArray& c) {
    state.ip = addressAt(c, 0);
    state.mask = addressAt(c, 4);
    state.gw = addressAt(c, 8);
    state.remote = addressAt(c, 12);
    state.input = quint8(c[16]);
    state.type = quint8(c[17]);
    state.tx = quint8(c[18]);
    // Here sfn comes before the name, which therefore starts at 20; in a feedback record the name
    // starts at 19.
    state.sfn = quint8(c[19]);
    // The padding is kept: a name sent as STUDIO with ten spaces is stored with all 16 characters.
    state.name = QString::fromLatin1(c.mid(20, 16));
    // The size selects the layout, not state.role. The shorter forms leave the buffer and silDet
    // fields unchanged, and byte 37 of a 38-byte command is not read.
    if (c.size() == 41) {
        state.buffer = quint8(c[36]);
        state.silDetMode = quint8(c[37]);
        state.silDetLevel = quint8(c[38]);
        state.silDetTime = quint8(c[39]);
        state.lowLatency = quint8(c[40]);
    } else {
        state.lowLatency = quint8(c[36]);
    }
}

} // namespace kestrova::testing
