// The quiet sign that the form holds edits the stored element does not have: set by an edit,
// gone when the edit is undone, after a new selection, a refresh or a confirmed save; kept
// when the element does not confirm the edit.
#include "editor/properties_panel.h"
#include "support/main_window_fixture.h"

#include "editor/unsaved_edits.h"
#include "shell/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Edits the properties form of an open main window and checks when the label lblUnsavedEdits is
// shown. Each test loads one decoder through SelectedElement, shows the window, changes controls
// and reads the sign back with markerShown(). setControl() and controlValue() share one text form
// per kind of control, so a value read before an edit can be written back to undo it. The save
// test also lets the fake element report a name and samples the sign twice: while the message box
// is open and after the run has ended.
const QString kMac = QStringLiteral("00:1A:2B:3C:4D:5E");

// With "Auto detect" routing, so the silence detector's bars can be edited.
ElementState decoder() {
    ElementState s = loopbackDecoder();
    s.silDetMode = 0;
    return s;
}

// Sets a control by object name from text, as the operator would leave it.
void setControl(MainWindow& w, const QString& name, const QString& value) {
    // Looked up as a plain QObject, because the casts below choose the setter by the control's
    // real type.
    QObject* control = w.findChild<QObject*>(name);
    QVERIFY2(control, qPrintable(name));
    if (auto* text = qobject_cast<QLineEdit*>(control)) {
        // setText() emits textChanged but not textEdited, so a sign that followed textEdited alone
        // would miss this edit.
        text->setText(value);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
        // The text is the entry's index, not its caption: "0" picks the first entry.
        list->setCurrentIndex(value.toInt());
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setChecked(value == QLatin1String("1"));
    } else if (auto* bar = qobject_cast<QScrollBar*>(control)) {
        // The bar clamps the number to its range, so a test value has to lie inside it to arrive
        // unchanged.
        bar->setValue(value.toInt());
    }
}

// Gives the same text setControl() takes: an index for a list, "1" or "0" for a box, the position
// for a bar. The last line treats whatever is left as a scroll bar, so another kind of control
// needs a branch here and in setControl().
QString controlValue(MainWindow& w, const QString& name) {
    QObject* control = w.findChild<QObject*>(name);
    if (auto* text = qobject_cast<QLineEdit*>(control)) {
        return text->text();
    }
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        return QString::number(list->currentIndex());
    }
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return QString::number(qobject_cast<QScrollBar*>(control)->value());
}

// The label and the panel's own state must agree before the sign counts as shown. isVisibleTo()
// asks only whether the label is hidden within the frame, so the answer does not depend on the
// window being on screen. A missing label counts as not shown.
bool markerShown(MainWindow& w) {
    const auto* marker = w.findChild<QLabel*>(QStringLiteral("lblUnsavedEdits"));
    return marker && marker->isVisibleTo(controlsOf(w).frmProperties) &&
           w.properties().unsavedEdits().isShown();
}

} // namespace

class UnsavedEditsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editSetsTheMarkerUndoClearsIt_data();
    void editSetsTheMarkerUndoClearsIt();
    void selectionAndRefreshClear();
    void confirmedSaveClearsMismatchKeeps_data();
    void confirmedSaveClearsMismatchKeeps();
    void markerSitsOnTheCaptionLine();
};

// Each value must differ from what decoder() loads into that control, since the test refuses a row
// that would change nothing.
void UnsavedEditsTest::editSetsTheMarkerUndoClearsIt_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("marked");
    QTest::newRow("name") << "txtElementName"
                          << "OTHER" << true;
    QTest::newRow("address") << "txtElementIP"
                             << "127.0.0.9" << true;
    QTest::newRow("multicast group") << "txtRemoteIP"
                                     << "239.1.1.1" << true;
    QTest::newRow("audio type") << "cmbAudioType"
                                << "0" << true;
    QTest::newRow("routing") << "cmbSilDetMode"
                             << "2" << true;
    QTest::newRow("low latency") << "chkLowLatency"
                                 << "1" << true;
    QTest::newRow("SFN option") << "chkSFNEnabled"
                                << "1" << true;
    QTest::newRow("buffer") << "scrlBuffer"
                            << "12" << true;
    QTest::newRow("threshold") << "scrlSilDetLevel"
                               << "100" << true;
    QTest::newRow("timeout") << "scrlSilDetTime"
                             << "100" << true;
    // Sent and stored as it moves: never an unsaved edit.
    QTest::newRow("attenuation") << "scrlAtten"
                                 << "200" << false;
}

