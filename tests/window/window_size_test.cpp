// The main window on a 1366x768 screen at 150 % (QT_SCALE_FACTOR=1.5, set before the
// application starts): its minimum size, where extra room goes, a role switch that leaves the
// width alone, and its size and position kept per user, used again only where they fit; the
// diagnostics windows with their charts fit the same screen.

#include "diagnostics/adjust_window.h"
#include "diagnostics/statistics_window.h"
#include "support/main_window_fixture.h"

#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The screen in device pixels, less what a desktop takes around a window at 150 %: a 32-pixel
// top bar and a title bar of up to 37 pixels (both scaled), and the side borders.
const QSize kLaptop(1366, 768);
constexpr int kDesktopHeight = (32 + 37) * 3 / 2;
constexpr int kBorders = 16;

const QString kPlacementKey = QStringLiteral("Window Placement");

} // namespace

class WindowSizeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void minimumSizeFitsTheLaptopScreen_data();
    void minimumSizeFitsTheLaptopScreen();
    void roleSwitchKeepsTheWidth_data();
    void roleSwitchKeepsTheWidth();
    void extraRoomGoesToTheFormAndDiagnostics();
    void placementRestoredOnlyWhereItFits_data();
    void placementRestoredOnlyWhereItFits();
    void placementKeptAtClose();
    void diagnosticsWindowsFitTheLaptopScreen();
    void screenshot();
};

void WindowSizeTest::minimumSizeFitsTheLaptopScreen_data() {
    QTest::addColumn<QString>("selected");
    QTest::newRow("nothing selected") << QString();
    QTest::newRow("encoder") << kSampleEncoder;
    QTest::newRow("decoder") << kSampleDecoder;
}

void WindowSizeTest::minimumSizeFitsTheLaptopScreen() {
    QFETCH(QString, selected);
    MainWindowFixture ew(kSampleDatabase);
    QCOMPARE(ew.w().devicePixelRatio(), 1.5);
    if (!selected.isEmpty()) {
        QVERIFY(ew.click(selected));
    }
    ew.w().resize(1, 1);
    QTest::qWait(20);
    const QSize device = ew.w().size() * ew.w().devicePixelRatio();
    qInfo("minimum size at 1.5x: %dx%d device pixels", device.width(), device.height());
    QVERIFY2(device.width() <= kLaptop.width() - kBorders,
             qPrintable(QString::number(device.width())));
    QVERIFY2(device.height() <= kLaptop.height() - kDesktopHeight,
             qPrintable(QString::number(device.height())));
}

void WindowSizeTest::roleSwitchKeepsTheWidth_data() {
    QTest::addColumn<QStringList>("selections");
    QTest::addColumn<bool>("atMinimum");
    const QStringList orders[] = {{kSampleDecoder, kSampleEncoder, kSampleDecoder},
                                  {kSampleEncoder, kSampleDecoder, kSampleEncoder},
                                  {kSampleDecoder, kSampleUnknown, kSampleEncoder, kSampleUnknown}};
    for (const QStringList& order : orders) {
        for (const bool atMinimum : {true, false}) {
            QTest::addRow(
                "%s%s",
                qPrintable(
                    order.join(QStringLiteral(" > ")).remove(QStringLiteral("00:11:22:33:44:"))),
                atMinimum ? " at minimum" : " at first size")
                << order << atMinimum;
        }
    }
}

void WindowSizeTest::roleSwitchKeepsTheWidth() {
    QFETCH(QStringList, selections);
    QFETCH(bool, atMinimum);
    MainWindowFixture ew(kSampleDatabase);
    ew.w().resize(atMinimum ? QSize(1, 1) : ew.w().sizeHint());
    QTest::qWait(20);
    const int width = ew.w().width();
    const int minimumWidth = ew.w().minimumSizeHint().width();
    for (const QString& mac : selections) {
        QVERIFY(ew.click(mac));
        QTest::qWait(20);
        QCOMPARE(ew.w().width(), width);
        QCOMPARE(ew.w().minimumSizeHint().width(), minimumWidth);
    }
}

