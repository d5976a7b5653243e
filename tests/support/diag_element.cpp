/*
 * Plays an element on loopback with a plain UDP socket and puts the same frame around each window
 * test. The socket's handler runs only while an event loop turns, so a test triggers something,
 * lets the loop run and then compares the recorded datagrams. Each case gets a new platform and a
 * new peer; at its end the peer goes first, then the platform is checked.
 */
#include "support/diag_element.h"

#include <QLabel>

namespace kestrova::testing {

DiagPeer::DiagPeer(const QHostAddress& address) {
    // The exclusive bind fails when another socket holds this address and port, which bound() then
    // reports.
    m_bound = m_socket.bind(address, kDiagPort, QUdpSocket::DontShareAddress);
    connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
        // One readyRead can stand for several datagrams, so the queue is emptied before returning.
        while (m_socket.hasPendingDatagrams()) {
            QByteArray data(m_socket.pendingDatagramSize(), 0);
            m_socket.readDatagram(data.data(), data.size());
            m_received.append(data);
            m_arrivals.append(m_clock.elapsed());
        }
    });
    m_clock.start();
}

void DiagPeer::clear() {
    m_received.clear();
    m_arrivals.clear();
    m_clock.restart();
}

void DiagPeer::send(const QByteArray& datagram, const QHostAddress& workstation) {
    m_socket.writeDatagram(datagram, workstation, kDiagPort);
}

QByteArray diagRecord(std::initializer_list<DiagValue> fields, int length) {
    QByteArray bytes(length, 0);
    for (const DiagValue& f : fields) {
        // Unsigned, so the shifts below also suit negative values: -2 is stored as FF FF FF FE.
        // The offset plus 3 must lie inside `length`.
        const auto v = static_cast<quint32>(f.value);
        for (int k = 0; k < 4; ++k) {
            bytes[f.offset + k] = static_cast<char>(v >> (24 - 8 * k));
        }
    }
    return bytes;
}

QString labelText(const QWidget& window, const char* name) {
    const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

DiagnosticsContext DiagWindowTest::context(const QString& elementType) {
    return {m_test->platform(), kDiagSection, roleFromCaption(elementType.toStdString()),
            kWorkstation.toString()};
}

void DiagWindowTest::expectFirstRequest(const QByteArray& request) {
    // Runs the event loop until the lists match or the time is up; on a mismatch the macro returns
    // here and nothing is cleared.
    QTRY_COMPARE(m_element->received(), QList<QByteArray>{request});
    m_element->clear();
}

void DiagWindowTest::addClearAnswers() {
    QTest::addColumn<BoxAnswer>("answer");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::newRow("yes") << BoxAnswer::Yes << QList<QByteArray>{"RstStats"};
    QTest::newRow("no") << BoxAnswer::No << QList<QByteArray>{};
}

void DiagWindowTest::checkResetQuestion(const ShownBox& box) {
    QCOMPARE(box.title, QStringLiteral("Reset counters"));
    QCOMPARE(box.text, QStringLiteral("You will reset all counters to zero.\rAre you sure?"));
    QCOMPARE(box.icon, BoxIcon::Question);
    QCOMPARE(box.buttons, BoxButtons::YesNo);
}

void DiagWindowTest::initTestCase() {
    // Destroyed when this function ends, which frees the port for the peer that init() binds.
    DiagPeer probe(kElementAddress);
    if (!probe.bound()) {
        QSKIP("127.0.0.2 cannot be bound here");
    }
}

void DiagWindowTest::init() {
    m_test = std::make_unique<TestPlatform>();
    m_test->writeDatabase(m_database);
    m_element = std::make_unique<DiagPeer>(kElementAddress);
    QVERIFY(m_element->bound());
}

void DiagWindowTest::cleanup() {
    // Released before checking, so a failed check does not hold the port for the next case.
    m_element.reset();
    checkCleanEnd(std::move(m_test));
}

} // namespace kestrova::testing