void UnsavedEditsTest::editSetsTheMarkerUndoClearsIt() {
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(bool, marked);
    SelectedElement f(kMac, decoder());
    QVERIFY(f.ready());
    f.nms.w().show();
    QVERIFY(!markerShown(f.nms.w()));
    // Taken from the form, not from decoder(): the undo must restore exactly what the control
    // held, including any padding of the name.
    const QString loaded = controlValue(f.nms.w(), control);
    QVERIFY(loaded != value);
    setControl(f.nms.w(), control, value);
    QCOMPARE(markerShown(f.nms.w()), marked);
    // The sign has to follow a comparison with the loaded values, not just the fact that something
    // was touched: "STUDIO" to "OTHER" and back leaves it off.
    setControl(f.nms.w(), control, loaded);
    QVERIFY(!markerShown(f.nms.w()));
}

void UnsavedEditsTest::selectionAndRefreshClear() {
    SelectedElement f(kMac, decoder());
    QVERIFY(f.ready());
    f.nms.w().show();
    f.c().txtElementName->setText(QStringLiteral("OTHER"));
    QVERIFY(markerShown(f.nms.w()));
    // Selecting the same element again loads the stored values over the edit, so the name is
    // "STUDIO" once more.
    QVERIFY(f.nms.select(kMac));
    QVERIFY(!markerShown(f.nms.w()));
    QCOMPARE(f.c().txtElementName->text().trimmed(), QStringLiteral("STUDIO"));

    // A second edit, on a bar this time, raises the sign again so that the refresh has something
    // to clear.
    f.c().scrlBuffer->setValue(3);
    QVERIFY(markerShown(f.nms.w()));
    f.nms.w().Refresh_List();
    QVERIFY(!markerShown(f.nms.w()));
    QCOMPARE(f.nms.tp.boxes().unexpected(), 0);
}

// The form holds "OTHER" in both rows. A reported "OTHER" matches it and clears the sign; a
// reported "STUDIO" is still the old name, so the edit stays unsaved.
void UnsavedEditsTest::confirmedSaveClearsMismatchKeeps_data() {
    QTest::addColumn<QString>("reportedName");
    QTest::addColumn<bool>("marked");
    QTest::newRow("confirmed") << "OTHER" << false;
    QTest::newRow("not confirmed") << "STUDIO" << true;
}

void UnsavedEditsTest::confirmedSaveClearsMismatchKeeps() {
    QFETCH(QString, reportedName);
    QFETCH(bool, marked);
    SelectedElement f(kMac, decoder());
    QVERIFY(f.ready());
    f.nms.w().show();
    f.c().txtElementName->setText(QStringLiteral("OTHER"));
    QVERIFY(markerShown(f.nms.w()));

    // The element's reply as after a save: the success or the mismatch message follows.
    f.element.state.name = reportedName;
    // Set up before the feedback is sent, because the waiting window opens while that feedback is
    // processed. Its one-second tick is cut to 5 ms.
    whenModalOpens(QStringLiteral("frmWaiting"), [](QWidget* window) {
        window->findChild<QTimer*>(QStringLiteral("timerGetMAC"))->setInterval(5);
    });
    // In the "confirmed" row this start value is the wrong answer, so a false can only come from
    // the callback.
    bool markedWhileBoxOpen = true;
    f.nms.tp.boxes().onShow([&](const ShownBox&) { markedWhileBoxOpen = markerShown(f.nms.w()); });
    f.nms.tp.boxes().expect(BoxAnswer::Ok);
    f.element.sendFeedback();
    QTRY_COMPARE_WITH_TIMEOUT(f.nms.tp.boxes().shown().size(), 1, 3000);
    // The run goes on after the box is answered; the sign is read again only when it has ended, to
    // catch a late change.
    QTRY_VERIFY(!f.nms.w().runInProgress());
    QCOMPARE(markedWhileBoxOpen, marked);
    QCOMPARE(markerShown(f.nms.w()), marked);
    QCOMPARE(f.nms.tp.boxes().unexpected(), 0);
}

void UnsavedEditsTest::markerSitsOnTheCaptionLine() {
    SelectedElement f(kMac, decoder());
    QVERIFY(f.ready());
    f.nms.w().resize(1000, 600);
    f.nms.w().show();
    f.c().txtElementName->setText(QStringLiteral("OTHER"));
    // geometry() is in the parent's coordinates, so the checks below compare like with like only
    // while the label and lblElementType both sit directly in the frame.
    const auto* marker = f.nms.w().findChild<QLabel*>(QStringLiteral("lblUnsavedEdits"));
    QGroupBox* frame = f.c().frmProperties;
    // Right-aligned in the frame, above the first row of fields; the caption text stays.
    QVERIFY(marker->geometry().right() < frame->width());
    QVERIFY(marker->geometry().left() > frame->width() / 2);
    QVERIFY(marker->geometry().bottom() < f.c().lblElementType->geometry().top());
    QCOMPARE(frame->title(), QStringLiteral("Element properties:"));
}

QTEST_MAIN(UnsavedEditsTest)
#include "unsaved_edits_test.moc"
