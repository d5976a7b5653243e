// Level reports in the test network: the encoder answers "VOL" with a block whose positive peak
// is the tone level it was given, as the program's level processing reads it.

#include "test_bed.h"

#include "protocol/core/element_commands.h"
#include "protocol/core/level_report.h"

#include <QTest>

using namespace kestrova;
using namespace kestrova::testing;

// The bed and m_nms, bound to the NMS endpoint's port, come from NetbedTest.
class ElementLevelTest : public NetbedTest {
    Q_OBJECT

public:
    ElementLevelTest() : NetbedTest(NMS_UDP_PORT) {}

private Q_SLOTS:
    void thePeakIsTheToneLevel_data() {
        QTest::addColumn<QString>("tone");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<double>("dbfs"); // NaN: no level ("-oodBFS")
        QTest::addColumn<int>("barTwips");
        QTest::newRow("default -6 dBFS") << QString() << 1203 << -6.0 << 1052;
        QTest::newRow("-12 dBFS") << "-12" << 1203 << -12.0 << 527;
        QTest::newRow("full scale") << "0" << 1203 << 0.0 << 2100;
        QTest::newRow("-20.5 dBFS, longer report") << "-20.5" << 1500 << -20.5 << 198;
        QTest::newRow("silence") << "off" << 1203 << qQNaN() << 0;
    }

    void thePeakIsTheToneLevel() {
        QFETCH(QString, tone);
        QFETCH(int, bytes);
        QFETCH(double, dbfs);
        QFETCH(int, barTwips);
        const QString encoder = m_bed->encoderIp();
        if (!tone.isEmpty()) {
            QCOMPARE(controlElement(*m_bed, encoder, "SET tone-dbfs=" + tone),
                     QStringLiteral("OK"));
        }
        QCOMPARE(controlElement(*m_bed, encoder, QStringLiteral("SET level-bytes=%1").arg(bytes)),
                 QStringLiteral("OK"));
        m_nms.writeDatagram(QByteArray(kLevelRequest.data(), 3), QHostAddress(encoder),
                            CONTROL_UDP_PORT);
        const auto answers = receive(m_nms, 2000, 200);
        QCOMPARE(controlElement(*m_bed, encoder, "SET tone-dbfs=-6"), QStringLiteral("OK"));

        QCOMPARE(answers.size(), size_t{1});
        const QByteArray report = answers.front().data();
        QCOMPARE(report.size(), bytes);
        const LevelReading reading =
            processLevelReport(bytesOf(report), static_cast<std::size_t>(report.size()));
        if (qIsNaN(dbfs)) {
            QCOMPARE(reading.dbfs, std::nullopt);
        } else {
            QVERIFY(reading.dbfs);
            QCOMPARE(*reading.dbfs, dbfs);
        }
        QCOMPARE(reading.barTwips, barTwips);
    }
};

QTEST_GUILESS_MAIN(ElementLevelTest)
#include "element_level_test.moc"
