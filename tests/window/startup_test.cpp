/*
 * Runs the main window's start-up against a test platform whose settings, database, address table,
 * instance lock and message boxes the cases control. A case prepares that platform and queues the
 * answers to the boxes it expects, then opens the window and calls startUp(), since the boxes come
 * up inside that call. The returned bool tells whether the program goes on; the cases then read
 * the boxes shown, the stored settings and the state of the window and its endpoint. A stored
 * "EULA1" of "1" keeps the disclaimer from opening, so cases about something else set it first.
 * The toolbar case needs the opened window but no startUp().
 */
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "database/element_list.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

using namespace kestrova;
using namespace kestrova::testing;

namespace {
// The two texts differ by one word, "click" against "click the", so the text shown tells whether
// the database file was missing or present but empty.
const QString kMissingFile = QStringLiteral(
    "Local database is empty.\rPlease click 'Auto Discover' icon to probe the network.");
const QString kEmptyFile = QStringLiteral(
    "Local database is empty.\rPlease click the 'Auto Discover' icon to probe the network.");
} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionAndBufferMaximumByEdition_data();
    void captionAndBufferMaximumByEdition();
    void firstStartShowsNoticeThenMissingDatabase();
    void noticeNotShownOnceAgreed();
    void secondInstanceIsRefused();
    void unreadableAddressTableEndsTheProgram();
    void toolbarEntries();
};

// The edition comes from the command line and sets the caption, the two session flags and the
// upper end of the buffer scroll bar: 22 as standard, 23 for "gps" and 44 for "LL".
void StartupTest::captionAndBufferMaximumByEdition_data() {
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("gps");
    QTest::addColumn<bool>("lowLatency");
    QTest::newRow("standard") << ""
                              << "Kestrova NMS v.3.5.1 - Tarvolen Broadcast" << 22 << false
                              << false;
    QTest::newRow("gps") << "gps"
                         << "Kestrova NMS v.3.5.1 [GPSDO version] - Tarvolen Broadcast" << 23
                         << true << false;
    QTest::newRow("LL") << "LL"
                        << "Kestrova NMS v.3.5.1 [Low Latency Option] - Tarvolen Broadcast" << 44
                        << false << true;
    // The line is matched as a whole: with two words it names neither edition and the program
    // starts as the standard one.
    QTest::newRow("two words") << "GPS LL"
                               << "Kestrova NMS v.3.5.1 - Tarvolen Broadcast" << 22 << false
                               << false;
}

void StartupTest::captionAndBufferMaximumByEdition() {
    QFETCH(QString, commandLine);
    QFETCH(QString, caption);
    QFETCH(int, maximum);
    QFETCH(bool, gps);
    QFETCH(bool, lowLatency);
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    // Without this the disclaimer would open inside startUp() and wait for someone to close it.
    tp.settings().setValue(QStringLiteral("EULA1"), QStringLiteral("1"));
    tp.boxes().expect(BoxAnswer::Ok); // the empty database
    MainWindow& w = f.open();
    QVERIFY(w.startUp(commandLine));
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(controlsOf(w).scrlBuffer->maximum(), maximum);
    QCOMPARE(w.session().GpsEditionFlag(), gps);
    QCOMPARE(w.session().LowLatencyFlag(), lowLatency);
    QCOMPARE(tp.boxes().unexpected(), 0);
}

void StartupTest::firstStartShowsNoticeThenMissingDatabase() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = {0x7F000002u, 0x7F000001u};
    tp.boxes().expect(BoxAnswer::Ok);
    bool noticeSeen = false;
    QString storedWhileOpen;
    // Registered before startUp() because that call does not return while the notice is open; the
    // callback is what ticks the box and closes it.
    whenModalOpens(QStringLiteral("frmDisclaimer"), [&](QWidget* notice) {
        noticeSeen = true;
        QCOMPARE(notice->windowTitle(), QStringLiteral("Kestrova NMS"));
        auto* agree = notice->findChild<QCheckBox*>(QStringLiteral("chkAgree"));
        QVERIFY(agree);
        QTest::mouseClick(agree, Qt::LeftButton);
        // Stored at once, before the window closes.
        storedWhileOpen = tp.settings().value(QStringLiteral("EULA1"), QString());
        // Closing the notice lets startUp() go on to the database and the address.
        notice->findChild<QPushButton*>(QStringLiteral("cmdClose"))->click();
    });
    MainWindow& w = f.open();
    QVERIFY(w.startUp(QString()));
    // A failed check inside the callback leaves the callback and not this function, so what it saw
    // is checked again out here.
    QVERIFY(noticeSeen);
    QCOMPARE(storedWhileOpen, QStringLiteral("1"));
    QCOMPARE(tp.boxes().texts(), QStringList{kMissingFile});
    QCOMPARE(tp.boxes().shown().first().title, QStringLiteral("Information"));
    // The first address of the list becomes the stored choice, and the endpoint is bound there.
    QCOMPARE(controlsOf(w).cmbNMSIPAddr->currentText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(tp.settings().value(QStringLiteral("NMS IP Address"), QString()),
             QStringLiteral("127.0.0.1"));
    QCOMPARE(w.session().strLocalNMSIPAddress(), QStringLiteral("127.0.0.1"));
    QVERIFY(w.endpoint().udpClient().isOpen());
    QCOMPARE(w.endpoint().udpClient().localPort(), quint16(2976));
    QCOMPARE(controlsOf(w).frmTreeView->title(), QStringLiteral("Select element: (0 items)"));
    // Buttons 6 and 7 start and stop audio monitoring; with no element in the list both must be
    // disabled.
    QVERIFY(!controlsOf(w).toolbarButton[6]->isEnabled());
    QVERIFY(!controlsOf(w).toolbarButton[7]->isEnabled());
}

