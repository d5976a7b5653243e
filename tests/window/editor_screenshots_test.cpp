// Renders the main window with an encoder, a decoder and an element of unknown role selected,
// to <temp>/editor-<role>.png, for a person to look at; checks only that the pictures exist.

#include "editor/level_monitor.h"
#include "window/editor_window_fixture.h"

#include <QDir>
#include <QPixmap>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString kDatabase = QStringLiteral(
    "[001122334401]\nname=STUDIO ENC\nip=127.0.0.81\nmask=255.255.255.0\ngw=127.0.0.254\n"
    "input=1\ntype=1\ntx=1\nrole=1\nmulti=239.1.2.3\nver=3.12\nsn=E0001\n"
    "[001122334402]\nname=SITE DEC\nip=127.0.0.82\nmask=255.255.255.0\ngw=127.0.0.254\n"
    "type=1\nrole=2\nmulti=239.1.2.3\natt=200\nbuf=8\nsdl=37\nsdt=43\nsdm=0\nsfn=1\nver=3.12\n"
    "sn=D0001\n"
    "[001122334403]\nname=ODD ONE\nip=10.0.0\nrole=7\nver=1.00\nsn=X0001\n");

} // namespace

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
    EditorWindow ew(kDatabase);
    ew.w().resize(ew.w().sizeHint());
    for (const QString& mac : clicks) {
        QVERIFY(ew.click(mac));
    }
    if (name == QLatin1String("encoder")) {
        // A level reading as monitoring would show it (no polling: the timer does not tick).
        ew.c().tmrVolume->start(60000);
        ew.w().levelMonitor().processLevelReport(QByteArray(1500, '\x30'));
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
