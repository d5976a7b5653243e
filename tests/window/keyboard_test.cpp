// The main window without a mouse: the Tab chain in reading order, a visible focus sign where
// styles draw none, a key for every toolbar command, the help window and the way to the toolbar.
#include "shell/disclaimer_window.h"
#include "shell/focus_ring.h"
#include "support/main_window_fixture.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFocusFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The object names focus visits, pressing Tab `steps` times from the element list.
QStringList tabChain(QWidget& window, QWidget* start, int steps) {
    // The starting widget's own name is recorded before any key, so the result holds steps + 1
    // names.
    start->setFocus(Qt::TabFocusReason);
    QStringList names{window.focusWidget()->objectName()};
    for (int i = 0; i < steps; ++i) {
        // The key goes to whichever widget has the focus now, which is looked up again at each
        // step.
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        names << window.focusWidget()->objectName();
    }
    return names;
}

} // namespace

// Each test builds its own fixture from the sample database, so focus, monitoring state and open
// windows do not carry over from one row to the next.
class KeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tabChainInReadingOrder_data();
    void tabChainInReadingOrder();
    void focusRingOnBarsBoxesAndToolbar();
    void keysTriggerTheirCommands_data();
    void keysTriggerTheirCommands();
    void helpWindowNamesVersionKeysAndDatabase();
};

void KeyboardTest::tabChainInReadingOrder_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("chain");
    // Both roles start with these six stops; the rows below add what differs. Each chain ends with
    // TreeView1 again to show that Tab wraps round from the toolbar to the element list.
    const QStringList left = {"TreeView1",    "txtElementName", "txtElementIP",
                              "txtElementGW", "txtElementMask", "chkSFNEnabled"};
    // Disabled and hidden controls are passed over: the VLAN boxes always, the rest by role.
    QTest::newRow("decoder") << kSampleDecoder
                             << left + QStringList{"cmdAdjust",         "cmbSilDetMode",
                                                   "chkLowLatency",     "cmbAudioType",
                                                   "scrlAtten",         "txtRemoteIP",
                                                   "cmbNMSIPAddr",      "scrlBuffer",
                                                   "scrlSilDetLevel",   "scrlSilDetTime",
                                                   "cmdPing",           "cmdGetStats",
                                                   "Toolbar1_button1",  "Toolbar1_button2",
                                                   "Toolbar1_button4",  "Toolbar1_button9",
                                                   "Toolbar1_button10", "Toolbar1_button11",
                                                   "TreeView1"};
    // An encoder swaps the decoder's scroll bars and silence boxes for the audio input and
    // transmit lists, and gains the level window button and toolbar button 6.
    QTest::newRow("encoder") << kSampleEncoder
                             << left + QStringList{"chkLowLatency",     "cmbAudioType",
                                                   "cmbAudioInput",     "cmbAudioTX",
                                                   "txtRemoteIP",       "cmbNMSIPAddr",
                                                   "cmdPing",           "cmdGetStats",
                                                   "cmdLevelWindow",    "Toolbar1_button1",
                                                   "Toolbar1_button2",  "Toolbar1_button4",
                                                   "Toolbar1_button6",  "Toolbar1_button9",
                                                   "Toolbar1_button10", "Toolbar1_button11",
                                                   "TreeView1"};
}

