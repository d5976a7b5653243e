// The statistics and SFN windows share port 2978 with an exporter on the same host, which holds it
// for a moment during each scrape: a window that finds the port held tries again for a second
// before its "occupied" message, and then stays closed while the program goes on.
#include "diagnostics/adjust_window.h"
#include "diagnostics/statistics_window.h"
#include "support/diag_element.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

class DiagnosticsPortRetryTest : public DiagWindowTest {
    Q_OBJECT

public:
    DiagnosticsPortRetryTest()
        : DiagWindowTest(QStringLiteral("[%1]\nip=127.0.0.2\nname=STUDIO A\nsfn=1\n")
                             .arg(QString::fromLatin1(kDiagSection))) {}

private:
    std::unique_ptr<DiagPeer> m_holder;

    // Holds the workstation's port 2978 and lets it go after `releaseAfterMs`, from the event
    // loop: a window that waited without running the loop would never see it free.
    void holdPort(int releaseAfterMs) {
        m_holder = std::make_unique<DiagPeer>(kWorkstation);
        QVERIFY(m_holder->bound());
        QTimer::singleShot(releaseAfterMs, this, [this] { m_holder.reset(); });
    }

    // Runs a window and closes it once it shows (a zero-time close would come during the wait
    // for the port, before the window is up); whether it showed.
    template <typename Window> bool runUntilShown() {
        bool shown = false;
        Window window(context());
        QTimer poll;
        connect(&poll, &QTimer::timeout, &window, [&] {
            if (window.isVisible()) {
                shown = true;
                window.close();
            }
        });
        poll.start(10);
        window.run();
        return shown;
    }

    template <typename Window> void portFreedWithinASecondOpens(const QByteArray& firstRequest) {
        holdPort(400);
        QVERIFY(runUntilShown<Window>());
        QVERIFY(!m_holder); // released during the window's wait
        QCOMPARE(m_test->boxes().shown().size(), 0);
        QVERIFY(!m_test->programExit().terminated());
        expectFirstRequest(firstRequest);
    }

private Q_SLOTS:
    void statisticsWindowOpensWhenThePortIsFreedWithinASecond() {
        portFreedWithinASecondOpens<StatisticsWindow>("GetStats");
    }

    void adjustWindowOpensWhenThePortIsFreedWithinASecond() {
        portFreedWithinASecondOpens<AdjustWindow>("GetDel");
    }

    void portHeldLongerGivesTheOccupiedMessage_data() {
        QTest::addColumn<bool>("statistics");
        QTest::newRow("statistics window") << true;
        QTest::newRow("SFN adjustment window") << false;
    }

    void portHeldLongerGivesTheOccupiedMessage() {
        QFETCH(bool, statistics);
        holdPort(3000);
        QElapsedTimer clock;
        clock.start();
        if (statistics) {
            expectLoadFailure<StatisticsWindow>(
                false, QStringLiteral("Error 2: Unable to use UDP port 2978: occupied."));
        } else {
            expectLoadFailure<AdjustWindow>(
                false, QStringLiteral("Unable to use UDP port 2978: occupied."));
        }
        QVERIFY2(clock.elapsed() >= 1000, "the message came before the second of retries");
        QVERIFY(m_element->received().isEmpty());
        // The program went on: once the port is free the same window opens.
        m_holder.reset();
        m_test->boxes().clear();
        QVERIFY(statistics ? runUntilShown<StatisticsWindow>() : runUntilShown<AdjustWindow>());
        QVERIFY(m_test->boxes().shown().isEmpty());
    }
};

QTEST_MAIN(DiagnosticsPortRetryTest)
#include "diagnostics_port_retry_test.moc"
