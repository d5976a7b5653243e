// frmEventLog: opened by the toolbar button after the seven, newest line first, new lines as they
// come, one element's lines, the selected lines copied as the file holds them, and what the
// window says when the log cannot be written.
#include "support/fake_platform.h"

#include "eventlog/event_log_window.h"
#include "shell/main_window.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Works the event log window through its own widgets and compares what they show with the log
// behind them. Opened records four lines in a fake log, makes the main window on it, triggers the
// toolbar action and finds the log window by its object name. The tests then record more lines or
// set a failure on the same log, and read the list's model, the element filter, the label and the
// clipboard. Rows run newest first while history() runs oldest first, so with four lines row 0 is
// history[3].
const EventElement kStudio{QStringLiteral("STUDIO"), QStringLiteral("00:1A:2B:3C:4D:01"),
                           QStringLiteral("10.77.0.11")};
const EventElement kTxSite{QStringLiteral("TX SITE"), QStringLiteral("00:1A:2B:3C:4D:02"),
                           QStringLiteral("10.77.0.12")};

// The main window (not started: no network needed) and its log window once opened.
struct Opened {
    // Declared before the main window so that it is destroyed after it: the window is built on
    // this platform.
    std::unique_ptr<TestPlatform> tp = std::make_unique<TestPlatform>();
    std::unique_ptr<MainWindow> main;
    // A child found inside the main window, not owned here; it is gone once main is.
    EventLogWindow* window = nullptr;

    Opened() {
        RecordingEventLog& log = tp->eventLog();
        // These lines are recorded before any window exists, so the window can show them only by
        // reading the log's history.
        log.record({}, QStringLiteral("Discovery started: paging request broadcast"));
        log.record(kStudio, QStringLiteral("Element found: ENCODER, serial 1001, version 3.5"));
        log.record(kTxSite, QStringLiteral("Element found: DECODER, serial 2002, version 3.5"));
        log.record({}, QStringLiteral("Discovery ended: 2 elements found"));
        main = std::make_unique<MainWindow>(tp->platform());
        main->findChild<QAction*>(QStringLiteral("Toolbar1_9"))->trigger();
        window = main->findChild<EventLogWindow*>(QStringLiteral("frmEventLog"));
    }
    QTreeView* list() const { return window->findChild<QTreeView*>(QStringLiteral("lstEvents")); }
    QComboBox* filter() const {
        return window->findChild<QComboBox*>(QStringLiteral("cmbEventElement"));
    }
    // The event column, top to bottom.
    QStringList shown() const {
        QStringList result;
        // Reading the model the view uses gives the rows left by the filter, including any
        // scrolled out of sight.
        const QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            result.append(model->index(row, 2).data().toString());
        }
        return result;
    }
};

} // namespace

class EventLogWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toolbarButtonOpensTheWindow();
    void newestFirstAndLiveLines();
    void filterByElement();
    void copiesTheSelectedLines();
    void saysWhenTheLogCannotBeWritten();
};