void KeyboardTest::tabChainInReadingOrder() {
    QFETCH(QString, selected);
    QFETCH(QStringList, chain);
    MainWindowFixture ew(kSampleDatabase);
    // The role of the selected element decides which controls are enabled and visible, so the
    // selection has to come before the walk.
    QVERIFY(ew.click(selected));
    // The start counts as the first name, so one Tab fewer than the chain's length is pressed: the
    // decoder's 25 names take 24 presses, the last of which returns to TreeView1.
    QCOMPARE(tabChain(ew.w(), ew.c().TreeView1, static_cast<int>(chain.size()) - 1), chain);
    // Shift+Tab walks the same chain back.
    QTest::keyClick(ew.w().focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Focus stands on the last entry, the wrapped TreeView1, so one step back must land on the
    // entry before it, Toolbar1_button11.
    QCOMPARE(ew.w().focusWidget()->objectName(), chain[chain.size() - 2]);
}

void KeyboardTest::focusRingOnBarsBoxesAndToolbar() {
    MainWindowFixture ew(kSampleDatabase);
    QVERIFY(ew.click(kSampleDecoder));
    FocusRing& ring = ew.w().focusRing();
    QWidget* button1 = ew.c().Toolbar1->widgetForAction(ew.c().toolbarButton[1]);
    // A toolbar action is not a widget and cannot take focus; the button the toolbar made for it
    // can.
    for (QWidget* ringed : std::initializer_list<QWidget*>{ew.c().scrlAtten, ew.c().chkLowLatency,
                                                           ew.c().scrlBuffer, button1}) {
        ringed->setFocus(Qt::TabFocusReason);
        QCOMPARE(ring.ringedWidget(), ringed);
    }
    // Text boxes and lists show their own focus in every style.
    ew.c().txtElementName->setFocus(Qt::TabFocusReason);
    QCOMPARE(ring.ringedWidget(), nullptr);

    // The notice's check box, in its own window, which then closes.
    {
        DisclaimerWindow notice(ew.tp.settings(), &ew.w());
        notice.show();
        QApplication::setActiveWindow(&notice);
        // Focus inside a window takes effect only while that window is active, so the test waits
        // before it moves focus to the check box.
        QVERIFY(QTest::qWaitForWindowActive(&notice));
        auto* agree = notice.findChild<QCheckBox*>(QStringLiteral("chkAgree"));
        agree->setFocus(Qt::TabFocusReason);
        QCOMPARE(ring.ringedWidget(), agree);
    }
    // Set while the main window may not be active yet; Qt remembers the widget and gives it the
    // focus on activation. The ring must then leave the closed notice and return to this window.
    ew.c().scrlSilDetTime->setFocus(Qt::TabFocusReason);
    QApplication::setActiveWindow(&ew.w());
    QVERIFY(QTest::qWaitForWindowActive(&ew.w()));
    QCOMPARE(ring.ringedWidget(), ew.c().scrlSilDetTime);
}

void KeyboardTest::keysTriggerTheirCommands_data() {
    // All keys but the last only prepare the state; the last is the one whose effect is measured.
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<QString>("command"); // the action the last key must trigger, or none
    QTest::addColumn<QString>("boxTitle");
    // Entries have the form object.property=value and are checked after the last key.
    QTest::addColumn<QStringList>("after");
    using K = QKeySequence;
    // The question is answered with No, so the element selected before must still be shown.
    QTest::newRow("discovery: Ctrl+Shift+D")
        << QList<K>{K(QStringLiteral("Ctrl+Shift+D"))} << "Toolbar1_1"
        << "Auto Discovery" << QStringList{"lblElementMAC.text=00:11:22:33:44:01"};
    QTest::newRow("refresh: F5") << QList<K>{K(QStringLiteral("F5"))} << "Toolbar1_2"
                                 << "" << QStringList{"lblElementMAC.text=-"};
    QTest::newRow("save: Ctrl+S") << QList<K>{K(QStringLiteral("Ctrl+S"))} << "Toolbar1_4"
                                  << "Send configuration" << QStringList{};
    QTest::newRow("start monitoring: Ctrl+M")
        << QList<K>{K(QStringLiteral("Ctrl+M"))} << "Toolbar1_6"
        << ""
        << QStringList{"Toolbar1_6.enabled=false", "Toolbar1_7.enabled=true",
                       "chkGetVolume.checked=true"};
    // Monitoring has to be running before its stop command is enabled, hence the Ctrl+M in front.
    // Only the stop command may be reported as triggered.
    QTest::newRow("stop monitoring: Ctrl+Shift+M")
        << QList<K>{K(QStringLiteral("Ctrl+M")), K(QStringLiteral("Ctrl+Shift+M"))} << "Toolbar1_7"
        << ""
        << QStringList{"Toolbar1_6.enabled=true", "Toolbar1_7.enabled=false",
                       "chkGetVolume.checked=false"};
    // A disabled action does not answer to its shortcut, so no command is expected and both
    // buttons keep their state.
    QTest::newRow("stop key while not monitoring does nothing")
        << QList<K>{K(QStringLiteral("Ctrl+Shift+M"))} << ""
        << "" << QStringList{"Toolbar1_6.enabled=true", "Toolbar1_7.enabled=false"};
    QTest::newRow("help: F1") << QList<K>{K(QStringLiteral("F1"))} << "actHelp"
                              << "" << QStringList{"frmHelp.visible=true"};
    QTest::newRow("toolbar: F10") << QList<K>{K(QStringLiteral("F10"))} << "actToolbarFocus"
                                  << "" << QStringList{"Toolbar1_button1.focus=true"};
    QTest::newRow("quit: Ctrl+Q") << QList<K>{K(QStringLiteral("Ctrl+Q"))} << "actQuit"
                                  << "" << QStringList{};
}

void KeyboardTest::keysTriggerTheirCommands() {
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(QString, command);
    QFETCH(QString, boxTitle);
    QFETCH(QStringList, after);
    MainWindowFixture ew(kSampleDatabase);
    QVERIFY(ew.click(kSampleEncoder));
    ew.c().txtElementName->setFocus(); // keys reach the window from inside a text box too
    QList<QAction*> actions = ew.w().findChildren<QAction*>();
    // QSignalSpy cannot be copied, so the list holds shared pointers. Spies and actions are in the
    // same order, which lets the loop below match them by index.
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QAction* action : actions) {
        spies << std::make_shared<QSignalSpy>(action, &QAction::triggered);
    }
    if (!boxTitle.isEmpty()) {
        // Answering No calls the command off after its question, so the row tests the key and not
        // the command's work.
        ew.tp.boxes().expect(BoxAnswer::No);
    }
    // With a single key the range is empty and nothing is pressed here.
    for (const QKeySequence& key : keys.mid(0, keys.size() - 1)) {
        QTest::keySequence(&ew.w(), key);
    }
    for (auto& spy : spies) {
        // Drops what the preparing keys triggered; otherwise the stop row would report Toolbar1_6
        // as well as Toolbar1_7.
        spy->clear();
    }
    QTest::keySequence(ew.w().focusWidget(), keys.last());

    QStringList triggered;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (!spies[i]->isEmpty()) {
            triggered << actions[i]->objectName();
        }
    }
    // The whole list is compared, so a key that sets off a second action fails just like one that
    // sets off none.
    QCOMPARE(triggered, command.isEmpty() ? QStringList() : QStringList{command});
    QCOMPARE(ew.tp.boxes().shown().size(), boxTitle.isEmpty() ? 0 : 1);
    if (!boxTitle.isEmpty()) {
        QCOMPARE(ew.tp.boxes().shown().first().title, boxTitle);
    }
    QCOMPARE(ew.tp.boxes().unexpected(), 0);
    checkValues(ew, after);
    // Quitting closes the window; after any other command it must still be visible.
    QCOMPARE(ew.w().isVisible(), command != QLatin1String("actQuit"));
    // Keeps the volume timer, which a monitoring row may have started, from firing after this
    // point.
    ew.c().tmrVolume->stop();
    // The keys leave the toolbar's tool tips as they were.
    for (const int i : {1, 2, 4, 6, 7}) {
        QAction* action = ew.c().toolbarButton[i];
        QCOMPARE(action->toolTip(), action->text());
        // The button has a tool tip of its own, so the action's being right does not prove the
        // button's.
        QCOMPARE(ew.c().Toolbar1->widgetForAction(action)->toolTip(), action->text());
    }
}

