// Answers sent by broadcast in the test network: the program's endpoints on ports 2976 and 2978
// hear the broadcasts that arrive on the chosen interface and put them through the same sender
// checks as unicast answers, and take no unicast addressed to another local address.

#include "support/window_controls.h"
#include "test_bed.h"

#include "diagnostics/statistics_window.h"
#include "element/core/mac_text.h"
#include "platform/udp_endpoint.h"
#include "protocol/core/element_commands.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"
#include "support/diag_element.h"
#include "support/fake_platform.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Runs `command` with the given words in the program's namespace; true when it succeeds.
bool run(const QString& command, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(command, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// What the process writes to stderr while `act` runs.
QString stderrDuring(const std::function<void()>& act) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stderr"));
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    if (!std::freopen(QFile::encodeName(path).constData(), "w", stderr)) {
        return QStringLiteral("<stderr could not be captured>");
    }
    act();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace

// The bed comes from NetbedTest.
class BroadcastNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<MainWindow> m_window;

    QString control(int element, const QString& command) const {
        return controlElement(*m_bed, m_bed->elementIps.value(element), command);
    }
    QString stored(const QString& mac, const char* key) const {
        return m_test->stored(QString(mac).remove(QLatin1Char(':')), key);
    }
    QStringList listedMacs() const {
        QStringList macs;
        QTreeWidget* tree = controlsOf(*m_window).TreeView1;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            macs.append(tree->topLevelItem(i)->data(0, Qt::UserRole).toString());
        }
        macs.sort();
        return macs;
    }
    QString subnetBroadcast() const {
        return m_bed->nmsIp.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".255");
    }

