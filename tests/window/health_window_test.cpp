// frmHealth: opened by the toolbar button after the event log's and by Ctrl+H, one row per stored
// element with its status in text (and colour only when abnormal), sorting, a double-click that
// chooses the element in the main window, "Watch elements" remembered, and the element list's
// status marks and tool tips beside unchanged node texts. The sample elements answer on loopback
// (this test runs in a namespace with only loopback); "ODD ONE" has no address.
#include "support/main_window_fixture.h"

#include "health/health_collector.h"
#include "healthview/health_settings.h"
#include "healthview/health_window.h"
#include "platform/desktop_notifications.h"
#include "session/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The desktop's notifications as the program asked for them.
class RecordingNotifications final : public DesktopNotifications {
public:
    // One notification as it was asked for. The body is left out because no test here reads it;
    // `key` is what activated() later carries back, and so ties a notification to its element.
    struct Shown {
        QString summary;
        bool critical;
        QString key;
    };
    // Shows nothing and appends in the order of the calls, so the size of `shown` is the number of
    // notifications raised since init() made the recorder.
    void notify(const QString& summary, const QString& /*body*/, bool critical,
                const QString& key) override {
        shown.append({summary, critical, key});
    }
    QList<Shown> shown;
};

} // namespace

// QtTest runs init() before and cleanup() after each test slot, on one and the same object, so a
// member not set anew would carry over into the next test. A status arrives some time after
// watching starts, hence the QTRY_ macros wherever a poll has to come first.
class HealthWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensFromTheToolbarAndTheKey();
    void showsEveryElementWithItsStatusInText();
    void sortsAndChoosesTheElementOnADoubleClick();
    void watchingIsRemembered();
    void marksTheListWithoutChangingItsTexts();
    void announcesAChangeInTheLogAndOnTheDesktop();
    void screenshot();

private:
    HealthWindow* open();
    QTableView* table() const;
    // The texts of the column, top to bottom.
    QStringList column(int index) const;
    // The row whose "Name" is `name`, -1 when none.
    int row(const QString& name) const;
    QString cell(const QString& name, int columnIndex) const;
    void watch();

    std::unique_ptr<MainWindowFixture> m_ew;
    std::unique_ptr<RecordingNotifications> m_notifications;
    // Not owned: the window is found by name among the main window's children. Null until open()
    // or the test itself has looked it up, and table(), column(), row(), cell() and watch() use it
    // unchecked.
    HealthWindow* m_window = nullptr;
};

void HealthWindowTest::init() {
    m_notifications = std::make_unique<RecordingNotifications>();
    m_ew = std::make_unique<MainWindowFixture>();
    // Set before open(), so a main window that takes the platform's notifications while opening
    // gets the recorder. The platform holds a plain pointer; ownership stays with the test.
    m_ew->tp.platform().notifications = m_notifications.get();
    m_ew->tp.writeDatabase(kSampleDatabase);
    m_ew->open();
    // The sample elements that answer have addresses in 127.0.0.x, so the program's own address is
    // put on loopback too, before Load_Config() reads them in.
    m_ew->w().session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
    m_ew->w().Load_Config();
    m_ew->w().show();
    // A key shortcut needs the active window. The result of the wait is dropped, so a window that
    // does not become active in time does not fail init() itself.
    QApplication::setActiveWindow(&m_ew->w());
    (void)QTest::qWaitForWindowActive(&m_ew->w());
    m_window = nullptr;
}

void HealthWindowTest::cleanup() {
    // The main window has to go first: the platform still points at the recorder, and a
    // notification raised while the window closes would otherwise reach a deleted object.
    m_ew.reset();
    m_notifications.reset();
}