void KeyboardTest::helpWindowNamesVersionKeysAndDatabase() {
    MainWindowFixture ew(kSampleDatabase);
    QTest::keyClick(&ew.w(), Qt::Key_F1);
    auto* help = ew.w().findChild<QDialog*>(QStringLiteral("frmHelp"));
    QVERIFY(help && help->isVisible());
    const QString text = help->findChild<QLabel*>(QStringLiteral("lblHelpText"))->text();
    for (const QString& expected :
         {QStringLiteral("3.5.1"), QStringLiteral("Ctrl+Shift+D"), QStringLiteral("F5"),
          QStringLiteral("Ctrl+S"), QStringLiteral("Ctrl+M"), QStringLiteral("Ctrl+Shift+M"),
          QStringLiteral("Ctrl+H"), QStringLiteral("Ctrl+Shift+H"), QStringLiteral("F10"),
          QStringLiteral("Ctrl+Q"), ew.tp.databasePath()}) {
        // Names the missing text in the failure message, since the loop would otherwise not tell
        // which entry was absent.
        QVERIFY2(text.contains(expected), qPrintable(expected));
    }
    // For a person to look at.
    QVERIFY(help->grab().save(QDir::tempPath() + QStringLiteral("/help-window.png")));
    // A second F1 brings the same window forward.
    QTest::keyClick(&ew.w(), Qt::Key_F1);
    // findChildren also returns hidden dialogs, so a second help window would be counted even if
    // it were not showing.
    QCOMPARE(ew.w().findChildren<QDialog*>(QStringLiteral("frmHelp")).size(), 1);
}

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
