/*
 * Checks how the main window turns the element database into its tree, the encoder combo box, the
 * hidden list and the frame title. A test writes database text through the fixture's platform,
 * opens the window, calls Load_Config, Refresh_List or Auto_Discover directly, and then compares
 * the widgets. Message boxes are answered from a script, so an answer is registered before the
 * call that shows the box. Two of the tests re-enter Load_Config while it is still running, since
 * it lets events through and can sit behind an open box.
 */
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "database/element_list.h"
#include "shell/main_window.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// One tree row reduced to plain values, so a test can compare a row without holding item pointers
// that a rebuild may delete.
struct Node {
    QString key;
    QString text;
    int picture;
};

// Reads top-level items only and copies them in display order, so an index in the result is also
// the row in the tree. The key comes from the item's data, not its text, which lets the tests
// check the two separately.
QList<Node> nodes(MainWindow& w) {
    QList<Node> result;
    QTreeWidget* tree = controlsOf(w).TreeView1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        result.append({item->data(0, Qt::UserRole).toString(), item->text(0),
                       item->data(0, kNodePictureRole).toInt()});
    }
    return result;
}

// Returns the combo box entries as shown, including the leading "<None>", so the size is one more
// than the number of encoders listed.
QStringList encoders(MainWindow& w) {
    QStringList result;
    for (int i = 0; i < controlsOf(w).cmbEncoders->count(); ++i) {
        result.append(controlsOf(w).cmbEncoders->itemText(i));
    }
    return result;
}

// The second section name is in lower case on purpose: the tree must show it in upper case with
// colons, while the hidden list keeps it as written. ROLE=1 gives an encoder and ROLE=2 a decoder.
const char* kTwoElements = "[001A2B3C4D5E]\n"
                           "NAME=STUDIO\n"
                           "ROLE=1\n"
                           "[001a2b3c4d5f]\n"
                           "NAME=TX SITE\n"
                           "ROLE=2\n";

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with the "_data" slot of
// the same name. Each test builds its own fixture, so no window or database carries over.
class ElementListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encoderAndDecoder();
    void roleAndNameVariants();
    void emptyDatabaseMessages_data();
    void emptyDatabaseMessages();
    void reloadGivesTheSameList();
    void rebuildAskedDuringRebuildListsEachOnce();
    void rebuildAskedDuringTheEmptyMessageRuns();
    void crlfDatabaseLoads();
    void refreshClearsTheView();
    void declinedDiscoveryLeavesEverything();
};

void ElementListTest::encoderAndDecoder() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.writeDatabase(QString::fromLatin1(kTwoElements));
    MainWindow& w = f.open();
    w.Load_Config();
    const QList<Node> list = nodes(w);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0].key, QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(list[0].text, QStringLiteral("STUDIO [00:1A:2B:3C:4D:5E]"));
    QCOMPARE(list[0].picture, 6);
    QCOMPARE(list[1].key, QStringLiteral("00:1A:2B:3C:4D:5F"));
    QCOMPARE(list[1].text, QStringLiteral("TX SITE [00:1A:2B:3C:4D:5F]"));
    QCOMPARE(list[1].picture, 7);
    // Only the ROLE=1 element is offered here, after the fixed "<None>" entry; the decoder must
    // stay out.
    QCOMPARE(encoders(w),
             (QStringList{QStringLiteral("<None>"), QStringLiteral("STUDIO [00:1A:2B:3C:4D:5E]")}));
    QCOMPARE(controlsOf(w).lstHidden->count(), 2);
    QCOMPARE(controlsOf(w).lstHidden->item(1)->text(), QStringLiteral("001a2b3c4d5f"));
    QCOMPARE(controlsOf(w).frmTreeView->title(), QStringLiteral("Select element: (2 items)"));
    // isVisibleTo asks whether the widget would show if its parent did, so the check does not
    // depend on the window being on screen.
    QVERIFY(!controlsOf(w).lstHidden->isVisibleTo(&w));
    QVERIFY(!controlsOf(w).cmbEncoders->isVisibleTo(&w));
    QCOMPARE(tp.boxes().shown().size(), 0);
}

