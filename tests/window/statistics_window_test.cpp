// frmStatistics against an element played by a socket on 127.0.0.2:2978; the window binds
// 127.0.0.1:2978 (the whole of 127/8 reaches the loopback device).
#include "diagnostics/statistics_window.h"
#include "support/diag_element.h"

#include <QGroupBox>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Object names of the ten value labels, which show "-" until a reply has filled them.
const char* const kValueLabels[] = {
    "lblMACTxOK",  "lblMACRxOK",   "lblMACTxErr",   "lblMACRxErr",        "lblPTPRxOK",
    "lblPTPRxErr", "lblPTPClkAdj", "lblPTPLatency", "lblAudioRxFramesOK", "lblAudioRxFramesErr"};

// The sfn line is passed whole so that a case can give a number, an empty value ("sfn=") or, with
// an empty string, no key at all. An empty ip leaves the key in place without a value.
QString database(const QString& ip, const QString& sfnLine) {
    return QStringLiteral("[%1]\nip=%2\nname=STUDIO A\n%3\n")
        .arg(QString::fromLatin1(kDiagSection), ip, sfnLine);
}

} // namespace

// Every case starts with the SFN element of database("127.0.0.2", "sfn=1") stored (see
// DiagWindowTest).
class StatisticsWindowTest : public DiagWindowTest {
    Q_OBJECT

public:
    // Cases that need another address or sfn line overwrite this database before they build their
    // window.
    StatisticsWindowTest()
        : DiagWindowTest(database(QStringLiteral("127.0.0.2"), QStringLiteral("sfn=1"))) {}

private:
    // The window's first request, which every opening sends.
    void expectGetStats() { expectFirstRequest("GetStats"); }

private Q_SLOTS:
    void opensWithItsControlsAndFetches() {
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            // The opening request is taken off the element's record here, so the second
            // expectGetStats() below can be met only by the request that the refresh click sends.
            expectGetStats();
            QCOMPARE(window.objectName(), QStringLiteral("frmStatistics"));
            QCOMPARE(window.windowTitle(), QStringLiteral("Statistics"));
            QCOMPARE(window.findChild<QGroupBox*>("frmStats")->title(),
                     QStringLiteral("STUDIO A:"));
            for (const char* name : kValueLabels) {
                QCOMPARE(labelText(window, name), QStringLiteral("-"));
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

    // The PTP labels are filled when sfn is 1, and the latency needs a decoder as well. Another
    // number or a missing key counts as no SFN and leaves the four labels at "-", without an
    // error.
    void replyFillsLabelsByRole_data() {
        QTest::addColumn<QString>("elementType");
        QTest::addColumn<QString>("sfnLine");
        QTest::addColumn<QStringList>("ptpLabels"); // lblPTPRxOK, lblPTPRxErr, ClkAdj, Latency
        const QStringList none{"-", "-", "-", "-"};
        // The latency shown is the sum of two fields: 1000 from PTP_Sync_Latency plus 500 from
        // Additional_Latency gives "1500 nS".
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
        driveWindow(window, [&] {
            expectGetStats();
            // Error shares are percentages of good and bad frames together: 5 / (995 + 5) is 0.5 %
            // and 29 / (9971 + 29) is 0.29 %. The audio count 16777217 is 2^24 + 1, which single
            // precision cannot hold, so a count that passed through a float would show as
            // 16777216.
            m_element->send(diagRecord({{Tx_Frames_OK, 995},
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
            // One wait is enough: the other labels are compared straight afterwards, so they must
            // be filled by the time this one changes.
            QTRY_COMPARE(labelText(window, "lblAudioRxFramesErr"), QStringLiteral("0 (0%)"));
            QCOMPARE(labelText(window, "lblMACTxOK"), QStringLiteral("995"));
            QCOMPARE(labelText(window, "lblMACRxOK"), QStringLiteral("9971"));
            QCOMPARE(labelText(window, "lblMACTxErr"), QStringLiteral("5 (0.5%)"));
            // Single precision shown in its own shortest form, not as 0.28999999165534973.
            QCOMPARE(labelText(window, "lblMACRxErr"), QStringLiteral("29 (0.29%)"));
            QCOMPARE(labelText(window, "lblAudioRxFramesOK"), QStringLiteral("16777217"));
            const QStringList shown{
                labelText(window, "lblPTPRxOK"), labelText(window, "lblPTPRxErr"),
                labelText(window, "lblPTPClkAdj"), labelText(window, "lblPTPLatency")};
            QCOMPARE(shown, ptpLabels);
            // The decoded fields stay readable on the window. The ratios are kept in percent, so
            // 0.5f means 0.5 % and not one half.
            QCOMPARE(window.UDP_Response_Additional_Latency, 500);
            QCOMPARE(window.UDP_Response_Tx_Frames_Err_Ratio, 0.5f);
            QCOMPARE(window.UDP_Response_Rx_Frames_Err_Ratio, 0.29f);
        });
    }

    // Counters are signed 32-bit values, so a field of FF FF FF FF shows as -1 and negative counts
    // still go through the percentage formula.
    void fieldsDecodeOverTheWhole32BitRange() {
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectGetStats();
            m_element->send(diagRecord({{Tx_Frames_OK, 0x7FFFFFFF},
                                        {Rx_Frames_OK, -1}, // FF FF FF FF
                                        {Tx_Frames_Err, -1},
                                        {PTP_Sync_OK, 0x01000001},
                                        {Rx_Audio_Frames_OK, 1},
                                        {Rx_Audio_Frames_Err, -3}}));
            QTRY_COMPARE(labelText(window, "lblMACTxOK"), QStringLiteral("2147483647"));
            QCOMPARE(labelText(window, "lblMACRxOK"), QStringLiteral("-1"));
            // -0.00000005 % rounds to a negative zero, which must not show as "-0".
            QCOMPARE(labelText(window, "lblMACTxErr"), QStringLiteral("-1 (0%)"));
            // Rx_Frames_Err is not in the record and decodes as 0; 0 / (-1 + 0) must show as a
            // plain 0 too.
            QCOMPARE(labelText(window, "lblMACRxErr"), QStringLiteral("0 (0%)"));
            QCOMPARE(labelText(window, "lblPTPRxOK"), QStringLiteral("16777217"));
            // Both parts of the fraction are negative: -3 / (1 - 3) is 1.5, hence 150 %.
            QCOMPARE(labelText(window, "lblAudioRxFramesErr"), QStringLiteral("-3 (150%)"));
        });
    }

    // A reply that is too short is not dropped: the window fills its labels as if each field were
    // 0. The three bytes sent are not zero, so a partial decode would show up in a label.
    void shortReplyDecodesAsZeros() {
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectGetStats();
            m_element->send(QByteArray("\x12\x34\x56", 3));
            // With no frames counted the total is 0, and the share must come out as 0 % although 0
            // / 0 has no value.
            QTRY_COMPARE(labelText(window, "lblAudioRxFramesErr"), QStringLiteral("0 (0%)"));
            for (const char* name :
                 {"lblMACTxOK", "lblMACRxOK", "lblPTPRxOK", "lblPTPRxErr", "lblAudioRxFramesOK"}) {
                QCOMPARE(labelText(window, name), QStringLiteral("0"));
            }
            for (const char* name : {"lblMACTxErr", "lblMACRxErr"}) {
                QCOMPARE(labelText(window, name), QStringLiteral("0 (0%)"));
            }
            // The element is an SFN decoder here, so the PTP labels leave "-" as well and show
            // zeros with their unit.
            QCOMPARE(labelText(window, "lblPTPClkAdj"), QStringLiteral("0 nS"));
            QCOMPARE(labelText(window, "lblPTPLatency"), QStringLiteral("0 nS"));
        });
    }

    void replyLongerThanTheRecordIsIgnored() {
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectGetStats();
            // The second argument sets the size of the record: 61 bytes are still decoded, while
            // 62 are one too many.
            m_element->send(diagRecord({{Tx_Frames_OK, 9}}, 62));
            m_element->send(diagRecord({{Tx_Frames_OK, 8}}, 61));
            QTRY_COMPARE(labelText(window, "lblMACTxOK"), QStringLiteral("8"));
            QCOMPARE(window.UDP_Response_Tx_Frames_OK, 8);
        });
    }

    void ratioUsesTheLocaleDecimalSeparator() {
        // The default locale belongs to the whole process, so it is set before the window is built
        // and put back at the end for the cases that follow.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectGetStats();
            m_element->send(diagRecord({{Tx_Frames_OK, 995}, {Tx_Frames_Err, 5}}));
            QTRY_COMPARE(labelText(window, "lblMACTxErr"), QStringLiteral("5 (0,5%)"));
        });
        // Reached even when a check above fails, because a failing check returns from the lambda
        // and not from this function.
        QLocale::setDefault(QLocale::c());
    }

    // A reply fills the labels one after another, and an error stops it where it occurs. A row
    // therefore names one label written before that point and one after it that must still show
    // "-".
    void retrievalErrorStopsTheReply_data() {
        QTest::addColumn<QString>("sfnLine");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("updatedLabel"); // already shows its new value
        QTest::addColumn<QString>("updatedText");
        QTest::addColumn<QString>("untouchedLabel"); // still "-"
        // The good count is written first; then the total 0x7FFFFFFF + 1 leaves the 32-bit range
        // before the error label is reached.
        QTest::newRow("bad and good TX frames overflow")
            << "sfn=1" << diagRecord({{Tx_Frames_OK, 0x7FFFFFFF}, {Tx_Frames_Err, 1}})
            << "lblMACTxOK"
            << "2147483647"
            << "lblMACTxErr";
        // Overflow at the other end of the range: -2 plus INT32_MIN lies below the smallest 32-bit
        // value.
        QTest::newRow("audio frames overflow")
            << "sfn=1" << diagRecord({{Rx_Audio_Frames_OK, -2}, {Rx_Audio_Frames_Err, INT32_MIN}})
            << "lblAudioRxFramesOK"
            << "-2"
            << "lblAudioRxFramesErr";
        // The clock adjustment is already shown when the latency sum, 0x7FFFFFFF + 1, overflows.
        QTest::newRow("measured delay overflows")
            << "sfn=1" << diagRecord({{PTP_Sync_Latency, 0x7FFFFFFF}, {Additional_Latency, 1}})
            << "lblPTPClkAdj"
            << "0 nS"
            << "lblPTPLatency";
        // An empty sfn value is an error, while a missing key is not. It is read after the MAC
        // labels are filled and before the PTP and audio ones.
        QTest::newRow("empty sfn") << "sfn=" << diagRecord({{Rx_Frames_OK, 4}}) << "lblMACRxOK"
                                   << "4"
                                   << "lblAudioRxFramesOK";
        // The share shown before the stop is 4 / (0 + 4), which is 100 %.
        QTest::newRow("sfn not a number")
            << "sfn=yes" << diagRecord({{Rx_Frames_Err, 4}}) << "lblMACRxErr"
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
        driveWindow(window, [&] {
            expectGetStats();
            m_element->send(reply);
            // Waits for the box and not for a label, since the box is what marks the point where
            // the reply was given up.
            QTRY_COMPARE(m_test->boxes().shown().size(), 1);
            const ShownBox box = m_test->boxes().shown().first();
            QCOMPARE(box.text, QStringLiteral("Error 5 while retrieving values. Please reset the "
                                              "device and try again."));
            QCOMPARE(box.title, kProgramTitle);
            QCOMPARE(box.icon, BoxIcon::Critical);
            QCOMPARE(box.buttons, BoxButtons::Ok);
            QCOMPARE(labelText(window, updatedLabel.toLatin1()), updatedText);
            QCOMPARE(labelText(window, untouchedLabel.toLatin1()), QStringLiteral("-"));
        });
    }

    void repliesWaitWhileAnErrorBoxIsOpen() {
        // An "sfn" that is no number: every reply ends in the Error 5 box; the reply that
        // arrives while it is open is handled after it, its failure said by the same box.
        m_test->writeDatabase(database(QStringLiteral("127.0.0.2"), QStringLiteral("sfn=")));
        m_test->boxes().expect(BoxAnswer::Ok);
        StatisticsWindow window(context());
        QString duringFirstBox;
        // Runs while the box is open, which is the moment the second reply has to arrive.
        m_test->boxes().onShow([&](const ShownBox&) {
            if (m_test->boxes().shown().size() == 1) {
                // The next reply arrives while the operator reads the first box.
                m_element->send(diagRecord({{Rx_Frames_OK, 7}}));
                // The wait runs the event loop, so the datagram can come in while the box is still
                // up. The label is then read to see whether the reply was handled too early.
                QTest::qWait(200);
                duringFirstBox = labelText(window, "lblMACRxOK");
            }
        });
        driveWindow(window, [&] {
            expectGetStats();
            // lblMACRxOK is filled before sfn is read, so even a failing reply leaves its mark
            // there: 4 for the first one, 7 for the second.
            m_element->send(diagRecord({{Rx_Frames_OK, 4}}));
            QTRY_COMPARE(labelText(window, "lblMACRxOK"), QStringLiteral("7"));
            QCOMPARE(duringFirstBox, QStringLiteral("4")); // handled only after the box
            // Both replies fail, yet the second must not open a box of its own.
            QCOMPARE(m_test->boxes().shown().size(), 1);
        });
    }

    void clearAsksBeforeResetting_data() { addClearAnswers(); }

    // The rows pair an answer to the question with the datagrams the element should then receive;
    // an empty list stands for an answer that sends nothing.
    void clearAsksBeforeResetting() {
        QFETCH(BoxAnswer, answer);
        QFETCH(QList<QByteArray>, sent);
        m_test->boxes().expect(answer);
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectGetStats();
            m_element->send(diagRecord({{Tx_Frames_OK, 42}}));
            // Puts a known value on display first, so the last check can tell that neither answer
            // touches the labels.
            QTRY_COMPARE(labelText(window, "lblMACTxOK"), QStringLiteral("42"));
            window.findChild<QPushButton*>("cmdResetStats")->click();
            QCOMPARE(m_test->boxes().shown().size(), 1);
            checkResetQuestion(m_test->boxes().shown().first());
            // Gives an unwanted follow-up request time to reach the element before the record is
            // compared.
            QTest::qWait(200);
            QCOMPARE(m_element->received(), sent); // and no refresh follows
            // The event log gets its entry exactly when a reset was sent.
            QCOMPARE(m_test->eventLog().whats().contains("Statistics reset"), !sent.isEmpty());
            QCOMPARE(labelText(window, "lblMACTxOK"), QStringLiteral("42"));
        });
    }

    void loadFailureKeepsTheProgramRunning_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("holdPort");
        QTest::newRow("port held by another program") << "127.0.0.2" << true;
    }

    // An empty address and one with a part above 255 are treated alike: the window does not open.
    void noAddressStoredKeepsTheWindowClosed_data() {
        QTest::addColumn<QString>("ip");
        QTest::newRow("no stored address") << "";
        QTest::newRow("stored address invalid") << "127.0.0.256";
    }

    void noAddressStoredKeepsTheWindowClosed() {
        QFETCH(QString, ip);
        m_test->writeDatabase(database(ip, QStringLiteral("sfn=1")));
        expectNotOpened<StatisticsWindow>(ip);
    }

    // With the port taken, loading the window must end in the Error 2 message and leave the
    // program running.
    void loadFailureKeepsTheProgramRunning() {
        QFETCH(QString, ip);
        QFETCH(bool, holdPort);
        m_test->writeDatabase(database(ip, QStringLiteral("sfn=1")));
        expectLoadFailure<StatisticsWindow>(
            holdPort, QStringLiteral("Error 2: Unable to use UDP port 2978: occupied."));
        // Gives a stray request time to arrive, so that the empty record means no request was
        // sent.
        QTest::qWait(100);
        QVERIFY(m_element->received().isEmpty());
    }

    // Seven failing replies come in, two sent directly and five more while the box is open, and
    // together they may raise a single box.
    void burstOfFailingRepliesGivesOneBox() {
        // The total 0x7FFFFFFF + 5 overflows, so each copy of this reply ends in the error.
        const QByteArray bad = diagRecord({{Tx_Frames_OK, 0x7FFFFFFF}, {Tx_Frames_Err, 5}});
        m_test->boxes().expect(BoxAnswer::Ok, 300);
        m_test->boxes().onShow([&](const ShownBox&) {
            for (int i = 0; i < 5; ++i) {
                m_element->send(bad);
            }
        });
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectGetStats();
            m_element->send(bad);
            m_element->send(bad);
            QTRY_COMPARE(m_test->boxes().shown().size(), 1);
            // Keeps the event loop running after the first box was seen, so a second one would
            // have time to open and be counted.
            QTest::qWait(500);
            QCOMPARE(m_test->boxes().shown().size(), 1);
        });
        // The callback refers to the local reply by reference, so it is removed before that goes
        // out of scope.
        m_test->boxes().onShow({});
    }

    // The address is looked up again when a request is due: once it is gone from the database,
    // both buttons stay without effect on the element and the window remains open.
    void requestWithoutAddressAfterLoadSendsNothing() {
        m_test->boxes().expect(BoxAnswer::Yes);
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectGetStats();
            m_test->writeDatabase(database(QString(), QStringLiteral("sfn=1")));
            window.findChild<QPushButton*>("cmdRefreshStats")->click();
            // The question is still asked and answered with Yes; the missing address stops the
            // reset after that.
            window.findChild<QPushButton*>("cmdResetStats")->click();
            QTest::qWait(200);
            QVERIFY(m_element->received().isEmpty());
            QVERIFY(window.isVisible());
            QCOMPARE(m_test->boxes().shown().size(), 1); // only the confirmation
        });
    }

    // Replies are told apart by sender address: a well-formed record from elsewhere changes
    // neither the label nor the decoded field and raises no error.
    void datagramFromAnotherAddressIsDropped() {
        DiagPeer stranger(kStrangerAddress);
        QVERIFY(stranger.bound());
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectGetStats();
            stranger.send(diagRecord({{Tx_Frames_OK, 666}}));
            QTest::qWait(300);
            QCOMPARE(labelText(window, "lblMACTxOK"), QStringLiteral("-"));
            QCOMPARE(window.UDP_Response_Tx_Frames_OK, 0);
            // The element's own reply must still get through after the stranger's datagram was
            // dropped.
            m_element->send(diagRecord({{Tx_Frames_OK, 7}}));
            QTRY_COMPARE(labelText(window, "lblMACTxOK"), QStringLiteral("7"));
        });
    }

    // The inner block ends the window's life before another socket asks for the same address and
    // port. That bind succeeds only if the window has let go of them.
    void closingReleasesThePort() {
        {
            StatisticsWindow window(context());
            driveWindow(window, [&] { expectGetStats(); });
        }
        DiagPeer next(kWorkstation);
        QVERIFY(next.bound());
    }
};

QTEST_MAIN(StatisticsWindowTest)
#include "statistics_window_test.moc"