// trigger() runs the action's slots before it returns, so the window can be looked up at once. The
// result is null when none came up, which the callers catch with QVERIFY(open()).
HealthWindow* HealthWindowTest::open() {
    m_ew->w().findChild<QAction*>(QStringLiteral("Toolbar1_10"))->trigger();
    m_window = m_ew->w().findChild<HealthWindow*>(QStringLiteral("frmHealth"));
    return m_window;
}

QTableView* HealthWindowTest::table() const {
    return m_window->findChild<QTableView*>(QStringLiteral("tblHealth"));
}

// Reads the view's own model, so the texts come in the order on screen, and after sortByColumn()
// in the sorted order.
QStringList HealthWindowTest::column(int index) const {
    QStringList texts;
    const QAbstractItemModel* model = table()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        texts.append(model->index(r, index).data().toString());
    }
    return texts;
}

int HealthWindowTest::row(const QString& name) const {
    return static_cast<int>(column(1).indexOf(name));
}

// Looks the row up again at each call, because a sort can move it and QTRY_COMPARE repeats the
// call until the text fits. A name without a row gives an empty text, which none of the expected
// values equals.
QString HealthWindowTest::cell(const QString& name, int columnIndex) const {
    const int r = row(name);
    return r < 0 ? QString() : table()->model()->index(r, columnIndex).data().toString();
}

void HealthWindowTest::watch() {
    m_window->findChild<QCheckBox*>(QStringLiteral("chkHealthWatch"))->setChecked(true);
}

void HealthWindowTest::opensFromTheToolbarAndTheKey() {
    auto* toolbar = m_ew->w().findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    const QList<QAction*> actions = toolbar->actions();
    QAction* button = m_ew->w().findChild<QAction*>(QStringLiteral("Toolbar1_10"));
    QVERIFY(button);
    // The place in the toolbar's action list is what puts the button next to the event log's; the
    // numbers in the object names say nothing about it.
    QCOMPARE(actions.indexOf(button),
             actions.indexOf(m_ew->w().findChild<QAction*>(QStringLiteral("Toolbar1_9"))) + 1);
    QCOMPARE(button->toolTip(), QStringLiteral("Show element health"));

    // Nothing has opened the window so far, so finding frmHealth afterwards proves the shortcut by
    // itself, without the button's help.
    QTest::keyClick(&m_ew->w(), Qt::Key_H, Qt::ControlModifier);
    m_window = m_ew->w().findChild<HealthWindow*>(QStringLiteral("frmHealth"));
    QVERIFY(m_window);
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Element health"));
    QVERIFY(!m_window->isModal());
    QStringList headers;
    // This order fixes the numbers given to column() and cell() in the other tests: 0 is the
    // status, 1 the name, 3 the address, 5 "Last seen", 6 the round trip. A column inserted among
    // them shifts those after it.
    for (int i = 0; i < table()->model()->columnCount(); ++i) {
        headers.append(table()->model()->headerData(i, Qt::Horizontal).toString());
    }
    QCOMPARE(headers, QStringList({"Status", "Name", "MAC", "Address", "Role", "Last seen",
                                   "Round trip", "Loss"}));
}