void ElementListTest::roleAndNameVariants() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    // Five sections that bend the format: a role with a decimal point, a role that is not a
    // number, no name, a section name that is not an address, and no role.
    tp.writeDatabase(QStringLiteral("[000000000001]\nNAME=A\nROLE=1.0\n"
                                    "[000000000002]\nNAME=B\nROLE=x\n"
                                    "[000000000003]\nROLE=1\n"
                                    "[HANDMADE]\nNAME=C\nROLE=2\n"
                                    "[000000000004]\nNAME=D\n"));
    MainWindow& w = f.open();
    w.Load_Config();
    const QList<Node> list = nodes(w);
    QCOMPARE(list.size(), 5);
    QCOMPARE(list[0].picture, 6); // 1.0 reads as the number 1
    // Any role that does not read as 1 gets picture 7, whether it is the text "x" here or no ROLE
    // key at all in the last section.
    QCOMPARE(list[1].picture, 7);
    QCOMPARE(list[2].text, QStringLiteral(" [00:00:00:00:00:03]"));
    QCOMPARE(list[2].picture, 6);
    // "HANDMADE" does not convert to an address, so the key is empty and the text has empty
    // brackets, yet the element is still listed.
    QCOMPARE(list[3].key, QString());
    QCOMPARE(list[3].text, QStringLiteral("C []"));
    QCOMPARE(list[4].picture, 7);
    // "<None>", A and the nameless third element: a missing name does not keep an encoder out.
    QCOMPARE(encoders(w).size(), 3);
}

// The two texts differ by one word, "click the" against "click", so the rows cannot share one
// string.
void ElementListTest::emptyDatabaseMessages_data() {
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing file")
        << false
        << QStringLiteral(
               "Local database is empty.\rPlease click 'Auto Discover' icon to probe the network.");
    QTest::newRow("file without sections")
        << true
        << QStringLiteral("Local database is empty.\rPlease click the 'Auto Discover' icon to "
                          "probe the network.");
}

void ElementListTest::emptyDatabaseMessages() {
    QFETCH(bool, fileExists);
    QFETCH(QString, text);
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    if (fileExists) {
        tp.writeDatabase(QString());
    }
    // Load_Config shows the box before it returns, so the answer must already be waiting.
    tp.boxes().expect(BoxAnswer::Ok);
    MainWindow& w = f.open();
    w.Load_Config();
    QCOMPARE(tp.boxes().shown().size(), 1);
    const ShownBox& box = tp.boxes().shown().first();
    QCOMPARE(box.text, text);
    QCOMPARE(box.title, QStringLiteral("Information"));
    QCOMPARE(box.icon, BoxIcon::Information);
    QCOMPARE(box.buttons, BoxButtons::Ok);
    QCOMPARE(controlsOf(w).TreeView1->topLevelItemCount(), 0);
    QCOMPARE(controlsOf(w).frmTreeView->title(), QStringLiteral("Select element: (0 items)"));
    // Reading a missing database does not create it.
    QCOMPARE(QFile::exists(tp.databasePath()), fileExists);
}

void ElementListTest::reloadGivesTheSameList() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.writeDatabase(QString::fromLatin1(kTwoElements));
    MainWindow& w = f.open();
    w.Load_Config();
    // The second load must replace the first. If the widgets were not emptied beforehand, the tree
    // and the hidden list would hold 4 entries instead of 2.
    w.Load_Config();
    QCOMPARE(nodes(w).size(), 2);
    QCOMPARE(encoders(w).size(), 2);
    QCOMPARE(controlsOf(w).lstHidden->count(), 2);
}

void ElementListTest::rebuildAskedDuringRebuildListsEachOnce() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    QString text;
    for (int i = 0; i < 10; ++i) {
        // arg replaces both %1 markers, so i=3 gives section 000000000003 with the name E3: ten
        // distinct encoders.
        text += QStringLiteral("[00000000000%1]\nNAME=E%1\nROLE=1\n").arg(i);
    }
    tp.writeDatabase(text);
    MainWindow& w = f.open();
    // Events run between elements: a handler asking for another rebuild meanwhile.
    int asked = 0;
    // A zero timer fires only once events are processed, so it runs inside the Load_Config call
    // below and not before it.
    QTimer::singleShot(0, &w, [&] {
        ++asked;
        w.Load_Config();
    });
    w.Load_Config();
    // Proves that the nested request really happened during the load; without it the later counts
    // would say nothing about re-entry.
    QCOMPARE(asked, 1);
    QCOMPARE(nodes(w).size(), 10);
    // The set catches a list of the right length that repeats one element and drops another.
    QSet<QString> keys;
    for (const Node& node : nodes(w)) {
        keys.insert(node.key);
    }
    QCOMPARE(keys.size(), 10);
    QCOMPARE(encoders(w).size(), 11);
    QCOMPARE(controlsOf(w).frmTreeView->title(), QStringLiteral("Select element: (10 items)"));
}

