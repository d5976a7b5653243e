/*
 * Checks the program's UDP endpoint over real loopback sockets: which incoming datagrams become
 * which signal, and from where and whether requests go out. Incoming datagrams are judged by
 * sender address and then by length, and arrive as feedbackArrived or levelReportArrived, which
 * the cases count with signal spies. Outgoing requests pass through sendToSelected, which takes
 * its destination from the selected element's stored address and reports an Outcome. Fixture
 * supplies a window with an element selected and the endpoint already bound; the case of the
 * occupied port builds its own setup, because it needs the port taken first. Boxes and program
 * exit are recorded by the test platform, so fatal paths can be checked too.
 */
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "protocol/core/element_commands.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QLabel>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The selected element lives at 127.0.0.2; the program's endpoint at 127.0.0.1.
const char* kDatabase = "[001A2B3C4D5E]\nIP=127.0.0.2\nROLE=1\n";

QByteArray datagramFrom127002(int length) {
    QByteArray bytes(length, '\0');
    const char address[4] = {127, 0, 0, 2};
    for (int i = 0; i < 4 && i < length; ++i) {
        bytes[i] = address[i];
    }
    return bytes;
}

// The window opens in the initializer of w, before the constructor body runs, so the database is
// written with the window already open. A case that needs something in place before opening uses
// MainWindowFixture directly.
struct Fixture : MainWindowFixture {
    MainWindow& w{open()};
    QUdpSocket element;

    Fixture() {
        // The datagrams of these cases are no valid feedback records: their processing ends in
        // its error box, which is not what they check.
        tp.boxes().allow(QStringLiteral("An error occured while retrieving"));
        tp.writeDatabase(QString::fromLatin1(kDatabase));
        // The local address must be set before rebind below, which takes it from the session.
        w.session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
        w.session().select(QStringLiteral("00:1A:2B:3C:4D:5E"));
        if (!w.endpoint().rebind(w.session().strLocalNMSIPAddress())) {
            // A failed QVERIFY would only leave the constructor and let the case run on without a
            // bound endpoint, so the whole run is aborted.
            qFatal("cannot bind 127.0.0.1:2976");
        }
        element.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0);
    }
};

// A level request to the selected element must reach it from port 2976 of 127.0.0.1.
void sendLevelRequestFrom127001(Fixture& f) {
    // A second socket besides f.element, because requests go to the control port, where f.element
    // does not listen.
    QUdpSocket element;
    QVERIFY(element.bind(QHostAddress(QStringLiteral("127.0.0.2")), CONTROL_UDP_PORT));
    QVERIFY(f.w.endpoint().sendToSelected(CONTROL_UDP_PORT, QByteArray("VOL"),
                                          NmsEndpoint::fatalText(104)) ==
            NmsEndpoint::Outcome::Sent);
    QTRY_VERIFY(element.hasPendingDatagrams());
    const QNetworkDatagram datagram = element.receiveDatagram();
    QCOMPARE(datagram.data(), QByteArray("VOL"));
    QCOMPARE(datagram.senderPort(), int(NMS_UDP_PORT));
    QCOMPARE(datagram.senderAddress(), QHostAddress(QStringLiteral("127.0.0.1")));
}

} // namespace

class NmsEndpointTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dispatchByLength_data();
    void dispatchByLength();
    void strangerIsIgnored();
    void sendsLeaveFromPort2976ToTheStoredAddress();
    void sendBindsOnlyWhereNeeded_data();
    void sendBindsOnlyWhereNeeded();
    void emptyDestinationSendsNothing();
    void destinationThatIsNoElementSendsNothing_data();
    void destinationThatIsNoElementSendsNothing();
    void portHeldByAnotherProgramIsFatal_data();
    void portHeldByAnotherProgramIsFatal();
};

// The rows sit on both sides of each limit: 3 and 4, 54 and 55, 1200 and 1201. The empty datagram
// is a case of its own: it counts as feedback although 3 bytes do not.
void NmsEndpointTest::dispatchByLength_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<int>("level");
    QTest::newRow("0 bytes") << 0 << 1 << 0;
    QTest::newRow("3 bytes") << 3 << 0 << 0;
    QTest::newRow("4 bytes") << 4 << 1 << 0;
    QTest::newRow("54 bytes") << 54 << 1 << 0;
    QTest::newRow("55 bytes") << 55 << 0 << 0;
    QTest::newRow("1200 bytes") << 1200 << 0 << 0;
    QTest::newRow("1201 bytes") << 1201 << 0 << 1;
}