void HealthWindowTest::showsEveryElementWithItsStatusInText() {
    QVERIFY(open());
    // Has to be read before watch(): the three rows come from the database alone, with no answer
    // needed.
    QCOMPARE(column(0), QStringList({"Unknown", "Unknown", "Unknown"})); // not polled yet
    watch();
    QTRY_COMPARE(cell(QStringLiteral("STUDIO ENC"), 0), QStringLiteral("Online"));
    QTRY_COMPARE(cell(QStringLiteral("SITE DEC"), 0), QStringLiteral("Online"));
    QTRY_COMPARE(cell(QStringLiteral("ODD ONE"), 0), QStringLiteral("Not answering"));
    // Where there is no address to ask, the round trip column gives the reason in place of a time.
    QCOMPARE(cell(QStringLiteral("ODD ONE"), 6), QStringLiteral("no address"));
    QCOMPARE(cell(QStringLiteral("STUDIO ENC"), 2), kSampleEncoder);
    QCOMPARE(cell(QStringLiteral("STUDIO ENC"), 3), QStringLiteral("127.0.0.81"));
    QCOMPARE(cell(QStringLiteral("STUDIO ENC"), 4), QStringLiteral("encoder"));
    // The number in front depends on when the poll ran, so just the unit at the end is compared.
    QVERIFY(cell(QStringLiteral("STUDIO ENC"), 5).endsWith(QStringLiteral(" s ago")));
    QVERIFY(cell(QStringLiteral("STUDIO ENC"), 6).endsWith(QStringLiteral(" ms")));
    QCOMPARE(cell(QStringLiteral("ODD ONE"), 5), QStringLiteral("never"));

    // Colour only for the abnormal one, which is bold as well.
    const QAbstractItemModel* model = table()->model();
    // A cell without a foreground of its own yields a default QColor, whose saturation is 0 like
    // that of black or grey, so either passes as "no colour". The alarm needs more than 100 of
    // 255, which leaves its exact shade free.
    const QColor online =
        model->index(row(QStringLiteral("STUDIO ENC")), 0).data(Qt::ForegroundRole).value<QColor>();
    const QModelIndex odd = model->index(row(QStringLiteral("ODD ONE")), 0);
    const QColor alarm = odd.data(Qt::ForegroundRole).value<QColor>();
    QCOMPARE(online.saturation(), 0);
    QVERIFY(alarm.saturation() > 100);
    QVERIFY(odd.data(Qt::FontRole).value<QFont>().bold());
}

void HealthWindowTest::sortsAndChoosesTheElementOnADoubleClick() {
    QVERIFY(open());
    watch();
    QTRY_COMPARE(cell(QStringLiteral("ODD ONE"), 0), QStringLiteral("Not answering"));
    table()->sortByColumn(1, Qt::AscendingOrder);
    QCOMPARE(column(1), QStringList({"ODD ONE", "SITE DEC", "STUDIO ENC"}));
    // The column sorts by age, not by moment: descending puts the longest time without an answer
    // on top.
    table()->sortByColumn(5, Qt::DescendingOrder);
    QCOMPARE(column(1).first(), QStringLiteral("ODD ONE")); // never seen is the oldest
    table()->sortByColumn(3, Qt::AscendingOrder);
    // "10.0.0" belongs to ODD ONE: the stored text is shown as it is, though with three parts it
    // is no address that could be polled.
    QCOMPARE(column(3), QStringList({"10.0.0", "127.0.0.81", "127.0.0.82"}));

    const int r = row(QStringLiteral("SITE DEC"));
    Q_EMIT table()->doubleClicked(table()->model()->index(r, 1));
    QTRY_COMPARE(m_ew->w().session().selectedMac(), kSampleDecoder);
    QCOMPARE(m_ew->value(QStringLiteral("lblElementMAC.text")), kSampleDecoder);
}

void HealthWindowTest::watchingIsRemembered() {
    // Read before the check box is touched, while the settings hold no value for it yet.
    QVERIFY2(readHealthSettings(m_ew->tp.settings()).watch, "on when never set");
    QVERIFY(open());
    auto* box = m_window->findChild<QCheckBox*>(QStringLiteral("chkHealthWatch"));
    QCOMPARE(box->text(), QStringLiteral("Watch elements"));
    box->setChecked(true);
    QVERIFY(m_ew->w().health().watching());
    box->setChecked(false);
    QVERIFY(!m_ew->w().health().watching());
    // The default passed here is an empty text, so a key that was not written would fail the
    // comparison; "0" shows that "off" was really stored.
    QCOMPARE(m_ew->tp.settings().value(QStringLiteral("HealthWatch"), QString()),
             QStringLiteral("0"));
    QVERIFY(!readHealthSettings(m_ew->tp.settings()).watch);
}

