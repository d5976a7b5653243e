// The main window on a 1366x768 screen at 150 % (QT_SCALE_FACTOR=1.5, set before the
// application starts): its minimum size, where extra room goes, a role switch that leaves the
// width alone, and its size and position kept per user, used again only where they fit; the
// diagnostics windows with their charts fit the same screen.

#include "diagnostics/adjust_window.h"
#include "diagnostics/statistics_window.h"
#include "eventlog/event_log_window.h"
#include "support/main_window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QChartView>
#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The screen in device pixels, less what a desktop takes around a window at 150 %: a 32-pixel
// top bar and a title bar of up to 37 pixels (both scaled), and the side borders.
const QSize kLaptop(1366, 768);
constexpr int kDesktopHeight = (32 + 37) * 3 / 2;
constexpr int kBorders = 16;

const QString kPlacementKey = QStringLiteral("Window Placement");

// A window's size in device pixels, frame included, within the laptop's free area.
void checkInsideTheScreen(const QSize& device) {
    QVERIFY2(device.width() <= kLaptop.width() - kBorders,
             qPrintable(QString::number(device.width())));
    QVERIFY2(device.height() <= kLaptop.height() - kDesktopHeight,
             qPrintable(QString::number(device.height())));
}

// Texts cut short: a label or button narrower than its text, a list column narrower than its
// entries, a chart's axis label or title shortened to "...". Empty when every text is whole.
QStringList cutTexts(QWidget& window) {
    QStringList cut;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible()) {
            continue;
        }
        if ((qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) &&
            w->width() < w->minimumSizeHint().width()) {
            cut.append(w->objectName() + QLatin1Char(' ') + w->property("text").toString());
        }
        if (auto* list = qobject_cast<QTreeView*>(w); list && list->model()) {
            // Every column but the last, which takes what is left, as wide as its entries.
            const auto* view = static_cast<const QAbstractItemView*>(list);
            for (int column = 0; column + 1 < list->model()->columnCount(); ++column) {
                if (list->columnWidth(column) < view->sizeHintForColumn(column)) {
                    cut.append(QStringLiteral("%1 column %2").arg(list->objectName()).arg(column));
                }
            }
        }
        if (auto* chart = qobject_cast<QChartView*>(w)) {
            for (QGraphicsItem* item : chart->scene()->items()) {
                QString text;
                if (auto* rich = dynamic_cast<QGraphicsTextItem*>(item)) {
                    text = rich->toPlainText();
                } else if (auto* simple = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
                    text = simple->text();
                }
                if (item->isVisible() &&
                    (text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)))) {
                    cut.append(chart->objectName() + QStringLiteral(": ") + text);
                }
            }
        }
    }
    return cut;
}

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
    void opensWithEveryNodeWhole();
    void otherWindowsOpenInsideTheLaptopScreen_data();
    void otherWindowsOpenInsideTheLaptopScreen();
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
    ew.w().resize(ew.w().sizeHint());
    QTest::qWait(20);
    const QSize tree = ew.c().frmTreeView->size();
    const QSize form = ew.c().frmProperties->size();
    const QSize diagnostics = ew.c().frmDiagnostics->size();
    ew.w().resize(ew.w().size() + QSize(300, 150));
    QTest::qWait(20);
    // The list keeps its natural width; the width goes to the form and the diagnostics under
    // both, the height to the form.
    QCOMPARE(ew.c().frmTreeView->width(), tree.width());
    QCOMPARE(ew.c().frmProperties->width() - form.width(), 300);
    QCOMPARE(ew.c().frmDiagnostics->width() - diagnostics.width(), 300);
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

// As discovery stores them: names padded to 16 characters, so every node is as long as the
// longest name can make it, here in wide capitals.
const QString kDiscoveredDatabase =
    QStringLiteral("[024B5600000B]\nname=STUDIO          \nip=10.77.0.11\nrole=1\n"
                   "[024B5600000C]\nname=MOUNT WARDEN TX\nip=10.77.0.12\nrole=2\nsfn=1\n"
                   "[024B5600000D]\nname=BACKUP DECODER 2\nip=10.77.0.13\nrole=2\n");

