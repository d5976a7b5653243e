/*
 * Emulates one network audio element over UDP: it binds its ports, turns each datagram into a
 * change of m_options.settings or an answer built from them, and counts what arrived. start() must
 * succeed first, and the Qt event loop must run afterwards, because received datagrams are queued
 * to their handlers. Protocol handlers pass through lost() and reply through answer(), which apply
 * the configured faults; the test control channel bypasses both, so it stays usable while faults
 * are active. A configuration command can also move the interface address and re-bind the unicast
 * sockets before its feedback leaves.
 */
#include "element.h"

#include "element_wire.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUdpSocket>

#include <cstdio>

namespace kestrova::element {

namespace {

constexpr quint16 kPagingPort = 1901;
// Configuration commands arrive on this port, and feedback records are also sent to it on the
// receiving host.
constexpr quint16 kNmsPort = 2976;
constexpr quint16 kControlPort = 2977;
constexpr quint16 kDiagnosticsPort = 2978;
const QByteArray kPagingRequest = QByteArrayLiteral("IPMPXSTL TARVOLEN PAGING REQUEST");

QByteArray toBytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

// Gives a view without copying: the pointer is valid only while the array lives unchanged, so
// callers keep the datagram's bytes in a local variable.
const std::uint8_t* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

// The dash keeps the value visible in key=value output when nothing has been recorded; bytes 53 00
// 0A become "53000A".
QString hexOrDash(const QByteArray& bytes) {
    return bytes.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace

Element::Element(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_random(std::random_device{}()) {
    // Counters need a running clock even if no RstStats ever arrives, so their time starts at
    // construction.
    m_sinceReset.start();
}

bool Element::start(QString* error) {
    // Nothing is written when echo should stay enabled, so a start with the default setting leaves
    // the sysctl as it was found.
    if (m_options.settings.ignoreEcho) {
        applyEchoSetting();
    }
    if (m_options.settings.noArp) {
        // ARP is switched off on a named device, so without an interface the option is refused
        // rather than ignored.
        if (m_options.start.interfaceName.isEmpty()) {
            *error = QStringLiteral("--no-arp needs --interface");
            return false;
        }
        if (!runIp({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("dev"),
                    m_options.start.interfaceName, QStringLiteral("arp"), QStringLiteral("off")},
                   error)) {
            return false;
        }
    }
    if (!m_options.start.interfaceName.isEmpty()) {
        // Removing the old primary address must leave a new one of the same subnet in place.
        QFile promote(QStringLiteral("/proc/sys/net/ipv4/conf/%1/promote_secondaries")
                          .arg(m_options.start.interfaceName));
        // A failure is only logged, since the element can still serve requests at its present
        // address; only a later move depends on the promotion.
        if (!promote.open(QIODevice::WriteOnly) || promote.write("1\n") < 0) {
            log(QStringLiteral("cannot enable promote_secondaries on %1")
                    .arg(m_options.start.interfaceName));
        }
    }
    // Remembers whether the sockets are tied to one address. followAddress() re-binds them only in
    // that case, because wildcard sockets keep receiving after the interface address changes.
    m_explicitAddress = !m_options.start.address.isEmpty();
    m_bindAddress = m_explicitAddress ? QHostAddress(m_options.start.address)
                                      : QHostAddress(QHostAddress::AnyIPv4);
    // Broadcasts reach only sockets bound to the wildcard address; several emulators on one
    // host share the port.
    m_paging = bindSocket(QHostAddress(QHostAddress::AnyIPv4), kPagingPort, true,
                          &Element::handlePaging, error);
    if (!m_paging || !bindUnicastPorts(m_bindAddress, error)) {
        return false;
    }
    // Written only after every port is bound, so a process waiting for the file can send requests
    // as soon as it appears.
    if (!m_options.start.readyFile.isEmpty()) {
        QFile ready(m_options.start.readyFile);
        if (!ready.open(QIODevice::WriteOnly | QIODevice::Truncate) || ready.write("ready\n") < 0) {
            *error = QStringLiteral("cannot write %1: %2")
                         .arg(m_options.start.readyFile, ready.errorString());
            return false;
        }
    }
    log(QStringLiteral("ready: %1")
            .arg(settingsText(m_options).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    return true;
}

// Binds one socket and routes its datagrams to the given member function. On success the socket is
// a child of this object; on failure it is deleted, the reason goes to error and the caller gets
// null.
QUdpSocket* Element::bindSocket(const QHostAddress& address, quint16 port, bool shared,
                                Handler handler, QString* error) {
    auto* socket = new QUdpSocket(this);
    // Only the paging port is shared. An exclusive bind makes a second process using the same
    // unicast address and port fail at startup instead of competing for requests.
    const auto mode = shared ? QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint
                             : QAbstractSocket::DontShareAddress;
    if (!socket->bind(address, port, mode)) {
        *error = QStringLiteral("cannot bind UDP %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(socket->errorString());
        delete socket;
        return nullptr;
    }
    connect(socket, &QUdpSocket::readyRead, this, [this, socket, handler] {
        // One readyRead can stand for several datagrams, and Qt does not emit it again for those
        // left unread, so the queue is drained completely.
        while (socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket->receiveDatagram();
            // Handled from the event loop, so a handler may re-bind the sockets safely.
            QMetaObject::invokeMethod(
                this, [this, handler, datagram] { (this->*handler)(datagram); },
                Qt::QueuedConnection);
        }
    });
    return socket;
}

// Replaces the four unicast sockets together, at startup and after an address change; the paging
// socket stays untouched. After a failure the members from the failing one onward are null, which
// is why senders test the pointer.
bool Element::bindUnicastPorts(const QHostAddress& address, QString* error) {
    for (QUdpSocket* old : {m_config, m_control, m_diagnostics, m_testControl}) {
        if (old) {
            // Closing releases the port at once, which the exclusive bind below needs when the
            // address stays the same. The object itself is deleted later, from the event loop.
            old->close();
            old->deleteLater();
        }
    }
    // Each bind is tried only if the one before it succeeded, so error keeps the first reason and
    // no member is left pointing at a socket closed above.
    m_config = bindSocket(address, kNmsPort, false, &Element::handleConfig, error);
    m_control = m_config ? bindSocket(address, kControlPort, false, &Element::handleControl, error)
                         : nullptr;
    m_diagnostics =
        m_control ? bindSocket(address, kDiagnosticsPort, false, &Element::handleDiagnostics, error)
                  : nullptr;
    m_testControl = m_diagnostics ? bindSocket(address, m_options.start.controlPort, false,
                                               &Element::handleTestControl, error)
                                  : nullptr;
    return m_testControl != nullptr;
}

// Decides whether a request is discarded as if the network had lost it. Handlers call it before
// looking at the data, so a dropped request changes no setting and raises only the dropped count.
// A rate of 0.25 loses about one request in four; the distribution requires a rate of at most 1.
bool Element::lost() {
    if (m_options.settings.dropRate <= 0.0) {
        return false;
    }
    std::bernoulli_distribution drop(m_options.settings.dropRate);
    if (drop(m_random)) {
        ++m_received.dropped;
        log(QStringLiteral("request dropped"));
        return true;
    }
    return false;
}

void Element::handlePaging(const QNetworkDatagram& datagram) {
    if (lost()) {
        return;
    }
    // The comparison covers the whole payload, so a trailing newline or zero byte makes it a
    // different request that gets no answer.
    if (datagram.data() != kPagingRequest) {
        ++m_received.other;
        return;
    }
    ++m_received.paging;
    log(QStringLiteral("paging request from %1").arg(datagram.senderAddress().toString()));
    sendFeedback(datagram.senderAddress());
}

void Element::handleConfig(const QNetworkDatagram& datagram) {
    if (lost()) {
        return;
    }
    const QByteArray data = datagram.data();
    // The old address must be saved before the command overwrites the settings, as followAddress()
    // needs it to see a change and to remove the old entry.
    const std::uint32_t oldIp = m_options.settings.ip;
    const std::uint32_t oldMask = m_options.settings.mask;
    // A rejected command leaves the settings alone and gets no feedback, so the sender sees only
    // silence.
    if (!applyConfigCommand(m_options.settings, bytesOf(data),
                            static_cast<std::size_t>(data.size()))) {
        ++m_received.configIgnored;
        log(QStringLiteral("ignored %1 bytes on port 2976").arg(data.size()));
        return;
    }
    ++m_received.config;
    m_received.lastConfig = data;
    log(QStringLiteral("configuration command %1 from %2")
            .arg(QString::fromLatin1(data.toHex(' ')), datagram.senderAddress().toString()));
    // The move comes before the feedback so that the record already leaves from the new address
    // when the sockets are bound to a particular one.
    followAddress(oldIp, oldMask);
    sendFeedback(datagram.senderAddress());
}

void Element::handleControl(const QNetworkDatagram& datagram) {
    if (lost()) {
        return;
    }
    const QByteArray data = datagram.data();
    // The length alone identifies an attenuation command: bytes 0A 00 set attenuation 10, and the
    // second byte is not examined. No answer is sent. "VOL" has three bytes, so the two forms
    // cannot collide.
    if (data.size() == 2) {
        ++m_received.atten;
        m_received.lastAtten = static_cast<std::uint8_t>(data[0]);
        m_options.settings.atten = static_cast<std::uint8_t>(data[0]);
        log(QStringLiteral("attenuation %1").arg(m_received.lastAtten));
    } else if (data == QByteArrayLiteral("VOL")) {
        ++m_received.vol;
        const auto report = levelReport(m_options.settings.toneDbfs,
                                        static_cast<std::size_t>(m_options.settings.levelBytes));
        // Level and statistics answers return to the port the request came from, unlike feedback,
        // which goes to a fixed port.
        answer(AnswerPort::Control, toBytes(report), datagram.senderAddress(),
               static_cast<quint16>(datagram.senderPort()));
    } else {
        ++m_received.other;
    }
}

void Element::handleDiagnostics(const QNetworkDatagram& datagram) {
    if (lost()) {
        return;
    }
    const QByteArray data = datagram.data();
    const bool getStats = data == QByteArrayLiteral("GetStats");
    const bool getDel = data == QByteArrayLiteral("GetDel");
    // The text commands are tested before the binary one. "GetDel" is also six bytes long, but
    // starts with G, while a set-delay command starts with 0x53, the letter S, so neither can be
    // taken for the other.
    if (getStats || getDel) {
        ++(getStats ? m_received.getStats : m_received.getDel);
        const double seconds = static_cast<double>(m_sinceReset.nsecsElapsed()) / 1e9;
        const QByteArray record = toBytes(statsRecord(m_options.settings, seconds, m_random));
        // Kept before sending, so a test can compare the exact random values even when the answer
        // is delayed or suppressed.
        m_received.lastStats = record;
        answer(AnswerPort::Diagnostics, record, datagram.senderAddress(),
               static_cast<quint16>(datagram.senderPort()));
    } else if (data == QByteArrayLiteral("RstStats")) {
        ++m_received.rstStats;
        // Only the time base is reset: the statistics counters are computed from elapsed seconds
        // and have no stored values to clear.
        m_sinceReset.restart();
        log(QStringLiteral("counters reset"));
    } else if (applySetDelay(m_options.settings, bytesOf(data),
                             static_cast<std::size_t>(data.size()))) {
        ++m_received.setDelay;
        m_received.lastSetDelay = data;
        log(QStringLiteral("additional delay %1 ns, auto servo %2")
                .arg(m_options.settings.additionalDelayNs)
                .arg(m_options.settings.autoServo ? 1 : 0));
    } else {
        ++m_received.other;
    }
}

void Element::handleTestControl(const QNetworkDatagram& datagram) {
    // Surrounding whitespace is removed, so a command typed with a final newline still matches.
    // The reply is written directly, without the drop, delay, duplicate, broadcast or silent
    // settings.
    const QByteArray reply = testControlAnswer(datagram.data().trimmed());
    if (m_testControl) {
        m_testControl->writeDatagram(reply, datagram.senderAddress(),
                                     static_cast<quint16>(datagram.senderPort()));
    }
}

QByteArray Element::testControlAnswer(const QByteArray& command) {
    if (command == "PING") {
        return QByteArrayLiteral("PONG");
    }
    if (command == "GET received") {
        const Received& r = m_received;
        QString text;
        // The last-atten entry is a value rather than a count, and stays -1 until an attenuation
        // command arrives or after a reset.
        const std::pair<const char*, int> counts[] = {
            {"paging", r.paging}, {"config", r.config},     {"config-ignored", r.configIgnored},
            {"atten", r.atten},   {"vol", r.vol},           {"getstats", r.getStats},
            {"getdel", r.getDel}, {"rststats", r.rstStats}, {"setdelay", r.setDelay},
            {"other", r.other},   {"dropped", r.dropped},   {"last-atten", r.lastAtten},
        };
        for (const auto& [key, count] : counts) {
            text += QStringLiteral("%1=%2\n").arg(QLatin1String(key)).arg(count);
        }
        text +=
            QStringLiteral("last-config=%1\nlast-setdelay=%2\nlast-stats=%3\n")
                .arg(hexOrDash(r.lastConfig), hexOrDash(r.lastSetDelay), hexOrDash(r.lastStats));
        return text.toLatin1();
    }
    if (command == "GET state") {
        return settingsText(m_options).toLatin1();
    }
    if (command == "RESET received") {
        // Clears the counts and recorded bytes only; settings and the statistics clock keep their
        // values.
        m_received = Received();
        return QByteArrayLiteral("OK");
    }
    if (command.startsWith("SET ")) {
        const QString assignment = QString::fromLatin1(command.mid(4));
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        // Refuses both a missing equals sign (-1) and an empty key (0). The first sign separates
        // the parts, so a=b=c gives key a and value b=c.
        if (equals <= 0) {
            return QByteArrayLiteral("ERROR: expected SET key=value");
        }
        // The change is made on a copy, so a refused assignment cannot leave the live options half
        // changed.
        Options changed = m_options;
        const QString error =
            applySetting(changed, assignment.left(equals).trimmed(), assignment.mid(equals + 1));
        if (!error.isEmpty()) {
            return "ERROR: " + error.toLatin1();
        }
        m_options = changed;
        // The echo sysctl is brought in line after each accepted assignment. The interface address
        // and the sockets are not moved here; that happens only for configuration commands.
        applyEchoSetting();
        log(QStringLiteral("test control: %1").arg(assignment));
        return QByteArrayLiteral("OK");
    }
    return QByteArrayLiteral(
        "ERROR: commands are PING, GET received, GET state, SET key=value, RESET received");
}

QUdpSocket* Element::socketFor(AnswerPort port) const {
    switch (port) {
    case AnswerPort::Control:
        return m_control;
    case AnswerPort::Diagnostics:
        return m_diagnostics;
    case AnswerPort::Nms:
        break;
    }
    // Feedback uses the configuration socket. The result can be null after a failed re-bind, so
    // the caller must test it.
    return m_config;
}

// Common exit for protocol answers, where the silent, duplicate, broadcast and delay settings take
// effect. The destination and number of copies are fixed when the request is handled, even if the
// answer leaves later.
void Element::answer(AnswerPort from, const QByteArray& bytes, const QHostAddress& host,
                     quint16 port) {
    const ElementSettings& settings = m_options.settings;
    if (settings.silent) {
        return;
    }
    const int copies = settings.duplicate ? 2 : 1;
    // The broadcast setting replaces the host but not the port, so an answer meant for port 5000
    // still goes to port 5000.
    const QHostAddress to =
        settings.answerBroadcast ? QHostAddress(settings.answerBroadcast) : QHostAddress(host);
    // The socket is looked up when sending: a configuration command may have re-bound it.
    auto send = [this, from, bytes, to, port, copies] {
        QUdpSocket* socket = socketFor(from);
        if (!socket) {
            log(QStringLiteral("no socket to answer from"));
            return;
        }
        for (int i = 0; i < copies; ++i) {
            if (socket->writeDatagram(bytes, to, port) != bytes.size()) {
                log(QStringLiteral("send to %1:%2 failed: %3")
                        .arg(to.toString())
                        .arg(port)
                        .arg(socket->errorString()));
                return;
            }
        }
        log(QStringLiteral("answered %1 bytes to %2:%3")
                .arg(bytes.size())
                .arg(to.toString())
                .arg(port));
    };
    if (settings.answerDelayMs > 0) {
        // Passing this as context cancels a pending answer when the element is destroyed. The
        // lambda owns copies of the bytes and the destination, since the handler has returned by
        // then.
        QTimer::singleShot(settings.answerDelayMs, this, send);
    } else {
        send();
    }
}

void Element::sendFeedback(const QHostAddress& host) {
    answer(AnswerPort::Nms, toBytes(encodeFeedback(m_options.settings)), host, kNmsPort);
}

void Element::followAddress(std::uint32_t oldIp, std::uint32_t oldMask) {
    const ElementSettings& s = m_options.settings;
    if (m_options.start.interfaceName.isEmpty() || (s.ip == oldIp && s.mask == oldMask)) {
        return;
    }
    const QString device = m_options.start.interfaceName;
    const QString newCidr = QStringLiteral("%1/%2")
                                .arg(QString::fromStdString(addressText(s.ip)))
                                .arg(prefixLength(s.mask));
    const QString oldCidr = QStringLiteral("%1/%2")
                                .arg(QString::fromStdString(addressText(oldIp)))
                                .arg(prefixLength(oldMask));
    // The new address comes first: with no address left, the kernel would drop the routes of
    // the interface, and the answer could not leave.
    QString error;
    if (!runIp({QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("replace"), newCidr,
                QStringLiteral("dev"), device},
               &error)) {
        log(QStringLiteral("cannot move to %1: %2").arg(newCidr, error));
        // Stops before the removal below, so the interface keeps its old address and the sockets
        // keep their binding.
        return;
    }
    // Two different masks with equally many one bits give the same CIDR text; removing the old
    // entry would then take away the address just set.
    if (newCidr != oldCidr &&
        !runIp({QStringLiteral("-4"), QStringLiteral("addr"), QStringLiteral("del"), oldCidr,
                QStringLiteral("dev"), device},
               &error)) {
        log(QStringLiteral("cannot remove %1: %2").arg(oldCidr, error));
    }
    log(QStringLiteral("moved from %1 to %2 on %3").arg(oldCidr, newCidr, device));
    // Must follow the address change, since binding normally needs an address the host already
    // has. If that bind fails, the wildcard address is tried so the element can still be reached.
    // m_explicitAddress stays set, so the next move tries a specific address again.
    if (m_explicitAddress && s.ip != oldIp) {
        m_bindAddress = QHostAddress(s.ip);
        if (!bindUnicastPorts(m_bindAddress, &error)) {
            log(QStringLiteral("cannot re-bind at the new address: %1").arg(error));
            m_bindAddress = QHostAddress(QHostAddress::AnyIPv4);
            if (!bindUnicastPorts(m_bindAddress, &error)) {
                log(QStringLiteral("cannot bind at all: %1").arg(error));
            }
        }
    }
}

void Element::applyEchoSetting() {
    // Only inside a namespace of its own (netbed's --interface): the sysctl belongs to the
    // namespace, and the machine's own must never be touched.
    if (m_options.start.interfaceName.isEmpty()) {
        return;
    }
    QFile sysctl(QStringLiteral("/proc/sys/net/ipv4/icmp_echo_ignore_all"));
    if (!sysctl.open(QIODevice::WriteOnly) ||
        sysctl.write(m_options.settings.ignoreEcho ? "1" : "0") != 1) {
        log(QStringLiteral("cannot set icmp_echo_ignore_all: %1").arg(sysctl.errorString()));
    }
}

bool Element::runIp(const QStringList& arguments, QString* error) {
    // The search path is tried first, then the sbin directories, which an ordinary user's path
    // often lacks.
    QString program = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(
            QStringLiteral("ip"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    }
    if (program.isEmpty()) {
        *error = QStringLiteral("the 'ip' program was not found");
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    // Blocks the event loop for up to ten seconds, during which no datagram is handled. The wait
    // also fails when the program could not be started, so that case takes the same error path.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("ip %1: %2")
                     .arg(arguments.join(QLatin1Char(' ')),
                          QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

void Element::log(const QString& text) const {
    if (m_options.start.verbose) {
        // The prefix is the address currently in the settings, so after a configuration command it
        // is already the new one.
        std::fprintf(stderr, "kestrova-element %s: %s\n",
                     addressText(m_options.settings.ip).c_str(), text.toLocal8Bit().constData());
    }
}

} // namespace kestrova::element
