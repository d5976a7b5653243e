// Floods from a host on the segment that is no element (netbed's stranger): the program keeps
// running and takes nothing from the stranger, during auto-discovery on port 2976 and while the
// statistics window waits for the decoder on port 2978.

#include "session/session.h"
#include "support/window_controls.h"
#include "test_bed.h"

#include "diagnostics/statistics_window.h"
#include "element/core/mac_text.h"
#include "protocol/core/diag_protocol.h"
#include "session/core/ini_store.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The feedback checks' messages: the only boxes that records claiming the stranger may raise.
const QStringList kCheckFields = {
    "'Element IP'", "'Element Mask'", "'Element GW'",   "'Remote / Multicast IP'", "'Audio Input'",
    "'Audio Type'", "'TX Type'",      "'Element Type'", "'Serial Number'"};

bool isCheckMessage(const ShownBox& box) {
    return box.icon == BoxIcon::Critical &&
           std::any_of(kCheckFields.begin(), kCheckFields.end(), [&box](const QString& field) {
               return box.text == QStringLiteral("An error occured while retrieving %1:\r"
                                                 "Feedback is corrupted.")
                                      .arg(field);
           });
}

} // namespace

// The bed comes from NetbedTest; netbed also gives the stranger and the emulator's path.
class FloodTest : public NetbedTest {
    Q_OBJECT

private:
    QString m_strangerNs;
    QString m_strangerIp;
    QString m_emulator;
    std::unique_ptr<TestPlatform> m_test;

    // The emulator's flood mode in the stranger's namespace, aimed at the program's address.
    std::unique_ptr<QProcess> startFlood(const QStringList& options) {
        auto flood = std::make_unique<QProcess>();
        flood->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        flood->start(QStringLiteral("ip"),
                     QStringList{"netns", "exec", m_strangerNs, m_emulator, "--flood", "--target",
                                 m_bed->nmsIp, "--source", m_strangerIp, "--seed", "2976"} +
                         options);
        return flood;
    }
    // Waits for the flooder's end (it stops by itself) and returns its summary.
    static QMap<QString, QString> summary(QProcess& flood) {
        // The event loop runs meanwhile: the program goes on handling what arrives.
        (void)QTest::qWaitFor([&flood] { return flood.state() == QProcess::NotRunning; }, 30000);
        const QByteArray output = flood.readAllStandardOutput();
        if (flood.exitStatus() != QProcess::NormalExit || flood.exitCode() != 0) {
            qWarning("flooder failed: %s", output.constData());
            return {};
        }
        return keyValues(QString::fromLatin1(output));
    }
    QString control(const QString& element, const QString& command) const {
        return controlElement(*m_bed, element, command);
    }

private Q_SLOTS:
    void init() {
        m_strangerNs = qEnvironmentVariable("KESTROVA_STRANGER_NS");
        m_strangerIp = qEnvironmentVariable("KESTROVA_STRANGER_IP");
        m_emulator = qEnvironmentVariable("KESTROVA_EMULATOR");
        QVERIFY2(!m_strangerNs.isEmpty() && !m_strangerIp.isEmpty() && !m_emulator.isEmpty(),
                 "netbed exports the stranger and the emulator");
        m_test = std::make_unique<TestPlatform>();
    }

    void cleanup() {
        for (const QString& element : m_bed->elementIps) {
            QCOMPARE(control(element, QStringLiteral("SET answer-delay-ms=0")),
                     QStringLiteral("OK"));
        }
        const std::unique_ptr<TestPlatform> test = std::move(m_test);
        QCOMPARE(test->boxes().pendingExpectations(), 0);
        QVERIFY(!test->programExit().terminated());
    }