void WindowSizeTest::extraRoomGoesToTheFormAndDiagnostics() {
    MainWindowFixture ew(kSampleDatabase);
    QVERIFY(ew.click(kSampleDecoder));
    ew.w().resize(1, 1);
    QTest::qWait(20);
    const QSize tree = ew.c().frmTreeView->size();
    const QSize form = ew.c().frmProperties->size();
    const QSize diagnostics = ew.c().frmDiagnostics->size();
    ew.w().resize(ew.w().size() + QSize(300, 150));
    QTest::qWait(20);
    // The width for the right side, the height for the form.
    QVERIFY(ew.c().frmProperties->width() - form.width() >
            ew.c().frmTreeView->width() - tree.width());
    QCOMPARE(ew.c().frmDiagnostics->width() - diagnostics.width(),
             ew.c().frmProperties->width() - form.width());
    QVERIFY(ew.c().frmProperties->height() - form.height() >= 140);
    QCOMPARE(ew.c().frmDiagnostics->height(), diagnostics.height());
    // Nothing left empty under the diagnostics.
    QWidget* central = ew.w().centralWidget();
    QVERIFY(central->height() - ew.c().frmDiagnostics->geometry().bottom() < 20);
}

void WindowSizeTest::placementRestoredOnlyWhereItFits_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("maximized");
    // The screen is 910x512 in the window's (scaled) pixels.
    QTest::newRow("fits") << "20,30,880,460,0" << true << false;
    QTest::newRow("fits, maximized") << "20,30,880,460,1" << true << true;
    QTest::newRow("on a screen no longer there") << "1500,30,880,460,0" << false << false;
    QTest::newRow("taller than the screen") << "0,0,880,600,0" << false << false;
    QTest::newRow("smaller than the window's minimum") << "0,0,300,200,0" << false << false;
    QTest::newRow("not written by this program") << "880x460+20+30" << false << false;
}

void WindowSizeTest::placementRestoredOnlyWhereItFits() {
    QFETCH(QString, stored);
    QFETCH(bool, restored);
    QFETCH(bool, maximized);
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.settings().setValue(kPlacementKey, stored);
    MainWindow& w = f.open();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (restored && !maximized) {
        QCOMPARE(w.geometry(), QRect(20, 30, 880, 460));
    } else if (!restored) {
        QVERIFY(w.geometry() != QRect(20, 30, 880, 460));
    }
    QCOMPARE(w.isMaximized(), maximized);
    if (restored && maximized) {
        QCOMPARE(w.normalGeometry(), QRect(20, 30, 880, 460));
    }
}

void WindowSizeTest::placementKeptAtClose() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    {
        MainWindow& w = f.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setGeometry(12, 24, 870, 450);
        QTest::qWait(20);
        w.close();
        f.window.reset();
    }
    QCOMPARE(tp.settings().value(kPlacementKey, QString()), QStringLiteral("12,24,870,450,0"));
    MainWindow& again = f.open();
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), QRect(12, 24, 870, 450));
}

void WindowSizeTest::diagnosticsWindowsFitTheLaptopScreen() {
    TestPlatform tp;
    const DiagnosticsContext context{tp.platform(), "00112233AABB", Role::Decoder,
                                     QStringLiteral("127.0.0.1")};
    StatisticsWindow statistics(context);
    AdjustWindow adjust(context);
    for (QDialog* window : {static_cast<QDialog*>(&statistics), static_cast<QDialog*>(&adjust)}) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(1, 1);
        QTest::qWait(20);
        const QSize device = window->size() * window->devicePixelRatio();
        qInfo("%s at 1.5x: %dx%d device pixels", qPrintable(window->objectName()), device.width(),
              device.height());
        QVERIFY2(device.width() <= kLaptop.width() - kBorders,
                 qPrintable(QString::number(device.width())));
        QVERIFY2(device.height() <= kLaptop.height() - kDesktopHeight,
                 qPrintable(QString::number(device.height())));
        // For a person to look at: the chart at its smallest.
        QDir().mkpath(QDir::tempPath() + QStringLiteral("/kestrova-shots"));
        window->grab().save(
            QDir::tempPath() +
            QStringLiteral("/kestrova-shots/%1-minimum-1.5x.png").arg(window->objectName()));
        window->hide();
    }
}

// For a person to look at: <temp>/main-window-1.5x.png, the decoder shown at the minimum size
// and with an unsaved edit.
void WindowSizeTest::screenshot() {
    MainWindowFixture ew(kSampleDatabase);
    QVERIFY(ew.click(kSampleDecoder));
    ew.w().resize(1, 1);
    ew.c().txtElementName->setText(QStringLiteral("SITE DEC 2"));
    ew.c().scrlBuffer->setFocus(Qt::TabFocusReason);
    QTest::qWait(50);
    const QString path = QDir::tempPath() + QStringLiteral("/main-window-1.5x.png");
    QVERIFY(ew.w().grab().save(path));
}

int main(int argc, char** argv) {
    // A 1366x768 screen at 150 %; the offscreen platform takes its screens from a file.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366,)"
                   R"( "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0) {
        return 1;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", "1.5");
    QApplication app(argc, argv);
    WindowSizeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "window_size_test.moc"