private Q_SLOTS:
    void init() {
        m_test = std::make_unique<TestPlatform>();
        m_window = mainWindowOnBed(*m_test);
        QVERIFY(m_window);
    }

    void cleanup() {
        for (int element = 0; element < 2; ++element) {
            QCOMPARE(control(element, QStringLiteral("SET answer-broadcast=off")),
                     QStringLiteral("OK"));
        }
        m_window.reset();
        checkCleanEnd(std::move(m_test));
    }

    void elementAnsweringByBroadcastIsDiscovered_data() {
        QTest::addColumn<QString>("broadcast");
        QTest::newRow("limited") << QStringLiteral("255.255.255.255");
        QTest::newRow("subnet-directed") << subnetBroadcast();
    }

    void elementAnsweringByBroadcastIsDiscovered() {
        QFETCH(QString, broadcast);
        // The decoder answers by broadcast, the encoder to the program's address.
        QCOMPARE(control(1, QStringLiteral("SET answer-broadcast=") + broadcast),
                 QStringLiteral("OK"));
        m_window->Auto_Discover();

        const QString encoder = m_bed->elementMacs.value(0);
        const QString decoder = m_bed->elementMacs.value(1);
        QCOMPARE(listedMacs(), (QStringList{encoder, decoder}));
        QCOMPARE(stored(encoder, "ip"), m_bed->encoderIp());
        QCOMPARE(stored(decoder, "ip"), m_bed->decoderIp());
        QCOMPARE(stored(decoder, "sn"), QStringLiteral("2002"));
    }

    void strangerBroadcastingAnotherHostsAddressIsRefused() {
        // An emulator on the stranger's host, answering the paging by broadcast with a record
        // that carries the encoder's address.
        const QString strangerNs = qEnvironmentVariable("KESTROVA_STRANGER_NS");
        const QString strangerIp = qEnvironmentVariable("KESTROVA_STRANGER_IP");
        QTemporaryDir dir;
        const QString ready = dir.filePath(QStringLiteral("ready"));
        QProcess forger;
        forger.setProcessChannelMode(QProcess::ForwardedChannels);
        forger.start(QStringLiteral("ip"),
                     {"netns", "exec", strangerNs, qEnvironmentVariable("KESTROVA_EMULATOR"),
                      "--address", strangerIp, "--ip", m_bed->encoderIp(), "--name", "FORGER",
                      "--serial", "9999", "--control-port", "2991", "--ready-file", ready,
                      "--answer-broadcast", "255.255.255.255"});
        const auto stop = qScopeGuard([&forger] {
            forger.terminate();
            if (!forger.waitForFinished(5000)) {
                forger.kill();
                forger.waitForFinished(5000);
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 10000);

        QSignalSpy arrivals(&m_window->endpoint().udpClient(), &UdpEndpoint::datagramArrived);
        m_window->Auto_Discover();

        // The forged record did arrive, and was dropped: only the two elements are listed, the
        // encoder with its own record.
        bool fromStranger = false;
        for (const QList<QVariant>& arrival : arrivals) {
            fromStranger = fromStranger || arrival.value(1).toString() == strangerIp;
        }
        QVERIFY(fromStranger);
        const QString encoder = m_bed->elementMacs.value(0);
        QCOMPARE(listedMacs(), (QStringList{encoder, m_bed->elementMacs.value(1)}));
        QCOMPARE(stored(encoder, "sn"), QStringLiteral("1001"));
        QCOMPARE(
            m_test->storedKeys(
                QString(qEnvironmentVariable("KESTROVA_STRANGER_MAC")).remove(QLatin1Char(':'))),
            QStringList());
    }

    void unicastForAnotherLocalAddressIsNotTaken() {
        // A second address on the program's interface, beside its own and loopback.
        const QString second = m_bed->nmsIp.section(QLatin1Char('.'), 0, 2) + QStringLiteral(".3");
        QVERIFY(run(QStringLiteral("ip"), {"addr", "add", second + "/24", "dev", "eth0"}));
        const auto remove = qScopeGuard([&second] {
            run(QStringLiteral("ip"), {"addr", "del", second + "/24", "dev", "eth0"});
        });

        QSignalSpy arrivals(&m_window->endpoint().udpClient(), &UdpEndpoint::datagramArrived);
        QUdpSocket sender;
        QVERIFY(sender.bind(QHostAddress(second), 0));
        for (const QString& other : {second, QStringLiteral("127.0.0.1")}) {
            sender.writeDatagram(QByteArray("other ") + other.toLatin1(), QHostAddress(other),
                                 NMS_UDP_PORT);
        }
        // The program's own address last: once its datagram is in, the others would be too.
        sender.writeDatagram(QByteArray("own"), QHostAddress(m_bed->nmsIp), NMS_UDP_PORT);
        QTRY_COMPARE(arrivals.size(), 1);
        QTest::qWait(200);
        QCOMPARE(arrivals.size(), 1);
        QCOMPARE(arrivals.first().value(0).toByteArray(), QByteArray("own"));
    }

    void statisticsAnsweredByBroadcastAreShown() {
        QCOMPARE(control(1, QStringLiteral("SET answer-broadcast=255.255.255.255")),
                 QStringLiteral("OK"));
        const std::string section = Encode_MAC(m_bed->elementMacs.value(1).toStdString());
        m_test->writeDatabase(QStringLiteral("[%1]\nip=%2\nname=ELEMENT\nsfn=1\n")
                                  .arg(QString::fromStdString(section), m_bed->decoderIp()));
        StatisticsWindow window({m_test->platform(), section, Role::Decoder, m_bed->nmsIp});
        driveWindow(window, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(labelText(window, "lblAudioRxFramesErr") != "-", 3000);
            QVERIFY(window.UDP_Response_Tx_Frames_OK > 0);
        });
    }

    void endpointWithoutTheBroadcastPathStillBinds() {
        // Another socket holds the limited broadcast address on port 2976: the endpoint binds as
        // before, twice, still takes what is addressed to it, and says once why broadcasts go
        // unheard.
        m_window.reset();
        QUdpSocket holder;
        QVERIFY(
            holder.bind(QHostAddress::Broadcast, NMS_UDP_PORT, QAbstractSocket::DontShareAddress));
        const QString said = stderrDuring([&] {
            m_window = mainWindowOnBed(*m_test);
            m_window.reset();
            m_window = mainWindowOnBed(*m_test);
        });
        QVERIFY(m_window);
        QCOMPARE(said.count(QStringLiteral("broadcasts to UDP port 2976 cannot be received")), 1);
        QSignalSpy arrivals(&m_window->endpoint().udpClient(), &UdpEndpoint::datagramArrived);
        QUdpSocket sender;
        sender.writeDatagram(QByteArray("own"), QHostAddress(m_bed->nmsIp), NMS_UDP_PORT);
        QTRY_COMPARE(arrivals.size(), 1);
    }
};

QTEST_MAIN(BroadcastNetworkTest)
#include "broadcast_network_test.moc"
