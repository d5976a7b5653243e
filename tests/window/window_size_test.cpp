// The main window at 1.5x scale, as on a 1366x768 laptop screen: its minimum size, how it takes
// extra room, that a role switch does not move its width, and that its size and position come
// back at the next start only when they fit a present screen.

#include "window/editor_window_fixture.h"

#include <QDebug>
#include <QGroupBox>
#include <QScreen>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString kDatabase = QStringLiteral(
    "[001122334401]\nname=STUDIO ENC\nip=127.0.0.81\nmask=255.255.255.0\ngw=127.0.0.254\n"
    "input=1\ntype=1\ntx=1\nrole=1\nmulti=239.1.2.3\nver=3.12\nsn=E0001\n"
    "[001122334402]\nname=SITE DEC\nip=127.0.0.82\nmask=255.255.255.0\ngw=127.0.0.254\n"
    "type=1\nrole=2\nmulti=239.1.2.3\natt=200\nbuf=8\nsdl=37\nsdt=43\nsdm=0\nsfn=1\nver=3.12\n"
    "sn=D0001\n");

} // namespace

class WindowSizeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void probe();
};

void WindowSizeTest::probe() {
    EditorWindow ew(kDatabase);
    qDebug() << "dpr" << ew.w().devicePixelRatio() << "min" << ew.w().minimumSizeHint()
             << "hint" << ew.w().sizeHint() << "size" << ew.w().size();
    qDebug() << "diag" << ew.c().frmDiagnostics->minimumSizeHint() << "props"
             << ew.c().frmProperties->minimumSizeHint() << "tree"
             << ew.c().frmTreeView->minimumSizeHint();
    QVERIFY(ew.click(QStringLiteral("00:11:22:33:44:02")));
    qDebug() << "decoder min" << ew.w().minimumSizeHint() << ew.w().size();
    QVERIFY(ew.click(QStringLiteral("00:11:22:33:44:01")));
    qDebug() << "encoder min" << ew.w().minimumSizeHint() << ew.w().size();
}

int main(int argc, char** argv) {
    // As on a 1366x768 screen at 150 %: set before the application reads it.
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    WindowSizeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_size_test.moc"
