// ICMP echo in the test network, by each of the three ways the Linux layer can send it.

#include "test_bed.h"

#include "support/fake_network.h"

#include "platform/icmp_echo.h"

#include <QElapsedTimer>
#include <QTest>

using namespace kestrova;
using namespace kestrova::testing;

// The bed comes from NetbedTest.
class IcmpEchoTest : public NetbedTest {
    Q_OBJECT

private:
    // The rows shared by both data-driven cases. The empty name of the first stands for no setting
    // at all, which leaves the choice to the layer.
    static void addMethods() {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("automatic") << QByteArray();
        QTest::newRow("datagram socket") << QByteArray("datagram");
        QTest::newRow("raw socket") << QByteArray("raw");
        QTest::newRow("ping program") << QByteArray("program");
    }

    // Called before createSystemIcmpEcho in both cases, so the setting is in place when the object
    // is made. The empty name removes the variable instead of setting it to an empty value.
    static void useMethod(const QByteArray& method) {
        if (method.isEmpty()) {
            qunsetenv("KESTROVA_ICMP_METHOD");
        } else {
            qputenv("KESTROVA_ICMP_METHOD", method);
        }
    }

private Q_SLOTS:
    // The environment belongs to the whole process, and this runs after every row; otherwise the
    // last method would carry over into the case that chooses none.
    void cleanup() { qunsetenv("KESTROVA_ICMP_METHOD"); }

    void anElementAnswers_data() { addMethods(); }
    void anElementAnswers() {
        QFETCH(QByteArray, method);
        useMethod(method);
        const auto icmp = createSystemIcmpEcho();
        QVERIFY(icmp->startSocketLayer());
        // One object serves all elements in turn, so this also covers repeated echoes through the
        // same instance.
        for (const QString& element : m_bed->elementIps) {
            const EchoResult result = echoAndWait(*icmp, networkOrder(element), 3000);
            QCOMPARE(result.status, 0);
            QVERIFY2(result.roundTripMs < 3000, qPrintable(QString::number(result.roundTripMs)));
        }
        icmp->cleanSocketLayer();
    }

    void anAbsentAddressTimesOut_data() { addMethods(); }
    void anAbsentAddressTimesOut() {
        QFETCH(QByteArray, method);
        useMethod(method);
        const auto icmp = createSystemIcmpEcho();
        // Started just before the echo. The check below accepts 2900 of the 3000 ms, leaving a
        // little room for timer precision.
        QElapsedTimer clock;
        clock.start();
        const EchoResult result = echoAndWait(*icmp, networkOrder(m_bed->absentIp), 3000);
        QCOMPARE(result.status, 11010);
        // A time-out also reports a round trip of 0, so only the status tells it from a very quick
        // answer.
        QCOMPARE(result.roundTripMs, 0u);
        // The time-out is honoured: the echo waited for it rather than giving up early.
        QVERIFY2(clock.elapsed() >= 2900, qPrintable(QString::number(clock.elapsed())));
    }

    void noRequestForTheWildcardOrBroadcastAddress() {
        const auto icmp = createSystemIcmpEcho();
        // The status -1 marks a refused request, distinct from the 11010 of an echo that was sent
        // and went unanswered.
        QCOMPARE(echoAndWait(*icmp, networkOrder(QStringLiteral("0.0.0.0")), 3000).status, -1);
        QCOMPARE(echoAndWait(*icmp, networkOrder(QStringLiteral("255.255.255.255")), 3000).status,
                 -1);
    }
};

// No widgets are used here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(IcmpEchoTest)
#include "icmp_echo_test.moc"