    void discoveryFindsOnlyTheElements_data() {
        QTest::addColumn<QString>("kinds");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<bool>("boxesExpected");
        // Random bytes never start with the stranger's address, and foreign records carry the
        // elements' addresses: the sender check drops both unseen.
        QTest::newRow("dropped on the sender")
            << QStringLiteral("random,foreign") << QStringLiteral("3.5") << false;
        // Complete records that claim the stranger's own address reach the record checks, and
        // each fails one of them, during the wait and after it.
        QTest::newRow("claiming the stranger, failing checks")
            << QStringLiteral("random,foreign,own-bad") << QStringLiteral("3.5") << true;
        // The first 4 to 16 bytes of a record that claims the stranger: too short to vouch for
        // their sender, so the sender check drops them too (they would otherwise be completed
        // from the record decoded before them).
        QTest::newRow("fragments claiming the stranger")
            << QStringLiteral("own-short") << QStringLiteral("2.5") << false;
    }

    void discoveryFindsOnlyTheElements() {
        QFETCH(QString, kinds);
        QFETCH(QString, seconds);
        QFETCH(bool, boxesExpected);
        const std::unique_ptr<MainWindow> onBed = mainWindowOnBed(*m_test);
        QVERIFY(onBed);
        MainWindow& window = *onBed;
        // A database that is not empty, so the flood's replies after the wait rebuild a list.
        m_test->writeDatabase(QStringLiteral("[AABBCCDDEEFF]\nname=GONE\nrole=1\n"));
        window.Load_Config();
        m_test->boxes().expect(BoxAnswer::Yes); // delete the database and page
        // The flood starts with the wait; the elements answer a second into it.
        for (const QString& element : m_bed->elementIps) {
            QCOMPARE(control(element, QStringLiteral("SET answer-delay-ms=1000")),
                     QStringLiteral("OK"));
        }
        std::unique_ptr<QProcess> flood;
        whenModalOpens(QStringLiteral("frmPaging"), [&](QWidget*) {
            flood = startFlood({"--ports", "2976", "--rate", "1000", "--seconds", seconds,
                                "--kinds", kinds, "--claim", m_bed->encoderIp(), "--claim",
                                m_bed->decoderIp(), "--claim", m_bed->absentIp});
        });
        window.Auto_Discover();
        QVERIFY(flood);
        const QMap<QString, QString> sent = summary(*flood);
        QVERIFY(sent.value(QStringLiteral("sent")).toDouble() > 800 * seconds.toDouble());
        QTest::qWait(300); // whatever is still queued
        QVERIFY(!m_test->programExit().terminated());

        QCOMPARE(m_test->boxes().shown().value(0).title, QStringLiteral("Auto Discovery"));
        const QList<ShownBox> boxes = m_test->boxes().shown().mid(1);
        const int claiming = sent.value(QStringLiteral("sent-own-bad")).toInt() +
                             sent.value(QStringLiteral("sent-own-short")).toInt();
        qInfo("%s datagrams sent, %d of them claiming the stranger; %lld boxes shown",
              qPrintable(sent.value(QStringLiteral("sent"))), claiming,
              static_cast<long long>(boxes.size()));
        for (const ShownBox& box : boxes) {
            QVERIFY2(isCheckMessage(box), qPrintable(box.text));
        }
        if (boxesExpected) {
            // At most one box per record; a busy machine may lose a few records.
            QVERIFY(!boxes.isEmpty());
            QVERIFY(boxes.size() <= claiming);
        } else {
            QCOMPARE(boxes.size(), 0);
        }

        QStringList sections;
        for (const std::string& section : LoadIniSectionsArray(window.session().store().path())) {
            sections.append(QString::fromStdString(section));
        }
        sections.sort();
        QStringList elements;
        for (const QString& mac : m_bed->elementMacs) {
            elements.append(QString::fromStdString(Encode_MAC(mac.toStdString())));
        }
        elements.sort();
        QCOMPARE(sections, elements);
        for (int element = 0; element < 2; ++element) {
            QCOMPARE(QString::fromStdString(
                         ReadFromINI(Encode_MAC(m_bed->elementMacs.value(element).toStdString()),
                                     "ip", window.session().store().path(), "<none>")),
                     m_bed->elementIps.value(element));
        }
        QCOMPARE(controlsOf(window).TreeView1->topLevelItemCount(), 2);
    }

