// Renders the main window with an encoder, a decoder and an element of unknown role selected,
// to <temp>/editor-<role>.png, for a person to look at; checks only that the pictures exist.

#include "diagnostics/diagnostics_panel.h"
#include "diagnostics/level_monitor.h"
#include "support/main_window_fixture.h"

#include <QDir>
#include <QPixmap>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

class EditorScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void render_data();
    void render();
};

void EditorScreenshotsTest::render_data() {
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("name");
    QTest::newRow("encoder") << QStringList{"00:11:22:33:44:01"} << "encoder";
    QTest::newRow("decoder") << QStringList{"00:11:22:33:44:02"} << "decoder";
    QTest::newRow("unknown after a decoder")
        << QStringList{"00:11:22:33:44:02", "00:11:22:33:44:03"} << "unknown";
}

void EditorScreenshotsTest::render() {
    QFETCH(QStringList, clicks);
    QFETCH(QString, name);
    MainWindowFixture ew(kSampleDatabase);
    ew.w().resize(ew.w().sizeHint());
    for (const QString& mac : clicks) {
        QVERIFY(ew.click(mac));
    }
    if (name == QLatin1String("encoder")) {
        // A level reading as monitoring would show it (no polling: the timer does not tick).
        ew.c().tmrVolume->start(60000);
        ew.w().diagnostics().levelMonitor().processLevelReport(QByteArray(1500, '\x30'));
    }
    QTest::qWait(50);
    const QString path = QDir::tempPath() + QStringLiteral("/editor-%1.png").arg(name);
    const QPixmap picture = ew.w().grab();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.save(path));
    ew.c().tmrVolume->stop();
}

QTEST_MAIN(EditorScreenshotsTest)
#include "editor_screenshots_test.moc"