void EventLogWindowTest::toolbarButtonOpensTheWindow() {
    Opened o;
    QToolBar* toolbar = o.main->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    const QList<QAction*> actions = toolbar->actions();
    QStringList names;
    for (const QAction* action : actions) {
        names.append(action->objectName());
    }
    // The seven entries keep their places; a separator and the new button follow, then the
    // element health and configuration history buttons.
    QCOMPARE(names, QStringList({"Toolbar1_1", "Toolbar1_2", "Toolbar1_3", "Toolbar1_4",
                                 "Toolbar1_5", "Toolbar1_6", "Toolbar1_7", "Toolbar1_8",
                                 "Toolbar1_9", "Toolbar1_10", "Toolbar1_11"}));
    // Indexes count from 0, so 7 is Toolbar1_8 and 8 is Toolbar1_9.
    QVERIFY(actions[7]->isSeparator());
    QCOMPARE(actions[8]->toolTip(), QStringLiteral("Show event log"));
    QVERIFY(!actions[8]->icon().isNull());

    QVERIFY(o.window);
    QTRY_VERIFY(o.window->isVisible());
    QCOMPARE(o.window->windowTitle(), QStringLiteral("Event log"));
    // The main window has to stay usable while the log is open.
    QVERIFY(!o.window->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    // A second click shows the same window.
    actions[8]->trigger();
    QCOMPARE(o.main->findChildren<EventLogWindow*>().size(), 1);
}

void EventLogWindowTest::newestFirstAndLiveLines() {
    Opened o;
    QCOMPARE(o.shown(), QStringList({"Discovery ended: 2 elements found",
                                     "Element found: DECODER, serial 2002, version 3.5",
                                     "Element found: ENCODER, serial 1001, version 3.5",
                                     "Discovery started: paging request broadcast"}));
    // Row 1 is the decoder's line, the second newest. Column 1 puts the MAC and address in
    // brackets after the name.
    QCOMPARE(o.list()->model()->index(1, 1).data().toString(),
             QStringLiteral("TX SITE (00:1A:2B:3C:4D:02, 10.77.0.12)"));
    QVERIFY(o.list()->model()->index(0, 0).data().toString().startsWith(
        QDate::currentDate().toString(Qt::ISODate)));
    o.tp->eventLog().record(kStudio, QStringLiteral("Statistics reset"));
    QTRY_COMPARE(o.shown().first(), QStringLiteral("Statistics reset"));
    // The four lines from Opened and the new one.
    QCOMPARE(o.shown().size(), 5);

    // A live line naming a longer element is shown whole, not cut short.
    const EventElement renamed{QStringLiteral("STUDIO 2 B"), kStudio.mac, kStudio.address};
    o.tp->eventLog().record(renamed, QStringLiteral("Configuration confirmed"));
    QTRY_COMPARE(o.shown().first(), QStringLiteral("Configuration confirmed"));
    // Taken only after the new row is in: a model index does not outlast changes to the model, and
    // nothing is recorded after this.
    const QModelIndex element = o.list()->model()->index(0, 1);
    // First make sure that the new text really is wider than the STUDIO row below it; otherwise
    // the check of the column width would prove nothing.
    QVERIFY(o.list()->sizeHintForIndex(element).width() >
            o.list()->sizeHintForIndex(o.list()->model()->index(1, 1)).width());
    QVERIFY(o.list()->columnWidth(1) >= o.list()->sizeHintForIndex(element).width());
}

void EventLogWindowTest::filterByElement() {
    Opened o;
    QComboBox* filter = o.filter();
    // "All elements" and the two elements; the lines that name no element add no choice.
    QCOMPARE(filter->count(), 3);
    QCOMPARE(filter->itemText(0), QStringLiteral("All elements"));
    QCOMPARE(filter->itemText(2), QStringLiteral("TX SITE (00:1A:2B:3C:4D:02, 10.77.0.12)"));
    filter->setCurrentIndex(2);
    QCOMPARE(o.shown(), QStringList{"Element found: DECODER, serial 2002, version 3.5"});
    // New lines pass the filter too, or not.
    o.tp->eventLog().record(kStudio, QStringLiteral("Statistics reset"));
    // The STUDIO line before this one must stay hidden. Waiting for the exact list of two rows
    // covers both outcomes.
    o.tp->eventLog().record(kTxSite, QStringLiteral("SFN delay set: 0 nS, auto servo off"));
    QTRY_COMPARE(o.shown(), QStringList({"SFN delay set: 0 nS, auto servo off",
                                         "Element found: DECODER, serial 2002, version 3.5"}));
    // An element first seen in a new line becomes a choice.
    o.tp->eventLog().record({QString(), QStringLiteral("00:1A:2B:3C:4D:03"), QString()},
                            QStringLiteral("Configuration timed out: no reply within 3000 ms"));
    // A MAC alone is enough to make a choice; this element has neither name nor address.
    QTRY_COMPARE(filter->count(), 4);
    // A renamed element keeps its one choice, under its new name.
    o.tp->eventLog().record({QStringLiteral("TX SITE 2"), kTxSite.mac, kTxSite.address},
                            QStringLiteral("Configuration confirmed"));
    // Choices go by MAC: the same MAC with another name changes the text of entry 2 and leaves the
    // count at 4.
    QTRY_COMPARE(filter->itemText(2), QStringLiteral("TX SITE 2 (00:1A:2B:3C:4D:02, 10.77.0.12)"));
    QCOMPARE(filter->count(), 4);
    filter->setCurrentIndex(0);
    // Four lines from Opened and the four recorded here, the hidden ones included.
    QCOMPARE(o.shown().size(), 8);
}

void EventLogWindowTest::copiesTheSelectedLines() {
    Opened o;
    // Emptied so that text left by something else cannot pass for the copy.
    QApplication::clipboard()->clear();
    const QStringList history = o.tp->eventLog().history();
    QTreeView* list = o.list();
    const QAbstractItemModel* model = list->model();
    // Select adds to the selection instead of replacing it, so rows 0 and 2 end up selected
    // together with a gap between them.
    list->selectionModel()->select(model->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->select(model->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    o.window->findChild<QPushButton*>(QStringLiteral("cmdCopyEvents"))->click();
    // As shown (newest first), each as the file holds it.
    QCOMPARE(QApplication::clipboard()->text(), history[3] + "\n" + history[1] + "\n");
    // Emptied again, so the second comparison can pass only if Ctrl+C copies by itself.
    QApplication::clipboard()->clear();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), history[3] + "\n" + history[1] + "\n");
}

void EventLogWindowTest::saysWhenTheLogCannotBeWritten() {
    Opened o;
    QLabel* label = o.window->findChild<QLabel*>(QStringLiteral("lblEventLogFile"));
    // "memory" is what the fake log gives as its location; a log on disk would have a path here.
    QCOMPARE(label->text(), QStringLiteral("Written to memory"));
    o.tp->eventLog().setFailure(QStringLiteral("No space left on device"));
    // Compared without waiting, so the label has to change while setFailure() is still running.
    QCOMPARE(label->text(), QStringLiteral("Not written to memory: No space left on device. New "
                                           "lines are kept in this window only."));
    // No box: the operation goes on.
    QCOMPARE(o.tp->boxes().shown().size(), 0);
    // An empty reason reports that writing works again, and the label must drop the warning.
    o.tp->eventLog().setFailure(QString());
    QCOMPARE(label->text(), QStringLiteral("Written to memory"));
}

// Widgets and the clipboard need a full QApplication, not just an event loop.
QTEST_MAIN(EventLogWindowTest)
#include "event_log_window_test.moc"
