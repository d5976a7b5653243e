// While a run is in progress (a list rebuild letting queued events through, a feedback run
// waiting for its MAC address), toolbar commands that would start another run are not taken:
// such a nested run would wait for the outer one, which waits for it in turn.
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "shell/main_window.h"

#include <QAction>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Enough elements that the rebuild lets events through several times.
QString database() {
    QString text;
    for (int i = 1; i <= 5; ++i) {
        ElementState s;
        s.ip = QStringLiteral("127.0.0.%1").arg(10 + i);
        s.name = QStringLiteral("E%1").arg(i);
        text +=
            databaseSection(QStringLiteral("00:1A:2B:3C:4D:%1").arg(i, 2, 10, QLatin1Char('0')), s);
    }
    return text;
}

} // namespace

class RunGuardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandsDuringARebuild_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("auto discover") << 1;
        QTest::newRow("refresh list") << 2;
        QTest::newRow("save changes") << 4;
    }

    // Each of these would open a box (discovery's question, save's check) or start a rebuild
    // inside the running one; none is taken, and the rebuild completes.
    void commandsDuringARebuild() {
        QFETCH(int, button);
        MainWindowFixture nms(kLoopbackEndpoint);
        QVERIFY(nms.bound());
        nms.tp.writeDatabase(database());
        bool clicked = false;
        QTimer::singleShot(0, &nms.w(), [&] {
            clicked = true;
            nms.c().toolbarButton[button]->trigger();
        });
        nms.w().Load_Config();
        QVERIFY(clicked);
        QVERIFY(!nms.w().session().AutoDiscoverAwaiting());
        QCOMPARE(nms.tp.boxes().shown().size(), 0);
        QCOMPARE(nms.c().TreeView1->topLevelItemCount(), 5);
        // Once the rebuild is over, the same command is taken again.
        const bool save = button == 4;
        nms.tp.boxes().expect(save ? BoxAnswer::Ok : BoxAnswer::No);
        nms.c().toolbarButton[save ? 4 : 1]->trigger();
        QCOMPARE(nms.tp.boxes().shown().size(), 1);
        QCOMPARE(nms.tp.boxes().unexpected(), 0);
    }
};

QTEST_MAIN(RunGuardTest)
#include "run_guard_test.moc"