void HealthWindowTest::marksTheListWithoutChangingItsTexts() {
    QTreeWidgetItem* node = m_ew->node(kSampleEncoder);
    QVERIFY(node);
    const QString text = node->text(0);
    QCOMPARE(text, QStringLiteral("STUDIO ENC [00:11:22:33:44:01]"));
    // Switched on at the collector with no health window open, so the marks in the list cannot
    // depend on that window.
    m_ew->w().health().setWatching(true);
    // The node fetched above is used across the polls, so the marks have to be put on the existing
    // item; rebuilding the list for them would leave this pointer dangling.
    QTRY_VERIFY(node->toolTip(0).startsWith(QStringLiteral("Online — seen ")));
    QVERIFY(node->toolTip(0).endsWith(QStringLiteral(" ms")));
    QCOMPARE(node->text(0), text);
    QTRY_VERIFY(m_ew->node(kSampleUnknown)->toolTip(0).startsWith(QStringLiteral("Not answering")));
    QCOMPARE(m_ew->node(kSampleUnknown)->text(0), QStringLiteral("ODD ONE [00:11:22:33:44:03]"));
}

void HealthWindowTest::announcesAChangeInTheLogAndOnTheDesktop() {
    m_ew->w().health().setWatching(true);
    // The three elements all start as Unknown, but just the one that does not answer raises a
    // notification.
    QTRY_COMPARE(m_notifications->shown.size(), 1);
    QCOMPARE(m_notifications->shown[0].summary, QStringLiteral("ODD ONE: Not answering"));
    QVERIFY(m_notifications->shown[0].critical);
    QCOMPARE(m_notifications->shown[0].key, kSampleUnknown);
    bool logged = false;
    for (const RecordingEventLog::Entry& entry : m_ew->tp.eventLog().entries()) {
        logged |= entry.element.mac == kSampleUnknown &&
                  entry.what == QStringLiteral("Status: Not answering");
    }
    QVERIFY(logged);
    // Compared at once, the count would pass before a surplus notification had time to arrive.
    QTest::qWait(1500);
    QCOMPARE(m_notifications->shown.size(), 1); // Unknown to Online is no news

    // A click on it: the health window comes up with the element selected.
    Q_EMIT m_notifications->activated(kSampleUnknown);
    // This test has not opened the health window, so the activation has to bring it up as well as
    // select the row.
    m_window = m_ew->w().findChild<HealthWindow*>(QStringLiteral("frmHealth"));
    QVERIFY(m_window);
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(m_window->selectedElement(), kSampleUnknown);
}

// Renders the window with its three elements polled to <temp>/health-window-<scale>x.png for a
// person to look at (run with QT_SCALE_FACTOR=1.5 for the larger one).
void HealthWindowTest::screenshot() {
    QVERIFY(open());
    watch();
    QTRY_COMPARE(cell(QStringLiteral("ODD ONE"), 0), QStringLiteral("Not answering"));
    QTRY_COMPARE(cell(QStringLiteral("STUDIO ENC"), 0), QStringLiteral("Online"));
    QTest::qWait(1200);
    // The scale goes into the name, 1.5 giving "health-window-1.5x.png", so runs at different
    // scales do not overwrite each other's pictures.
    const QString path =
        QDir::tempPath() +
        QStringLiteral("/health-window-%1x.png").arg(m_window->devicePixelRatioF());
    qInfo("picture: %s", qPrintable(path));
    QVERIFY(m_window->grab().save(path));
    const QString mainPath =
        QDir::tempPath() +
        QStringLiteral("/health-list-%1x.png").arg(m_window->devicePixelRatioF());
    QVERIFY(m_ew->w().grab().save(mainPath));
}

// Makes main() with a QApplication, which widgets need. The include after it brings in the moc
// output for a Q_OBJECT class declared in a .cpp file.
QTEST_MAIN(HealthWindowTest)
#include "health_window_test.moc"