void NmsEndpointTest::dispatchByLength() {
    QFETCH(int, length);
    QFETCH(int, feedback);
    QFETCH(int, level);
    Fixture f;
    // The spies must exist before anything is sent, since they count only signals emitted after
    // their creation.
    QSignalSpy feedbackSpy(&f.w.endpoint(), &NmsEndpoint::feedbackArrived);
    QSignalSpy levelSpy(&f.w.endpoint(), &NmsEndpoint::levelReportArrived);
    f.element.writeDatagram(datagramFrom127002(length), QHostAddress(QStringLiteral("127.0.0.1")),
                            NMS_UDP_PORT);
    // A marker datagram after it: once the marker is routed, the first one was too.
    f.element.writeDatagram(datagramFrom127002(10), QHostAddress(QStringLiteral("127.0.0.1")),
                            NMS_UDP_PORT);
    // The 10-byte marker is feedback itself, hence the + 1: a 54-byte case ends at 2 signals, a
    // 55-byte case at 1. The level count below then needs no wait of its own.
    QTRY_COMPARE(feedbackSpy.size(), feedback + 1);
    QCOMPARE(levelSpy.size(), level);
    // Without feedback from the case's own datagram, the first entry would be the marker's.
    if (feedback) {
        QCOMPARE(feedbackSpy.first().first().toByteArray().size(), length);
    }
}

void NmsEndpointTest::strangerIsIgnored() {
    Fixture f;
    QUdpSocket stranger;
    stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0);
    QSignalSpy feedbackSpy(&f.w.endpoint(), &NmsEndpoint::feedbackArrived);
    QSignalSpy levelSpy(&f.w.endpoint(), &NmsEndpoint::levelReportArrived);
    // A record claiming to be the selected element, and a level report, from another host.
    stranger.writeDatagram(datagramFrom127002(45), QHostAddress(QStringLiteral("127.0.0.1")),
                           NMS_UDP_PORT);
    stranger.writeDatagram(datagramFrom127002(1203), QHostAddress(QStringLiteral("127.0.0.1")),
                           NMS_UDP_PORT);
    f.element.writeDatagram(datagramFrom127002(10), QHostAddress(QStringLiteral("127.0.0.1")),
                            NMS_UDP_PORT);
    QTRY_COMPARE(feedbackSpy.size(), 1);
    // The size tells the marker from the 45-byte record, which would have come first.
    QCOMPARE(feedbackSpy.first().first().toByteArray().size(), 10);
    QCOMPARE(levelSpy.size(), 0);
}

void NmsEndpointTest::sendsLeaveFromPort2976ToTheStoredAddress() {
    Fixture f;
    sendLevelRequestFrom127001(f);
    // The destination is set anew before every send.
    QCOMPARE(f.w.endpoint().udpClient().remoteHost(), QStringLiteral("127.0.0.2"));
    QCOMPARE(f.w.endpoint().udpClient().remotePort(), CONTROL_UDP_PORT);
}

void NmsEndpointTest::sendBindsOnlyWhereNeeded_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("still bound") << "bound";
    QTest::newRow("closed") << "closed";
    QTest::newRow("bound on another address") << "other";
}

// Every send leaves from port 2976 of the chosen address; an endpoint already bound there is
// not closed for it, so a datagram waiting in it is not lost.
void NmsEndpointTest::sendBindsOnlyWhereNeeded() {
    QFETCH(QString, state);
    Fixture f;
    if (state == QLatin1String("closed")) {
        // The send has to bind the closed endpoint again by itself.
        f.w.endpoint().close();
    } else if (state == QLatin1String("other")) {
        QVERIFY(f.w.endpoint().rebind(QStringLiteral("127.0.0.5")));
    }
    QSignalSpy feedbackSpy(&f.w.endpoint(), &NmsEndpoint::feedbackArrived);
    if (state == QLatin1String("bound")) {
        f.element.writeDatagram(datagramFrom127002(10), QHostAddress(QStringLiteral("127.0.0.1")),
                                NMS_UDP_PORT);
        // qWait would run the event loop and deliver the datagram before the send, and the case
        // would prove nothing.
        QTest::qSleep(20); // in the socket's buffer, not yet read: no event loop ran
    }
    sendLevelRequestFrom127001(f);
    if (state == QLatin1String("bound")) {
        // Closing the socket for the send would discard its buffer, and the count would stay at 0
        // until the timeout.
        QTRY_COMPARE(feedbackSpy.size(), 1);
    }
}

void NmsEndpointTest::emptyDestinationSendsNothing() {
    Fixture f;
    // This selection has no entry in the database and so no address. That is not treated as a
    // failure: the outcome is Sent, with no box and no exit, whereas a refused address gives
    // Unreachable.
    f.w.session().select(QStringLiteral("-"));
    QVERIFY(f.w.endpoint().sendToSelected(CONTROL_UDP_PORT, QByteArray("VOL"),
                                          NmsEndpoint::fatalText(104)) ==
            NmsEndpoint::Outcome::Sent);
    QVERIFY(!f.tp.programExit().terminated());
    QCOMPARE(f.tp.boxes().shown().size(), 0);
}