void WindowSizeTest::opensWithEveryNodeWhole() {
    MainWindowFixture ew(kDiscoveredDatabase);
    QTest::qWait(20);
    const QSize device = ew.w().frameGeometry().size() * ew.w().devicePixelRatio();
    qInfo("main window opens at 1.5x: %dx%d device pixels", device.width(), device.height());
    checkInsideTheScreen(device);
    QTRY_VERIFY2(cutTexts(ew.w()).isEmpty(),
                 qPrintable(cutTexts(ew.w()).join(QStringLiteral("; "))));
    QTreeWidget* tree = ew.c().TreeView1;
    QCOMPARE(tree->topLevelItemCount(), 3);
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tree->topLevelItem(i);
        const QRect shown = tree->visualItemRect(node);
        const int needed = tree->fontMetrics().horizontalAdvance(node->text(0));
        QVERIFY2(shown.right() < tree->viewport()->width() && shown.width() > needed,
                 qPrintable(node->text(0)));
    }
    QVERIFY(!tree->horizontalScrollBar()->isVisible());
    // At the window's smallest the names scroll sideways, still whole.
    ew.w().resize(1, 1);
    QTest::qWait(20);
    QVERIFY(tree->columnWidth(0) >= static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0));
    QVERIFY(tree->horizontalScrollBar()->maximum() > 0);
}

// The dialog windows (statistics, SFN adjustment, event log) open inside the screen with every
// text whole, and still fit it at their smallest.
void WindowSizeTest::otherWindowsOpenInsideTheLaptopScreen_data() {
    QTest::addColumn<QString>("window");
    QTest::newRow("statistics") << "frmStatistics";
    QTest::newRow("SFN adjustment") << "frmAdjust";
    QTest::newRow("event log") << "frmEventLog";
}

void WindowSizeTest::otherWindowsOpenInsideTheLaptopScreen() {
    QFETCH(QString, window);
    TestPlatform tp;
    const DiagnosticsContext context{tp.platform(), "00112233AABB", Role::Decoder,
                                     QStringLiteral("127.0.0.1")};
    tp.eventLog().record({QStringLiteral("MOUNT WARDEN TX "), QStringLiteral("02:4B:56:00:00:0C"),
                          QStringLiteral("10.77.0.12")},
                         QStringLiteral("Configuration confirmed"));
    QWidget parent;
    std::unique_ptr<QDialog> dialog;
    if (window == QLatin1String("frmStatistics")) {
        dialog = std::make_unique<StatisticsWindow>(context);
    } else if (window == QLatin1String("frmAdjust")) {
        dialog = std::make_unique<AdjustWindow>(context);
    } else {
        dialog = std::make_unique<EventLogWindow>(tp.eventLog(), &parent);
    }
    QCOMPARE(dialog->objectName(), window);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTest::qWait(50);
    const QSize opening = dialog->frameGeometry().size() * dialog->devicePixelRatio();
    qInfo("%s opens at 1.5x: %dx%d device pixels", qPrintable(window), opening.width(),
          opening.height());
    checkInsideTheScreen(opening);
    QTRY_VERIFY2(cutTexts(*dialog).isEmpty(),
                 qPrintable(cutTexts(*dialog).join(QStringLiteral("; "))));
    // For a person to look at.
    QDir().mkpath(QDir::tempPath() + QStringLiteral("/kestrova-shots"));
    dialog->grab().save(QDir::tempPath() +
                        QStringLiteral("/kestrova-shots/%1-opening-1.5x.png").arg(window));

    dialog->resize(1, 1);
    QTest::qWait(50);
    const QSize smallest = dialog->size() * dialog->devicePixelRatio();
    qInfo("%s at its smallest at 1.5x: %dx%d device pixels", qPrintable(window), smallest.width(),
          smallest.height());
    checkInsideTheScreen(smallest);
    QTRY_VERIFY2(cutTexts(*dialog).isEmpty(),
                 qPrintable(cutTexts(*dialog).join(QStringLiteral("; "))));
    dialog->grab().save(QDir::tempPath() +
                        QStringLiteral("/kestrova-shots/%1-minimum-1.5x.png").arg(window));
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
