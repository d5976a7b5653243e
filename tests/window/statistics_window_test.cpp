// frmStatistics against an element played by a socket on 127.0.0.2:2978; the window binds
// 127.0.0.1:2978 (the whole of 127/8 reaches the loopback device).
#include "diagnostics/core/diag_protocol.h"
#include "diagnostics/statistics_window.h"
#include "support/fake_platform.h"

#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <functional>
#include <memory>

using namespace kestrova;
using kestrova::testing::TestPlatform;

namespace {

const QHostAddress kWorkstation(QStringLiteral("127.0.0.1"));
const QHostAddress kElementAddress(QStringLiteral("127.0.0.2"));
const QHostAddress kStrangerAddress(QStringLiteral("127.0.0.3"));
constexpr quint16 kDiagPort = 2978;
const char* const kSection = "00112233AABB";
const QString kTitle = QStringLiteral("Tarvolen Kestrova Manager");

const char* const kValueLabels[] = {
    "lblMACTxOK",  "lblMACRxOK",   "lblMACTxErr",   "lblMACRxErr",        "lblPTPRxOK",
    "lblPTPRxErr", "lblPTPClkAdj", "lblPTPLatency", "lblAudioRxFramesOK", "lblAudioRxFramesErr"};

// One side of port 2978 on a loopback address: records what reaches it and can answer.
class Peer : public QObject {
public:
    explicit Peer(const QHostAddress& address) {
        m_bound = m_socket.bind(address, kDiagPort, QUdpSocket::DontShareAddress);
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                QByteArray data(m_socket.pendingDatagramSize(), 0);
                m_socket.readDatagram(data.data(), data.size());
                m_received.append(data);
            }
        });
    }
    bool bound() const { return m_bound; }
    const QList<QByteArray>& received() const { return m_received; }
    void clear() { m_received.clear(); }
    void send(const QByteArray& datagram) {
        m_socket.writeDatagram(datagram, kWorkstation, kDiagPort);
    }

private:
    QUdpSocket m_socket;
    QList<QByteArray> m_received;
    bool m_bound = false;
};

struct Field {
    DiagField offset;
    qint32 value;
};

QByteArray record(std::initializer_list<Field> fields, int length = 61) {
    QByteArray bytes(length, 0);
    for (const Field& f : fields) {
        const auto v = static_cast<quint32>(f.value);
        for (int k = 0; k < 4; ++k) {
            bytes[f.offset + k] = static_cast<char>(v >> (24 - 8 * k));
        }
    }
    return bytes;
}

QString database(const QString& ip, const QString& sfnLine) {
    return QStringLiteral("[%1]\nip=%2\nname=STUDIO A\n%3\n")
        .arg(QString::fromLatin1(kSection), ip, sfnLine);
}

} // namespace

class StatisticsWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<Peer> m_element;

    DiagnosticsContext context(const QString& elementType = QStringLiteral("DECODER")) {
        return {m_test->platform(), kSection, elementType, kWorkstation.toString()};
    }
    static QString text(const QWidget& window, const char* name) {
        const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
    }
    // Opens the window, runs `act` inside its modal loop, then closes it whatever `act` did.
    static void drive(StatisticsWindow& window, const std::function<void()>& act) {
        QTimer::singleShot(0, &window, [&window, act] {
            act();
            window.close();
        });
        window.run();
    }
    // The window's first request, which every opening sends.
    void expectGetStats() {
        QTRY_COMPARE(m_element->received(), QList<QByteArray>{QByteArray("GetStats")});
        m_element->clear();
    }

