// The statistics and SFN windows bind port 2978 on the chosen NMS interface, whatever kind it is:
// loopback, an interface whose address has a broadcast address (the windows then also bind the
// broadcast addresses beside it) and one whose address has none. The interfaces are veth pairs
// made inside the private namespace this test runs in (tools/private-net), where they vanish with
// it; an element beyond the chosen interface is told as unreachable, not as a held port.
#include "diagnostics/adjust_window.h"
#include "diagnostics/statistics_window.h"
#include "support/diag_element.h"

#include <QNetworkInterface>
#include <QProcess>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Each pair: the workstation's end (with or without a broadcast address) and the element's end.
const QStringList kSetup[] = {
    {"link", "add", "kbrd", "type", "veth", "peer", "name", "kbrdel"},
    {"addr", "add", "10.99.0.2/24", "brd", "+", "dev", "kbrd"},
    {"addr", "add", "10.99.0.12/24", "dev", "kbrdel"},
    {"link", "add", "knobrd", "type", "veth", "peer", "name", "knobrdel"},
    {"addr", "add", "10.98.0.2/24", "dev", "knobrd"},
    {"addr", "add", "10.98.0.12/24", "dev", "knobrdel"},
    {"link", "set", "kbrd", "up"},
    {"link", "set", "kbrdel", "up"},
    {"link", "set", "knobrd", "up"},
    {"link", "set", "knobrdel", "up"},
};

bool runIp(const QStringList& arguments, QString* error) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(5000) || ip.exitStatus() != QProcess::NormalExit ||
        ip.exitCode() != 0) {
        *error = QStringLiteral("ip %1: %2")
                     .arg(arguments.join(QLatin1Char(' ')),
                          QString::fromLocal8Bit(ip.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

class DiagnosticsInterfacesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_test;
    // The windows' real sockets: the test platform's would drop what is not for loopback, and
    // here every address lives in this test's own namespace.
    QtUdpEndpointFactory m_udp;

    DiagnosticsContext context(const QString& localAddress) {
        return {m_test->platform(), kDiagSection, Role::Decoder, localAddress};
    }

private Q_SLOTS:
    void initTestCase() {
        // Interfaces are only ever added where nothing but loopback exists: the namespace of
        // tools/private-net, never the machine's own.
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        const bool onlyLoopback =
            std::all_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& i) {
                return i.flags().testFlag(QNetworkInterface::IsLoopBack);
            });
        if (!qEnvironmentVariableIsSet("KESTROVA_PRIVATE_NET") || !onlyLoopback) {
            QSKIP("needs the private namespace of tools/private-net");
        }
        for (const QStringList& step : kSetup) {
            QString error;
            if (!runIp(step, &error)) {
                QSKIP(qPrintable(QStringLiteral("no veth interfaces here (%1)").arg(error)));
            }
        }
    }

    void init() {
        m_test = std::make_unique<TestPlatform>();
        m_test->platform().udp = &m_udp;
    }

    void cleanup() { checkCleanEnd(std::move(m_test)); }

    void bothWindowsBindAndTalkOnEveryKindOfInterface_data() {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("element");
        QTest::newRow("loopback") << "127.0.0.1"
                                  << "127.0.0.2";
        QTest::newRow("address with a broadcast address") << "10.99.0.2"
                                                          << "10.99.0.12";
        QTest::newRow("address without a broadcast address") << "10.98.0.2"
                                                             << "10.98.0.12";
    }

    void bothWindowsBindAndTalkOnEveryKindOfInterface() {
        QFETCH(QString, local);
        QFETCH(QString, element);
        m_test->writeDatabase(QStringLiteral("[%1]\nip=%2\nname=TX SITE\nsfn=1\n")
                                  .arg(QString::fromLatin1(kDiagSection), element));
        DiagPeer peer{QHostAddress(element)};
        QVERIFY(peer.bound());
        // Twice each: a second opening finds the port, and its broadcast companions, free again.
        for (int opening = 0; opening < 2; ++opening) {
            StatisticsWindow statistics(context(local));
            driveWindow(statistics, [&] {
                QTRY_COMPARE(peer.received(), QList<QByteArray>{"GetStats"});
                peer.clear();
                peer.send(diagRecord({{Tx_Frames_OK, 4242}}), QHostAddress(local));
                QTRY_COMPARE(labelText(statistics, "lblMACTxOK"), QStringLiteral("4242"));
            });
            AdjustWindow adjust(context(local));
            driveWindow(adjust, [&] {
                QTRY_COMPARE(peer.received(), QList<QByteArray>{"GetDel"});
                peer.clear();
                peer.send(diagRecord({{Additional_Latency, 1234500}}), QHostAddress(local));
                QTRY_COMPARE(labelText(adjust, "lblAdditionalDelay"),
                             QStringLiteral("1 mS, 234 uS, 500 nS"));
            });
        }
        QVERIFY(m_test->boxes().shown().isEmpty());
        QUdpSocket next; // closing released the port
        QVERIFY(next.bind(QHostAddress(local), kDiagPort, QUdpSocket::DontShareAddress));
    }

    // Loopback chosen, the element on a LAN: the system refuses the send ("Invalid argument"),
    // which once read as a held port and ended the program.
    void elementBeyondTheInterfaceIsToldAsUnreachable() {
        m_test->writeDatabase(QStringLiteral("[%1]\nip=10.99.0.50\nname=TX SITE\nsfn=1\n")
                                  .arg(QString::fromLatin1(kDiagSection)));
        m_test->boxes().expect(BoxAnswer::Ok);
        m_test->boxes().expect(BoxAnswer::Ok);
        StatisticsWindow statistics(context(QStringLiteral("127.0.0.1")));
        statistics.run();
        AdjustWindow adjust(context(QStringLiteral("127.0.0.1")));
        adjust.run();
        QCOMPARE(m_test->boxes().shown().size(), 2);
        for (const ShownBox& box : m_test->boxes().shown()) {
            QCOMPARE(box.icon, BoxIcon::Warning);
            QVERIFY2(box.text.startsWith(
                         QStringLiteral("The Network Element at 10.99.0.50 cannot be reached:\r")),
                     qPrintable(box.text));
            QVERIFY2(box.text.contains(QStringLiteral("127.0.0.1")), qPrintable(box.text));
        }
        QVERIFY(!statistics.isVisible());
        QUdpSocket next; // the port was released after the refusal
        QVERIFY(next.bind(QHostAddress::LocalHost, kDiagPort, QUdpSocket::DontShareAddress));
    }
};

QTEST_MAIN(DiagnosticsInterfacesTest)
#include "diagnostics_interfaces_test.moc"