void ElementListTest::rebuildAskedDuringTheEmptyMessageRuns() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    // No database is written before the window opens, so the first load finds nothing and shows
    // the message.
    MainWindow& w = f.open();
    tp.boxes().expect(BoxAnswer::Ok);
    tp.boxes().onShow([&](const ShownBox&) {
        // While the empty-database message is open, the file gains elements and a handler
        // asks for the list again.
        tp.writeDatabase(QString::fromLatin1(kTwoElements));
        w.Load_Config();
    });
    w.Load_Config();
    // One box only: the nested request finds two elements and has nothing to report. The outer
    // call must not then overwrite that newer list with its own empty result.
    QCOMPARE(tp.boxes().shown().size(), 1);
    QCOMPARE(nodes(w).size(), 2);
    QCOMPARE(controlsOf(w).frmTreeView->title(), QStringLiteral("Select element: (2 items)"));
}

void ElementListTest::crlfDatabaseLoads() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    // A carriage return left on a value would end up inside the name and make the role "1\r", so
    // both the text and the picture are checked.
    tp.writeDatabase(
        QString::fromLatin1(kTwoElements).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    MainWindow& w = f.open();
    w.Load_Config();
    QCOMPARE(nodes(w).size(), 2);
    QCOMPARE(nodes(w)[0].text, QStringLiteral("STUDIO [00:1A:2B:3C:4D:5E]"));
    QCOMPARE(nodes(w)[0].picture, 6);
}

void ElementListTest::refreshClearsTheView() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.boxes().expect(BoxAnswer::Ok);
    MainWindow& w = f.open();
    // Selects through the session without a click, to give the refresh a selection to clear; the
    // database is empty, which is why a box is expected.
    w.session().select(QStringLiteral("00:1A:2B:3C:4D:5E"));
    w.Refresh_List();
    QCOMPARE(tp.boxes().texts().size(), 1);
    QCOMPARE(controlsOf(w).lblElementMAC->text(), QStringLiteral("-"));
    QCOMPARE(controlsOf(w).frmTreeView->title(), QStringLiteral("Select element: (0 items)"));
}

void ElementListTest::declinedDiscoveryLeavesEverything() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.writeDatabase(QString::fromLatin1(kTwoElements));
    MainWindow& w = f.open();
    w.Load_Config();
    w.session().select(QStringLiteral("00:1A:2B:3C:4D:5E"));
    // Answering No must stop Auto_Discover before it touches the list, the selection or the file,
    // and the checks at the end cover all three.
    tp.boxes().expect(BoxAnswer::No);
    w.Auto_Discover();
    QCOMPARE(tp.boxes().shown().size(), 1);
    const ShownBox& box = tp.boxes().shown().first();
    QCOMPARE(box.title, QStringLiteral("Auto Discovery"));
    QCOMPARE(box.buttons, BoxButtons::YesNo);
    QCOMPARE(box.icon, BoxIcon::Question);
    QCOMPARE(box.text,
             QStringLiteral("Performing an 'Auto Discovery' will delete the local database in your "
                            "computer and create a new one, based on the Network Elements found "
                            "(if any). \rAre you sure?"));
    QCOMPARE(nodes(w).size(), 2);
    QCOMPARE(controlsOf(w).lblElementMAC->text(), QStringLiteral("00:1A:2B:3C:4D:5E"));
    // Compares the whole text, so even a rewrite that kept the same elements but changed the
    // letter case or order would fail.
    QCOMPARE(tp.readDatabase(), QString::fromLatin1(kTwoElements));
}

// QTEST_MAIN creates the application object that widgets need. The .moc include after it is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ElementListTest)
#include "element_list_test.moc"