    void statisticsShowOnlyTheDecoder() {
        const QString decoder = m_bed->decoderIp();
        const std::string section = Encode_MAC(m_bed->elementMacs.value(1).toStdString());
        m_test->writeDatabase(QStringLiteral("[%1]\nip=%2\nname=TX SITE\nsfn=1\n")
                                  .arg(QString::fromStdString(section), decoder));
        StatisticsWindow window({m_test->platform(), section, Role::Decoder, m_bed->nmsIp});

        const auto label = [&window](const char* name) {
            return window.findChild<QLabel*>(QString::fromLatin1(name))->text();
        };
        // The window shows exactly the record the decoder made for its last answer.
        const auto showsDecodersLastRecord = [&] {
            const QByteArray record = QByteArray::fromHex(
                receivedBy(decoder).value(QStringLiteral("last-stats")).toLatin1());
            const auto field = [&record](std::size_t offset) {
                return decodeDiagField(bytesOf(record), static_cast<std::size_t>(record.size()),
                                       offset);
            };
            return record.size() == 61 && window.UDP_Response_Tx_Frames_OK == field(Tx_Frames_OK) &&
                   window.UDP_Response_Rx_Frames_OK == field(Rx_Frames_OK) &&
                   window.UDP_Response_Rx_Audio_Frames_OK == field(Rx_Audio_Frames_OK) &&
                   window.UDP_Response_PTP_Sync_Value == field(PTP_Sync_Value) &&
                   label("lblMACTxOK") == QString::number(field(Tx_Frames_OK)) &&
                   label("lblMACRxOK") == QString::number(field(Rx_Frames_OK)) &&
                   label("lblAudioRxFramesOK") == QString::number(field(Rx_Audio_Frames_OK)) &&
                   label("lblPTPClkAdj") == QStringLiteral("%1 nS").arg(field(PTP_Sync_Value));
        };
        const auto labels = [&label] {
            QStringList texts;
            for (const char* name : {"lblMACTxOK", "lblMACRxOK", "lblMACTxErr", "lblMACRxErr",
                                     "lblPTPRxOK", "lblPTPRxErr", "lblPTPClkAdj", "lblPTPLatency",
                                     "lblAudioRxFramesOK", "lblAudioRxFramesErr"}) {
                texts.append(label(name));
            }
            return texts;
        };

        int rounds = 0;
        QMap<QString, QString> sent;
        QTimer::singleShot(0, &window, [&] {
            const auto finish = qScopeGuard([&window] { window.close(); });
            QTRY_VERIFY_WITH_TIMEOUT(showsDecodersLastRecord(), 3000);
            const auto flood = startFlood({"--ports", "2978", "--rate", "2000", "--seconds", "3",
                                           "--kinds", "random,stats,foreign"});
            QVERIFY(flood->waitForStarted());
            // Refresh again and again while the flood runs; between two answers of the decoder
            // nothing may move the labels.
            while (flood->state() != QProcess::NotRunning) {
                ++rounds;
                window.findChild<QPushButton*>(QStringLiteral("cmdRefreshStats"))->click();
                QTRY_VERIFY_WITH_TIMEOUT(showsDecodersLastRecord(), 3000);
                const QStringList shown = labels();
                QTest::qWait(200);
                QCOMPARE(labels(), shown);
            }
            sent = summary(*flood);
            window.findChild<QPushButton*>(QStringLiteral("cmdRefreshStats"))->click();
            QTRY_VERIFY_WITH_TIMEOUT(showsDecodersLastRecord(), 3000);
        });
        window.run();

        QVERIFY(rounds >= 5);
        QVERIFY(sent.value(QStringLiteral("sent-stats")).toInt() > 1000);
        QCOMPARE(m_test->boxes().shown().size(), 0);
    }
};

QTEST_MAIN(FloodTest)
#include "flood_test.moc"