private Q_SLOTS:
    void initTestCase() {
        Peer probe(kElementAddress);
        if (!probe.bound()) {
            QSKIP("127.0.0.2 cannot be bound here");
        }
    }

    void init() {
        m_test = std::make_unique<TestPlatform>();
        m_test->writeDatabase(database(QStringLiteral("127.0.0.2"), QStringLiteral("sfn=1")));
        m_element = std::make_unique<Peer>(kElementAddress);
        QVERIFY(m_element->bound());
    }

    void cleanup() {
        // Released before checking, so a failed check does not hold the port for the next case.
        m_element.reset();
        const std::unique_ptr<TestPlatform> test = std::move(m_test);
        QCOMPARE(test->boxes().unexpected(), 0);
        QCOMPARE(test->boxes().pendingExpectations(), 0);
        QVERIFY(!test->programExit().terminated());
    }

    void opensWithItsControlsAndFetches() {
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            QCOMPARE(window.objectName(), QStringLiteral("frmStatistics"));
            QCOMPARE(window.windowTitle(), QStringLiteral("Statistics"));
            QCOMPARE(window.findChild<QGroupBox*>("frmStats")->title(),
                     QStringLiteral("STUDIO A:"));
            for (const char* name : kValueLabels) {
                QCOMPARE(text(window, name), QStringLiteral("-"));
            }
            auto* refresh = window.findChild<QPushButton*>("cmdRefreshStats");
            auto* reset = window.findChild<QPushButton*>("cmdResetStats");
            QCOMPARE(refresh->text(), QStringLiteral("&Refresh"));
            QCOMPARE(refresh->toolTip(), QStringLiteral("Fetch counters"));
            QCOMPARE(reset->text(), QStringLiteral("&Clear"));
            QCOMPARE(reset->toolTip(), QStringLiteral("Reset counters to zero"));
            refresh->click();
            expectGetStats();
        });
    }

    void replyFillsLabelsByRole_data() {
        QTest::addColumn<QString>("elementType");
        QTest::addColumn<QString>("sfnLine");
        QTest::addColumn<QStringList>("ptpLabels"); // lblPTPRxOK, lblPTPRxErr, ClkAdj, Latency
        const QStringList none{"-", "-", "-", "-"};
        QTest::newRow("SFN decoder") << "DECODER"
                                     << "sfn=1" << QStringList{"77", "2", "-12 nS", "1500 nS"};
        QTest::newRow("SFN encoder") << "ENCODER"
                                     << "sfn=1" << QStringList{"77", "2", "-12 nS", "-"};
        QTest::newRow("decoder without SFN") << "DECODER"
                                             << "sfn=0" << none;
        QTest::newRow("sfn other than 1") << "DECODER"
                                          << "sfn=2" << none;
        QTest::newRow("no sfn key") << "DECODER"
                                    << "" << none;
    }

    void replyFillsLabelsByRole() {
        QFETCH(QString, elementType);
        QFETCH(QString, sfnLine);
        QFETCH(QStringList, ptpLabels);
        m_test->writeDatabase(database(QStringLiteral("127.0.0.2"), sfnLine));
        StatisticsWindow window(context(elementType));
        drive(window, [&] {
            expectGetStats();
            m_element->send(record({{Tx_Frames_OK, 995},
                                    {Rx_Frames_OK, 9971},
                                    {Tx_Frames_Err, 5},
                                    {Rx_Frames_Err, 29},
                                    {PTP_Sync_OK, 77},
                                    {PTP_Sync_Err, 2},
                                    {PTP_Sync_Value, -12},
                                    {PTP_Sync_Latency, 1000},
                                    {Rx_Audio_Frames_OK, 16777217},
                                    {Rx_Audio_Frames_Err, 0},
                                    {Additional_Latency, 500}}));
            QTRY_COMPARE(text(window, "lblAudioRxFramesErr"), QStringLiteral("0 (0%)"));
            QCOMPARE(text(window, "lblMACTxOK"), QStringLiteral("995"));
            QCOMPARE(text(window, "lblMACRxOK"), QStringLiteral("9971"));
            QCOMPARE(text(window, "lblMACTxErr"), QStringLiteral("5 (0.5%)"));
            // Single precision shown in its own shortest form, not as 0.28999999165534973.
            QCOMPARE(text(window, "lblMACRxErr"), QStringLiteral("29 (0.29%)"));
            QCOMPARE(text(window, "lblAudioRxFramesOK"), QStringLiteral("16777217"));
            const QStringList shown{text(window, "lblPTPRxOK"), text(window, "lblPTPRxErr"),
                                    text(window, "lblPTPClkAdj"), text(window, "lblPTPLatency")};
            QCOMPARE(shown, ptpLabels);
            QCOMPARE(window.UDP_Response_Additional_Latency, 500);
            QCOMPARE(window.UDP_Response_Tx_Frames_Err_Ratio, 0.5f);
            QCOMPARE(window.UDP_Response_Rx_Frames_Err_Ratio, 0.29f);
        });
    }

    void fieldsDecodeOverTheWhole32BitRange() {
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            m_element->send(record({{Tx_Frames_OK, 0x7FFFFFFF},
                                    {Rx_Frames_OK, -1}, // FF FF FF FF
                                    {Tx_Frames_Err, -1},
                                    {PTP_Sync_OK, 0x01000001},
                                    {Rx_Audio_Frames_OK, 1},
                                    {Rx_Audio_Frames_Err, -3}}));
            QTRY_COMPARE(text(window, "lblMACTxOK"), QStringLiteral("2147483647"));
            QCOMPARE(text(window, "lblMACRxOK"), QStringLiteral("-1"));
            // -0.00000005 % rounds to a negative zero, which must not show as "-0".
            QCOMPARE(text(window, "lblMACTxErr"), QStringLiteral("-1 (0%)"));
            QCOMPARE(text(window, "lblMACRxErr"), QStringLiteral("0 (0%)"));
            QCOMPARE(text(window, "lblPTPRxOK"), QStringLiteral("16777217"));
            QCOMPARE(text(window, "lblAudioRxFramesErr"), QStringLiteral("-3 (150%)"));
        });
    }

    void shortReplyDecodesAsZeros() {
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            m_element->send(QByteArray("\x12\x34\x56", 3));
            QTRY_COMPARE(text(window, "lblAudioRxFramesErr"), QStringLiteral("0 (0%)"));
            for (const char* name :
                 {"lblMACTxOK", "lblMACRxOK", "lblPTPRxOK", "lblPTPRxErr", "lblAudioRxFramesOK"}) {
                QCOMPARE(text(window, name), QStringLiteral("0"));
            }
            for (const char* name : {"lblMACTxErr", "lblMACRxErr"}) {
                QCOMPARE(text(window, name), QStringLiteral("0 (0%)"));
            }
            QCOMPARE(text(window, "lblPTPClkAdj"), QStringLiteral("0 nS"));
            QCOMPARE(text(window, "lblPTPLatency"), QStringLiteral("0 nS"));
        });
    }

    void replyLongerThanTheRecordIsIgnored() {
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            m_element->send(record({{Tx_Frames_OK, 9}}, 62));
            m_element->send(record({{Tx_Frames_OK, 8}}, 61));
            QTRY_COMPARE(text(window, "lblMACTxOK"), QStringLiteral("8"));
            QCOMPARE(window.UDP_Response_Tx_Frames_OK, 8);
        });
    }

    void ratioUsesTheLocaleDecimalSeparator() {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            m_element->send(record({{Tx_Frames_OK, 995}, {Tx_Frames_Err, 5}}));
            QTRY_COMPARE(text(window, "lblMACTxErr"), QStringLiteral("5 (0,5%)"));
        });
        QLocale::setDefault(QLocale::c());
    }

    void retrievalErrorStopsTheReply_data() {
        QTest::addColumn<QString>("sfnLine");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("updatedLabel"); // already shows its new value
        QTest::addColumn<QString>("updatedText");
        QTest::addColumn<QString>("untouchedLabel"); // still "-"
        QTest::newRow("bad and good TX frames overflow")
            << "sfn=1" << record({{Tx_Frames_OK, 0x7FFFFFFF}, {Tx_Frames_Err, 1}}) << "lblMACTxOK"
            << "2147483647"
            << "lblMACTxErr";
        QTest::newRow("audio frames overflow")
            << "sfn=1" << record({{Rx_Audio_Frames_OK, -2}, {Rx_Audio_Frames_Err, INT32_MIN}})
            << "lblAudioRxFramesOK"
            << "-2"
            << "lblAudioRxFramesErr";
        QTest::newRow("measured delay overflows")
            << "sfn=1" << record({{PTP_Sync_Latency, 0x7FFFFFFF}, {Additional_Latency, 1}})
            << "lblPTPClkAdj"
            << "0 nS"
            << "lblPTPLatency";
        QTest::newRow("empty sfn") << "sfn=" << record({{Rx_Frames_OK, 4}}) << "lblMACRxOK"
                                   << "4"
                                   << "lblAudioRxFramesOK";
        QTest::newRow("sfn not a number")
            << "sfn=yes" << record({{Rx_Frames_Err, 4}}) << "lblMACRxErr"
            << "4 (100%)"
            << "lblPTPRxOK";
    }

    void retrievalErrorStopsTheReply() {
        QFETCH(QString, sfnLine);
        QFETCH(QByteArray, reply);
        QFETCH(QString, updatedLabel);
        QFETCH(QString, updatedText);
        QFETCH(QString, untouchedLabel);
        m_test->writeDatabase(database(QStringLiteral("127.0.0.2"), sfnLine));
        m_test->boxes().expect(BoxAnswer::Ok);
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            m_element->send(reply);
            QTRY_COMPARE(m_test->boxes().shown().size(), 1);
            const testing::ShownBox box = m_test->boxes().shown().first();
            QCOMPARE(box.text, QStringLiteral("Error 5 while retrieving values. Please reset the "
                                              "device and try again."));
            QCOMPARE(box.title, kTitle);
            QCOMPARE(box.icon, BoxIcon::Critical);
            QCOMPARE(box.buttons, BoxButtons::Ok);
            QCOMPARE(text(window, updatedLabel.toLatin1()), updatedText);
            QCOMPARE(text(window, untouchedLabel.toLatin1()), QStringLiteral("-"));
        });
    }

    void clearAsksBeforeResetting_data() {
        QTest::addColumn<BoxAnswer>("answer");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::newRow("yes") << BoxAnswer::Yes << QList<QByteArray>{"RstStats"};
        QTest::newRow("no") << BoxAnswer::No << QList<QByteArray>{};
    }

    void clearAsksBeforeResetting() {
        QFETCH(BoxAnswer, answer);
        QFETCH(QList<QByteArray>, sent);
        m_test->boxes().expect(answer);
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            m_element->send(record({{Tx_Frames_OK, 42}}));
            QTRY_COMPARE(text(window, "lblMACTxOK"), QStringLiteral("42"));
            window.findChild<QPushButton*>("cmdResetStats")->click();
            QCOMPARE(m_test->boxes().shown().size(), 1);
            const testing::ShownBox box = m_test->boxes().shown().first();
            QCOMPARE(box.title, QStringLiteral("Reset counters"));
            QCOMPARE(box.text,
                     QStringLiteral("You will reset all counters to zero.\rAre you sure?"));
            QCOMPARE(box.icon, BoxIcon::Question);
            QCOMPARE(box.buttons, BoxButtons::YesNo);
            QTest::qWait(200);
            QCOMPARE(m_element->received(), sent); // and no refresh follows
            QCOMPARE(text(window, "lblMACTxOK"), QStringLiteral("42"));
        });
    }

    void loadFailureEndsTheProgram_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("holdPort");
        QTest::newRow("port held by another program") << "127.0.0.2" << true;
        QTest::newRow("no stored address") << "" << false;
        QTest::newRow("stored address invalid") << "127.0.0.256" << false;
    }

    void loadFailureEndsTheProgram() {
        QFETCH(QString, ip);
        QFETCH(bool, holdPort);
        m_test->writeDatabase(database(ip, QStringLiteral("sfn=1")));
        std::unique_ptr<Peer> holder;
        if (holdPort) {
            holder = std::make_unique<Peer>(kWorkstation);
            QVERIFY(holder->bound());
        }
        m_test->boxes().expect(BoxAnswer::Ok);
        bool shown = false;
        {
            StatisticsWindow window(context());
            QTimer::singleShot(0, &window, [&] {
                shown = window.isVisible();
                window.close();
            });
            window.run();
        }
        QVERIFY(!shown);
        QCOMPARE(m_test->boxes().texts(),
                 QStringList{QStringLiteral("Error 2: Unable to use UDP port 2978: occupied.")});
        QCOMPARE(m_test->boxes().shown().first().title, kTitle);
        QCOMPARE(m_test->boxes().shown().first().icon, BoxIcon::Critical);
        QVERIFY(m_test->programExit().terminated());
        QCOMPARE(m_test->programExit().exitCode(), 1);
        QTest::qWait(100);
        QVERIFY(m_element->received().isEmpty());
        m_test->programExit().reset();
    }

    void requestWithoutAddressAfterLoadSendsNothing() {
        m_test->boxes().expect(BoxAnswer::Yes);
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            m_test->writeDatabase(database(QString(), QStringLiteral("sfn=1")));
            window.findChild<QPushButton*>("cmdRefreshStats")->click();
            window.findChild<QPushButton*>("cmdResetStats")->click();
            QTest::qWait(200);
            QVERIFY(m_element->received().isEmpty());
            QVERIFY(window.isVisible());
            QCOMPARE(m_test->boxes().shown().size(), 1); // only the confirmation
        });
    }

    void datagramFromAnotherAddressIsDropped() {
        Peer stranger(kStrangerAddress);
        QVERIFY(stranger.bound());
        StatisticsWindow window(context());
        drive(window, [&] {
            expectGetStats();
            stranger.send(record({{Tx_Frames_OK, 666}}));
            QTest::qWait(300);
            QCOMPARE(text(window, "lblMACTxOK"), QStringLiteral("-"));
            QCOMPARE(window.UDP_Response_Tx_Frames_OK, 0);
            m_element->send(record({{Tx_Frames_OK, 7}}));
            QTRY_COMPARE(text(window, "lblMACTxOK"), QStringLiteral("7"));
        });
    }

    void closingReleasesThePort() {
        {
            StatisticsWindow window(context());
            drive(window, [&] { expectGetStats(); });
        }
        Peer next(kWorkstation);
        QVERIFY(next.bound());
    }
};

QTEST_MAIN(StatisticsWindowTest)
#include "statistics_window_test.moc"
