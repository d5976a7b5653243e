/*
 * Builds the platform that window tests run on, with in-memory fakes in place of message boxes,
 * event log and address table, and wrappers that keep UDP, ICMP and ARP traffic on loopback.
 * Inside the test network the system versions are used directly instead. TestPlatform owns the
 * parts and hands the program plain pointers to them, so it must outlive any window built on it.
 * Tests queue answers or set values first, let the program run, then read back what was recorded
 * or stored. checkCleanEnd closes a case by comparing the queue and the recorded boxes with what
 * was expected.
 */
#include "support/fake_platform.h"

#include "platform/arp_resolver.h"
#include "platform/core/address_table.h"
#include "platform/core/event_line.h"
#include "platform/core/event_time.h"
#include "platform/echo_socket.h"
#include "platform/eight_bit_text.h"
#include "platform/icmp_echo.h"
#include "platform/instance_lock.h"
#include "platform/local_addresses.h"
#include "session/core/ini_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>

namespace kestrova::testing {

void FakeMessageBoxes::expect(BoxAnswer answer, int holdMs) {
    m_answers.push_back({answer, holdMs});
}

// Records the box and runs the hook before looking for an answer, so a hook can still call allow()
// or expect() for the very box it sees. Allowed texts are tried first and leave the queue
// untouched; the first matching prefix wins.
BoxAnswer FakeMessageBoxes::show(QWidget*, BoxIcon icon, BoxButtons buttons, const QString& title,
                                 const QString& text) {
    const ShownBox box{icon, buttons, title, text};
    m_shown.append(box);
    if (m_hook) {
        m_hook(box);
    }
    for (const Allowed& allowed : m_allowed) {
        if (text.startsWith(allowed.textStart)) {
            return allowed.answer;
        }
    }
    // An unexpected box still gets an answer, No for a yes/no question and Ok for other buttons,
    // so the program goes on and the test fails at its end instead of hanging.
    if (m_answers.empty()) {
        m_unexpectedTexts.append(text);
        return buttons == BoxButtons::YesNo ? BoxAnswer::No : BoxAnswer::Ok;
    }
    const Answer answer = m_answers.front();
    // The answer leaves the queue before the event loop runs, because a second box shown during
    // the hold enters show() again and must take the next answer, not this one.
    m_answers.pop_front();
    if (answer.holdMs > 0) {
        QEventLoop loop;
        QTimer::singleShot(answer.holdMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return answer.answer;
}

QStringList FakeMessageBoxes::texts() const {
    QStringList result;
    for (const ShownBox& box : m_shown) {
        result.append(box.text);
    }
    return result;
}

// The onShow hook survives a clear; only the records, the queued answers and the allowed texts go.
void FakeMessageBoxes::clear() {
    m_shown.clear();
    m_answers.clear();
    m_allowed.clear();
    m_unexpectedTexts.clear();
}

// Both lists grow before the signal goes out, so a slot that reads entries() or history() already
// finds the new record.
void RecordingEventLog::record(const EventElement& element, const QString& what) {
    m_entries.append({element, what});
    const QString line = QString::fromStdString(formatEventLine(
        {isoLocalTime(std::chrono::system_clock::now()), element.name.toStdString(),
         element.mac.toStdString(), element.address.toStdString(), what.toStdString()}));
    m_lines.append(line);
    Q_EMIT lineRecorded(line);
}

QStringList RecordingEventLog::whats() const {
    QStringList result;
    for (const Entry& entry : m_entries) {
        result.append(entry.what);
    }
    return result;
}

void RecordingEventLog::setFailure(const QString& reason) {
    m_failure = reason;
    Q_EMIT writingChanged(reason);
}

// With a failure code set, the buffer is left untouched and the code is returned; 0 means it was
// filled.
std::uint32_t FakeAddressTable::read(AddressTableBuffer& buffer) {
    if (failure != 0) {
        return failure;
    }
    fillAddressTable(addresses, buffer);
    return 0;
}

// Returns at once and polls every 10 ms, since a modal window usually blocks the caller in its own
// event loop. The call must therefore come before the step that opens the window. After timeoutMs
// the polling ends without running the action, so the test has to notice that itself.
void whenModalOpens(const QString& objectName, std::function<void(QWidget*)> action,
                    int timeoutMs) {
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, objectName, action, timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool found = modal && modal->objectName() == objectName;
        if (found || clock->elapsed() > timeoutMs) {
            // The timer stops before the action, which may spin the event loop and would otherwise
            // be entered again. It is released with deleteLater because the lambda now running
            // belongs to its connection.
            poll->stop();
            poll->deleteLater();
            delete clock;
            if (found) {
                action(modal);
            }
        }
    });
    poll->start(10);
}

namespace {

bool insideTestNetwork() {
    return qEnvironmentVariableIsSet("KESTROVA_NETBED");
}

bool loopback(quint32 addressNetworkOrder) {
    return (ntohl(addressNetworkOrder) >> 24) == 127;
}

// Only literal addresses are parsed, with no name lookup, so a host name such as "localhost"
// counts as outside loopback.
bool loopback(const QString& host) {
    QHostAddress address;
    return address.setAddress(host.trimmed()) && address.isLoopback();
}

class LoopbackOnlyIcmp final : public IcmpEcho {
public:
    bool startSocketLayer() override { return m_real->startSocketLayer(); }
    void cleanSocketLayer() override { m_real->cleanSocketLayer(); }
    // On the dropped path the timer is tied to context: if that object is destroyed before the
    // time-out, done is not called.
    void echo(quint32 address, int timeoutMs, QObject* context, EchoDone done) override {
        if (loopback(address)) {
            m_real->echo(address, timeoutMs, context, std::move(done));
            return;
        }
        // Unanswered, after the time-out as a real echo would be.
        QTimer::singleShot(timeoutMs, context, [done = std::move(done)] {
            done(EchoResult{11010, 0});
        });
    }

private:
    std::unique_ptr<IcmpEcho> m_real = createSystemIcmpEcho();
};

// Echoes beyond loopback are dropped, as if lost on the way.
class LoopbackOnlyEchoSocket final : public EchoSocket {
public:
    explicit LoopbackOnlyEchoSocket(IcmpEcho& fallback) : m_real(createSystemEchoSocket(fallback)) {
        // Listeners connect to this wrapper, so the real socket's signals have to be passed on or
        // no reply would reach them.
        connect(m_real.get(), &EchoSocket::replied, this, &EchoSocket::replied);
        connect(m_real.get(), &EchoSocket::unreachable, this, &EchoSocket::unreachable);
    }
    QString send(quint32 addressHostOrder, quint16 sequence) override {
        // The address is in host order here, so its top octet is read without the ntohl that
        // loopback() applies.
        if ((addressHostOrder >> 24) != 127) {
            return {};
        }
        return m_real->send(addressHostOrder, sequence);
    }

private:
    std::unique_ptr<EchoSocket> m_real;
};

class LoopbackOnlyArp final : public ArpResolver {
public:
    void resolve(quint32 destination, int waitMs, QObject* context, ArpDone done) override {
        if (loopback(destination)) {
            m_real->resolve(destination, waitMs, context, std::move(done));
            return;
        }
        // The zero timer delivers the answer from the event loop after resolve() has returned,
        // without using up waitMs.
        QTimer::singleShot(0, context, [done = std::move(done)] {
            ArpAnswer none;
            none.result = 67;
            done(none);
        });
    }

private:
    std::unique_ptr<ArpResolver> m_real = createSystemArpResolver();
};

// Only sending is filtered; binding and receiving go straight to the real endpoint. A dropped
// datagram reports success, as UDP gives the sender no sign of loss.
class LoopbackOnlyEndpoint final : public UdpEndpoint {
public:
    LoopbackOnlyEndpoint() : m_real(QtUdpEndpointFactory().create()) {
        connect(m_real.get(), &UdpEndpoint::datagramArrived, this, &UdpEndpoint::datagramArrived);
    }
    bool isOpen() const override { return m_real->isOpen(); }
    void close() override { m_real->close(); }
    bool bind(const QString& address, quint16 port) override { return m_real->bind(address, port); }
    quint16 localPort() const override { return m_real->localPort(); }
    bool sendTo(const QString& host, quint16 port, const QByteArray& payload) override {
        if (!loopback(host)) {
            return true; // dropped, as if lost on the way
        }
        return m_real->sendTo(host, port, payload);
    }
    QString errorString() const override { return m_real->errorString(); }
    SendFailure lastSendFailure() const override { return m_real->lastSendFailure(); }

private:
    std::unique_ptr<UdpEndpoint> m_real;
};

class LoopbackOnlyUdpFactory final : public UdpEndpointFactory {
public:
    std::unique_ptr<UdpEndpoint> create() override {
        return std::make_unique<LoopbackOnlyEndpoint>();
    }
};

} // namespace

// The echo socket is built on *m_icmp, so m_icmp must stay declared before m_echoSocket in the
// class; members are initialised in declaration order.
TestPlatform::TestPlatform()
    : m_udp(insideTestNetwork() ? std::unique_ptr<UdpEndpointFactory>(new QtUdpEndpointFactory)
                                : std::make_unique<LoopbackOnlyUdpFactory>()),
      m_icmp(insideTestNetwork() ? createSystemIcmpEcho() : std::make_unique<LoopbackOnlyIcmp>()),
      m_arp(insideTestNetwork() ? createSystemArpResolver() : std::make_unique<LoopbackOnlyArp>()),
      m_echoSocket(insideTestNetwork() ? createSystemEchoSocket(*m_icmp)
                                       : std::make_unique<LoopbackOnlyEchoSocket>(*m_icmp)),
      m_addresses(createSystemAddressTable()) {
    m_fakeAddresses.addresses = {0x7F000001u};
    m_platform.messageBoxes = &m_boxes;
    m_platform.settings = &m_settings;
    m_platform.udp = m_udp.get();
    m_platform.icmp = m_icmp.get();
    m_platform.echoSocket = m_echoSocket.get();
    m_platform.arp = m_arp.get();
    m_platform.addressTable = &m_fakeAddresses;
    m_platform.instanceLock = &m_lock;
    m_platform.files = &m_files;
    m_platform.programExit = &m_exit;
    m_platform.databasePath = m_dir.path() + QStringLiteral("/nms.ini");
    // Comes last because the decorators are built from m_platform, which must be filled in by
    // then.
    useEventLog(m_log);
}

void TestPlatform::useEventLog(EventLog& log) {
    // The old decorators go first and the bare fakes are put back, so that the new set is built on
    // the fakes and not on pointers left from the previous one.
    m_logged.reset();
    m_platform.messageBoxes = &m_boxes;
    m_platform.programExit = &m_exit;
    m_logged = std::make_unique<EventLogDecorators>(m_platform, log);
}

// Members are destroyed in reverse order: the decorators first, the echo socket before the ICMP
// object it refers to, and the temporary folder last.
TestPlatform::~TestPlatform() = default;

// Replaces the whole file, one Latin-1 byte per character. Without the Text flag, line ends are
// written as given.
void TestPlatform::writeDatabase(const QString& text) const {
    QFile file(m_platform.databasePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(text.toLatin1());
    }
}

// A missing file and an empty one both read as empty text.
QString TestPlatform::readDatabase() const {
    QFile file(m_platform.databasePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromLatin1(file.readAll());
}

QString TestPlatform::stored(const QString& section, const char* key) const {
    return fromEightBit(ReadFromINI(toEightBit(section), key,
                                    QFile::encodeName(databasePath()).toStdString(), "<none>"));
}

QStringList TestPlatform::storedKeys(const QString& section) const {
    std::vector<std::string> list;
    LoadIniSectionKeysLB(toEightBit(section), list,
                         QFile::encodeName(databasePath()).toStdString());
    QStringList result;
    for (const std::string& key : list) {
        result.append(fromEightBit(key));
    }
    return result;
}

// A failed check returns from this function only, so the calling case goes on with whatever
// follows it.
void checkCleanEnd(std::unique_ptr<TestPlatform> test) {
    QCOMPARE(test->boxes().unexpected(), 0);
    QCOMPARE(test->boxes().pendingExpectations(), 0);
    QVERIFY(!test->programExit().terminated());
}

} // namespace kestrova::testing