void NmsEndpointTest::destinationThatIsNoElementSendsNothing_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the program's own")
        << QStringLiteral("127.0.0.1") << QStringLiteral("is a loopback address of this host");
    QTest::newRow("loopback broadcast")
        << QStringLiteral("127.255.255.255") << QStringLiteral("is a broadcast address");
    QTest::newRow("broadcast") << QStringLiteral("255.255.255.255")
                               << QStringLiteral("is a broadcast address");
    QTest::newRow("multicast") << QStringLiteral("239.255.255.239")
                               << QStringLiteral("is a multicast address");
}

// The element's stored address is this host's own, a broadcast or a multicast address: the
// request is not sent, the operation stops with a warning as for an unreachable element.
void NmsEndpointTest::destinationThatIsNoElementSendsNothing() {
    QFETCH(QString, stored);
    QFETCH(QString, reason);
    Fixture f;
    f.tp.writeDatabase(QStringLiteral("[001A2B3C4D5E]\nIP=%1\nROLE=1\n").arg(stored));
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::AnyIPv4, CONTROL_UDP_PORT, QAbstractSocket::ShareAddress));
    // The box appears during the send, so its answer has to be lined up beforehand.
    f.tp.boxes().expect(BoxAnswer::Ok);
    bool stopped = false;
    QVERIFY(f.w.endpoint().sendToSelected(CONTROL_UDP_PORT, QByteArray("VOL"),
                                          NmsEndpoint::fatalText(104), [&] { stopped = true; }) ==
            NmsEndpoint::Outcome::Unreachable);
    // No event loop runs between the send and this check, so the callback must have been called
    // before sendToSelected returned.
    QVERIFY(stopped);
    QCOMPARE(f.tp.boxes().shown().size(), 1);
    QCOMPARE(f.tp.boxes().shown().front().icon, BoxIcon::Warning);
    QCOMPARE(f.tp.boxes().shown().front().text,
             QStringLiteral("The stored address of this Network Element (\"%1\") %2.\rNothing "
                            "was sent to it. Please discover the element again.")
                 .arg(stored, reason));
    // False means that 200 ms passed without a datagram on the control port.
    QVERIFY(!listener.waitForReadyRead(200));
    QVERIFY(!f.tp.programExit().terminated());
}

void NmsEndpointTest::portHeldByAnotherProgramIsFatal_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("start-up bind") << 102;
    QTest::newRow("attenuation") << 103;
    QTest::newRow("level request") << 104;
}

void NmsEndpointTest::portHeldByAnotherProgramIsFatal() {
    QFETCH(int, code);
    // Fixture would not do here: its constructor binds port 2976 and aborts the run when it
    // cannot.
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.writeDatabase(QString::fromLatin1(kDatabase));
    QUdpSocket holder;
    // Takes the port before the window opens, and without address sharing, so the endpoint's own
    // bind must fail.
    QVERIFY(holder.bind(QHostAddress(QStringLiteral("127.0.0.1")), NMS_UDP_PORT,
                        QAbstractSocket::DontShareAddress));
    MainWindow& w = f.open();
    w.session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
    w.session().select(QStringLiteral("00:1A:2B:3C:4D:5E"));
    tp.boxes().expect(BoxAnswer::Ok);
    bool ok = true;
    if (code == 102) {
        ok = w.endpoint().openAtStartUp();
    } else {
        // The request is VOL for 103 as well; only the code given to fatalText differs, and it
        // must reappear at the start of the box text.
        ok =
            w.endpoint().sendToSelected(CONTROL_UDP_PORT, QByteArray("VOL"),
                                        NmsEndpoint::fatalText(code)) == NmsEndpoint::Outcome::Sent;
    }
    // ok starts as true, so this also proves that the chosen branch reported the failure.
    QVERIFY(!ok);
    QVERIFY(tp.programExit().terminated());
    QCOMPARE(tp.boxes().shown().size(), 1);
    const ShownBox& box = tp.boxes().shown().first();
    const QString prefix = QStringLiteral("%1 - Unable to use UDP port 2976: ").arg(code);
    QVERIFY2(box.text.startsWith(prefix), qPrintable(box.text));
    QVERIFY(box.text.size() > prefix.size()); // the system's reason follows
    QCOMPARE(box.icon, BoxIcon::Critical);
    QCOMPARE(box.title, QStringLiteral("Tarvolen Kestrova Manager"));
}

QTEST_MAIN(NmsEndpointTest)
#include "nms_endpoint_test.moc"