void StartupTest::noticeNotShownOnceAgreed() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.settings().setValue(QStringLiteral("EULA1"), QStringLiteral("1"));
    // Writes a database file with no content, which leads to the kEmptyFile text instead of the
    // one for a missing file.
    tp.writeDatabase(QString());
    tp.boxes().expect(BoxAnswer::Ok);
    bool noticeSeen = false;
    // Should the notice open after all, the callback closes it, so the case fails on noticeSeen
    // instead of hanging in startUp().
    whenModalOpens(
        QStringLiteral("frmDisclaimer"),
        [&](QWidget* notice) {
            noticeSeen = true;
            notice->close();
        },
        500);
    MainWindow& w = f.open();
    QVERIFY(w.startUp(QString()));
    // Waits longer than the 500 handed to whenModalOpens(), so a notice that opens late is still
    // noticed.
    QTest::qWait(600);
    QVERIFY(!noticeSeen);
    QCOMPARE(tp.boxes().texts(), QStringList{kEmptyFile});
}

// The instance check comes before the rest: no agreement is stored here, yet the refusal is the
// one box shown, no port is opened and no setting is written.
void StartupTest::secondInstanceIsRefused() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.instanceLock().otherInstanceRunning = true;
    tp.boxes().expect(BoxAnswer::Ok);
    MainWindow& w = f.open();
    QVERIFY(!w.startUp(QString()));
    QCOMPARE(tp.boxes().shown().size(), 1);
    const ShownBox& box = tp.boxes().shown().first();
    QCOMPARE(box.text, QStringLiteral("Tarvolen Kestrova NMS is already running (check the icon "
                                      "in system tray)!"));
    QCOMPARE(box.title, QStringLiteral("Tarvolen Kestrova NMS"));
    QCOMPARE(box.icon, BoxIcon::Information);
    QVERIFY(!w.endpoint().udpClient().isOpen());
    QVERIFY(tp.settings().values().isEmpty()); // nothing written
}

void StartupTest::unreadableAddressTableEndsTheProgram() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.settings().setValue(QStringLiteral("EULA1"), QStringLiteral("1"));
    // An arbitrary failure code that must come back unchanged at the end of the message text.
    tp.addressTable().failure = 122;
    tp.boxes().expect(BoxAnswer::Ok);
    tp.boxes().expect(BoxAnswer::Ok);
    MainWindow& w = f.open();
    QVERIFY(!w.startUp(QString()));
    // The test platform records the request to end the program, so the test process itself lives
    // on to check it.
    QVERIFY(tp.programExit().terminated());
    QCOMPARE(tp.boxes().texts().last(),
             QStringLiteral("GetIpAddrTable failed with return value 122"));
    QCOMPARE(tp.boxes().shown().last().icon, BoxIcon::Critical);
}

void StartupTest::toolbarEntries() {
    MainWindowFixture f;
    MainWindow& w = f.open();
    // Indexed by button number, which starts at 1; entry 0 is a filler, and entries 3 and 5 are
    // empty because those buttons are separators.
    const QStringList tips = {QString(),
                              QStringLiteral("Auto discover elements"),
                              QStringLiteral("Refresh list"),
                              QString(),
                              QStringLiteral("Save changes"),
                              QString(),
                              QStringLiteral("Start audio monitoring"),
                              QStringLiteral("Stop audio monitoring")};
    for (int i = 1; i <= 7; ++i) {
        QAction* action = controlsOf(w).toolbarButton[i];
        QVERIFY(action);
        QCOMPARE(action->isSeparator(), i == 3 || i == 5);
        if (!action->isSeparator()) {
            QCOMPARE(action->toolTip(), tips[i]);
            QVERIFY(!action->icon().isNull());
        }
    }
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
