// Node selection: what a click on an element of the tree puts into the properties panel.

#include "session/core/ini_store.h"
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "diagnostics/level_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The three addresses differ only in the last byte, and tests put them in the database in this
// order, which keyboard navigation relies on.
const QString kFirst = QStringLiteral("00:11:22:33:44:01");
const QString kSecond = QStringLiteral("00:11:22:33:44:02");
const QString kThird = QStringLiteral("00:11:22:33:44:03");

// One nms.ini section from "key=value" entries separated by ";".
QString section(const QString& mac, const QString& entries) {
    // Section names carry no colons, so kFirst becomes [001122334401]. The address is copied first
    // because remove changes the string in place.
    QString text = QLatin1Char('[') + QString(mac).remove(QLatin1Char(':')) + QStringLiteral("]\n");
    // Empty parts are skipped, so a stray ";" adds no blank line. A value cannot itself contain
    // ";": section(kFirst, "role=1;tx=0") gives the header, then role=1, then tx=0.
    for (const QString& entry : entries.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        text += entry + QLatin1Char('\n');
    }
    return text;
}

// Has 17 keys, under the limit of 21. tx=0 with both addresses present lets tests show that a
// decoder displays the multicast one anyway, and sfn=1 is what enables the Adjust button.
const QString kDecoder = QStringLiteral(
    "name=DEC ONE;ip=127.0.0.52;mask=255.255.255.0;gw=10.0.0.1;tx=0;type=1;role=2;"
    "multi=239.2.2.2;remote=10.0.0.5;att=200;buf=8;sdl=37;sdt=43;sdm=0;sn=D-1;sfn=1;ver=3.10");
// tx=1 makes this a multicast encoder. Its two addresses differ from the decoder's, so a value
// left over from the wrong record would be noticed.
const QString kEncoder = QStringLiteral(
    "name=ENC ONE;ip=127.0.0.43;mask=255.255.255.0;gw=10.0.0.1;input=1;type=0;tx=1;role=1;"
    "multi=239.3.3.3;remote=10.0.0.9;sn=E-1");

// The 21 keys this program writes itself.
const QString kFullRecord = QStringLiteral(
    "name=FULL;ip=127.0.0.54;mask=255.0.0.0;gw=10.0.0.1;input=0;type=0;tx=0;ver=3.00;role=2;"
    "multi=239.4.4.4;remote=10.0.0.8;att=100;buf=3;sdl=20;sdt=30;sdm=0;sn=F-1;sfn=0;llo=0;"
    "dly=0;srv=0");

} // namespace

// A test passes its database text to the fixture, clicks a node by address and lets checkValues
// compare "widget.property=value" strings with the panel. Expected boxes are registered first; a
// box nobody expected is counted by unexpected().
class ElementViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void selection_data();
    void selection();
    void attenuationBelowMinimumIsWrittenBack();
    void sectionKeyLimit();
    void unknownRoleKeepsPreviousLayout();
    void monitoringEnds_data();
    void monitoringEnds();
    void keyboardActivationSelects();
    void keyboardNavigationLoadsTheHighlightedElement_data();
    void keyboardNavigationLoadsTheHighlightedElement();
    void dragLoadsWhereTheHighlightEnds();
    void corruptedSectionReportsOncePerClick_data();
    void corruptedSectionReportsOncePerClick();
    void refreshClearsThePanel();
    void invalidStoredAddressIsRedButStatisticsStayEnabled();
};

void ElementViewTest::selection_data() {
    // The rows stream plain string literals into this column, which Qt Test stores as QString, so
    // the column type has to be QString.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("expected");

    // What an encoder shows whatever its other keys say. Label7 is left out because it depends on
    // tx, so the rows that care add it themselves. The buffer and silence controls are decoder
    // settings and stay disabled.
    const QStringList encoderLayout = {
        "lblElementType.text=ENCODER",   "Label9.text=Audio source:",
        "cmbAudioInput.visible=true",    "cmbAudioTX.visible=true",
        "lblTxTypeFixed.visible=false",  "scrlAtten.visible=false",
        "lblAttenDB.visible=false",      "Toolbar1_6.enabled=true",
        "Toolbar1_7.enabled=false",      "VUMeter.enabled=true",
        "lblVolume.text=-oodBFS",        "scrlBuffer.value=0",
        "scrlBuffer.enabled=false",      "lblLatency.text=2.5mS",
        "lblLatency.enabled=false",      "cmbSilDetMode.enabled=false",
        "scrlSilDetLevel.enabled=false", "scrlSilDetTime.enabled=false",
        "Label20.enabled=false",         "Label24.enabled=false",
        "cmdAdjust.enabled=false",       "cmdGetStats.enabled=true",
        "cmdPing.text=<Click to test>"};
    // Here Label7 is part of the layout, since a decoder shows the multicast group for any tx. The
    // Adjust button and the silence bars are left out because sfn and sdm decide them, and the
    // rows add them.
    const QStringList decoderLayout = {
        "lblElementType.text=DECODER", "Label9.text=Audio atten:",    "cmbAudioInput.visible=false",
        "cmbAudioTX.visible=false",    "lblTxTypeFixed.visible=true", "scrlAtten.visible=true",
        "lblAttenDB.visible=true",     "Toolbar1_6.enabled=false",    "Toolbar1_7.enabled=false",
        "VUMeter.enabled=false",       "scrlBuffer.enabled=true",     "lblLatency.enabled=true",
        "cmbSilDetMode.enabled=true",  "Label7.text=Multicast IP:",   "cmdGetStats.enabled=true"};

    QTest::newRow("encoder, unicast, no remote key")
        << "role=1;tx=0;name=E;ip=127.0.0.53;mask=255.0.0.0;gw=10.0.0.1;input=0;type=1;sn=S9"
        << encoderLayout + QStringList{"Label7.text=Decoder IP:",
                                       "txtRemoteIP.text=192.168.1.91",
                                       "txtElementName.text=E",
                                       "txtElementIP.text=127.0.0.53",
                                       "txtElementMask.text=255.0.0.0",
                                       "txtElementGW.text=10.0.0.1",
                                       "cmbAudioInput.currentIndex=0",
                                       "cmbAudioType.currentIndex=1",
                                       "cmbAudioTX.currentIndex=0",
                                       "lblSerialNumber.text=S9",
                                       "lblElementMAC.text=00:11:22:33:44:01"};
    QTest::newRow("encoder, unicast, stored remote")
        << "role=1;tx=0;remote=10.1.1.9;multi=239.1.1.1"
        << encoderLayout + QStringList{"Label7.text=Decoder IP:", "txtRemoteIP.text=10.1.1.9"};
    QTest::newRow("encoder, multicast, no multi key")
        << "role=1;tx=1;remote=10.1.1.9"
        << encoderLayout +
               QStringList{"Label7.text=Multicast IP:", "txtRemoteIP.text=239.255.255.239"};
    // An absent tx leaves the combo box without a choice, but the address is handled as unicast,
    // so the stored remote is shown.
    QTest::newRow("encoder, no tx key")
        << "role=1;remote=10.1.1.9"
        << encoderLayout + QStringList{"cmbAudioTX.currentIndex=-1",
                                       "Label7.text=Decoder IP:", "txtRemoteIP.text=10.1.1.9"};
    // sfn=1 ticks the check box for an encoder too, while the layout still demands a disabled
    // Adjust button: that needs a decoder as well.
    QTest::newRow("encoder with sfn 1 offers no adjustment")
        << "role=1;sfn=1" << encoderLayout + QStringList{"chkSFNEnabled.checked=true"};
    // The readings follow from the stored steps. Attenuation is (200 - 255) / 2 = -27.5 dB. The
    // silence level lies 20*log10(37), about 31.4 dB, above the -49.8 dBu of step 1, which gives
    // -18.4. The time is about 0.456 s a step, so 43 steps read 19.6.
    QTest::newRow("decoder, tx 0 still shows the multicast group")
        << "role=2;tx=0;multi=239.2.2.2;remote=10.0.0.5;att=200;buf=8;sdl=37;sdt=43;sdm=0"
        << decoderLayout +
               QStringList{"txtRemoteIP.text=239.2.2.2",   "scrlAtten.value=200",
                           "lblAttenDB.text=-27.5 dB",     "scrlBuffer.value=8",
                           "lblLatency.text=25mS",         "scrlSilDetLevel.value=37",
                           "lblSilDetLevel.text=-18.4dBu", "scrlSilDetTime.value=43",
                           "lblSilDetTime.text=19.6Sec",   "scrlSilDetLevel.enabled=true",
                           "Label24.enabled=true",         "cmdAdjust.enabled=false"};
    // Defaults for absent keys: buffer 1, which reads 7.5 mS, and version 2.00. Each further
    // buffer step adds 2.5 mS, which is how buffer 8 reaches 25.
    QTest::newRow("decoder without multi, buf or ver")
        << "role=2;att=254"
        << decoderLayout + QStringList{"txtRemoteIP.text=239.255.255.239", "scrlBuffer.value=1",
                                       "lblLatency.text=7.5mS", "lblVersion.text=2.00",
                                       "lblAttenDB.text=-0.5 dB"};
    // Both bars start at 1, so zero and negative stored values are raised to 1.
    QTest::newRow("decoder, silence threshold 0 and timeout -3")
        << "role=2;sdl=0;sdt=-3"
        << decoderLayout + QStringList{"scrlSilDetLevel.value=1", "scrlSilDetTime.value=1"};
    // Buffer 8 reads 25 mS without sfn; with it, 2.5 mS less.
    QTest::newRow("decoder with sfn 1: adjustment and SFN timing")
        << "role=2;sfn=1;buf=8"
        << decoderLayout + QStringList{"cmdAdjust.enabled=true", "chkSFNEnabled.checked=true",
                                       "lblLatency.text=22.5mS"};
    // Low latency halves the 25 mS of buffer 8 to 12.5.
    QTest::newRow("decoder with low latency")
        << "role=2;llo=1;buf=8"
        << decoderLayout + QStringList{"chkLowLatency.checked=true", "lblLatency.text=12.5mS"};
    // With sdm=1 the silence level and time have no use, so their bars and labels are disabled,
    // although the mode box stays enabled as the layout requires.
    QTest::newRow("decoder forcing the internal source")
        << "role=2;sdm=1"
        << decoderLayout + QStringList{"cmbSilDetMode.currentIndex=1",
                                       "scrlSilDetLevel.enabled=false",
                                       "scrlSilDetTime.enabled=false",
                                       "lblSilDetLevel.enabled=false", "Label26.enabled=false"};
    // Combo boxes and scroll bars treat bad values differently. An index outside the list leaves
    // the box without a choice (-1), while a bar goes to its nearest limit: 99 to 22, 1000 to 154,
    // text to the minimum 14. The fraction 2.6 is rounded to 3. sdm=5 is not 1, so the silence
    // bars stay enabled.
    QTest::newRow("stored values the controls cannot take")
        << "role=2;input=7;type=x;tx=-4;att=abc;buf=99;sdl=1000;sdt=2.6;sdm=5;bound=9"
        << decoderLayout +
               QStringList{"cmbAudioInput.currentIndex=-1", "cmbAudioType.currentIndex=-1",
                           "cmbAudioTX.currentIndex=-1",    "scrlAtten.value=14",
                           "lblAttenDB.text=Mute",          "scrlBuffer.value=22",
                           "scrlSilDetLevel.value=154",     "scrlSilDetTime.value=3",
                           "cmbSilDetMode.currentIndex=-1", "scrlSilDetLevel.enabled=true",
                           "cmbEncoders.currentIndex=-1"};
    // Qt emits valueChanged only when a value really changes, so a bar already at the stored value
    // sends no signal. The labels must be filled in all the same.
    QTest::newRow("decoder whose bars hold their design values")
        << "role=2;att=255;sdl=1;sdt=1"
        << decoderLayout + QStringList{"lblAttenDB.text=0 dB", "lblSilDetLevel.text=-49.8dBu",
                                       "lblSilDetTime.text=0.5Sec"};
    // Without a role the element can be neither monitored nor adjusted, but its version and
    // statistics remain available.
    QTest::newRow("no role at all")
        << "name=X;ver=4.01"
        << QStringList{"lblElementType.text=UNKNOWN", "lblVersion.text=4.01",
                       "Toolbar1_6.enabled=false", "cmdAdjust.enabled=false",
                       "cmdGetStats.enabled=true"};
    QTest::newRow("role written as 1.0")
        << "role=1.0" << QStringList{"lblElementType.text=ENCODER", "Toolbar1_6.enabled=true"};
}

void ElementViewTest::selection() {
    QFETCH(QString, record);
    QFETCH(QStringList, expected);
    // The record is placed under kFirst, so the rows that check lblElementMAC expect that address.
    MainWindowFixture ew(section(kFirst, record));
    QVERIFY(ew.click(kFirst));
    checkValues(ew, expected);
    // Catches a row whose values come out right but which also raised a message on the way.
    QCOMPARE(ew.tp.boxes().unexpected(), 0);
}

// Correcting the bar is not enough: the stored 5 lies below the minimum of 14, and merely
// selecting the element must bring the file into line with what the panel shows.
void ElementViewTest::attenuationBelowMinimumIsWrittenBack() {
    MainWindowFixture ew(section(kFirst, QStringLiteral("role=2;att=5")));
    QVERIFY(ew.click(kFirst));
    QCOMPARE(ew.c().scrlAtten->value(), 14);
    QCOMPARE(ew.c().lblAttenDB->text(), QStringLiteral("Mute"));
    const std::string path = ew.w().session().store().path();
    // Reads the file through the store's own path. The empty default makes an absent key fail the
    // comparison.
    QCOMPARE(ReadFromINI("001122334401", "att", path, ""), std::string("14"));
}

// Walks the limit from both sides: 17 keys load, 22 are refused and exactly 21 load again. The
// extra bound=0 is what takes the full record from 21 to 22.
void ElementViewTest::sectionKeyLimit() {
    MainWindowFixture ew(section(kFirst, kDecoder) +
                         section(kSecond, kFullRecord + QStringLiteral(";bound=0")) +
                         section(kThird, kFullRecord));
    QVERIFY(ew.click(kFirst));
    // Kept in a variable because the same values are checked twice: after the good click, and
    // again after the refused one, which must leave the panel untouched.
    const QStringList shown = {"lblElementMAC.text=00:11:22:33:44:01",
                               "txtElementName.text=DEC ONE", "lblElementType.text=DECODER",
                               "scrlAtten.value=200", "cmdAdjust.enabled=true"};
    checkValues(ew, shown);

    ew.tp.boxes().expect(BoxAnswer::Ok);
    QVERIFY(ew.click(kSecond));
    QCOMPARE(ew.tp.boxes().texts(),
             QStringList{QStringLiteral("The data stored in your computer about this element, is "
                                        "corrupted (1).\rCannot load this element info.")});
    const ShownBox box = ew.tp.boxes().shown().first();
    QCOMPARE(box.icon, BoxIcon::Critical);
    QCOMPARE(box.buttons, BoxButtons::Ok);
    QCOMPARE(box.title, kApplicationTitle);
    checkValues(ew, shown);
    // The monitoring buttons are both off after a refused load, so nothing can be started on the
    // damaged record.
    checkValues(ew, {"Toolbar1_6.enabled=false", "Toolbar1_7.enabled=false"});

    QVERIFY(ew.click(kThird));
    // The full record has sfn=0, so the Adjust button goes off again; together with attenuation
    // 100 this shows that the panel really moved on from the first element.
    checkValues(ew, {"lblElementMAC.text=00:11:22:33:44:03", "txtElementName.text=FULL",
                     "scrlAtten.value=100", "cmdAdjust.enabled=false"});
    QCOMPARE(ew.tp.boxes().unexpected(), 0);
}

// Role 3 selects no layout, so captions and visibility stay as the previous element left them,
// while the name, address and type are replaced. The case is run after a decoder and again after
// an encoder, because each leaves a different layout behind.
void ElementViewTest::unknownRoleKeepsPreviousLayout() {
    MainWindowFixture ew(section(kFirst, kDecoder) + section(kSecond, kEncoder) +
                         section(kThird, QStringLiteral("name=ODD;role=3;tx=0;sfn=1")));
    QVERIFY(ew.click(kFirst));
    QVERIFY(ew.click(kThird));
    // The record has sfn=1 but is no decoder, so adjustment stays off. The address field is
    // emptied, since leaving it would show the earlier decoder's group under this element's name.
    checkValues(ew, {"lblElementType.text=UNKNOWN", "Label9.text=Audio atten:",
                     "scrlAtten.visible=true", "cmbAudioInput.visible=false",
                     "Label7.text=Multicast IP:", "txtRemoteIP.text=", "cmdAdjust.enabled=false",
                     "Toolbar1_6.enabled=false", "Toolbar1_7.enabled=false",
                     "txtElementName.text=ODD", "lblElementMAC.text=00:11:22:33:44:03"});

    // After an encoder, whose TX type reaction reads the selected record, neither of its
    // addresses is shown for the unknown element.
    QVERIFY(ew.click(kSecond));
    QVERIFY(ew.click(kThird));
    checkValues(ew, {"lblElementType.text=UNKNOWN", "Label9.text=Audio source:",
                     "scrlAtten.visible=false", "cmbAudioInput.visible=true",
                     "Toolbar1_6.enabled=false", "Toolbar1_7.enabled=false", "txtRemoteIP.text="});
    QCOMPARE(ew.tp.boxes().unexpected(), 0);
}

// Two ways to leave a monitored element. Another encoder can be monitored in turn, so the start
// button comes back; after a refresh nothing is selected, so it stays off.
void ElementViewTest::monitoringEnds_data() {
    QTest::addColumn<bool>("refresh");
    QTest::addColumn<QString>("startEnabled");
    QTest::newRow("selecting another encoder") << false << "true";
    QTest::newRow("Refresh list: no element left to monitor") << true << "false";
}

void ElementViewTest::monitoringEnds() {
    QFETCH(bool, refresh);
    QFETCH(QString, startEnabled);
    ControlPort element;
    // This socket plays the element on a loopback address. It must be bound before monitoring
    // starts, or the first request would have no receiver.
    QVERIFY(element.bind(QStringLiteral("127.0.0.42")));
    MainWindowFixture ew(section(kFirst, QStringLiteral("name=WATCHED;role=1;ip=127.0.0.42")) +
                         section(kSecond, kEncoder));
    // Gives the program its own loopback address, apart from the element's 127.0.0.42.
    ew.w().session().setLocalNMSIPAddress(QStringLiteral("127.0.0.41"));
    QVERIFY(ew.click(kFirst));
    // Button 6 starts monitoring; while it runs, buttons 6 and 7 swap their enabled states.
    ew.c().toolbarButton[6]->trigger();
    QVERIFY(ew.c().tmrVolume->isActive());
    checkValues(ew, {"Toolbar1_6.enabled=false", "Toolbar1_7.enabled=true"});
    QTRY_VERIFY(element.socket.hasPendingDatagrams()); // the first level request

    if (refresh) {
        // Button 2 refreshes the list. The database still holds two elements, so no empty-database
        // message comes up and no answer is registered.
        ew.c().toolbarButton[2]->trigger();
    } else {
        QVERIFY(ew.click(kSecond));
    }
    QVERIFY(!ew.c().tmrVolume->isActive());
    checkValues(ew, {"chkGetVolume.checked=false", "lblVolume.text=-oodBFS",
                     "Toolbar1_6.enabled=" + startEnabled, "Toolbar1_7.enabled=false"});
    // The bar must fall back to zero too, or the last level of the old element would seem to
    // belong to the new selection.
    QCOMPARE(ew.c().VUMeter->barTwips(), 0);
    // The first call throws away requests that were queued before monitoring ended. The second
    // must then come back empty, which shows that no more are being sent, beyond the timer merely
    // looking inactive.
    element.take(0);
    QVERIFY(element.take(200).isEmpty());
}

// Return on the current item must load it within the key press itself: the panel is checked
// straight away, without waiting for events.
void ElementViewTest::keyboardActivationSelects() {
    MainWindowFixture ew(section(kFirst, kDecoder) + section(kSecond, kEncoder));
    QTreeWidget* tree = ew.c().TreeView1;
    tree->setFocus();
    tree->setCurrentItem(ew.node(kSecond));
    QTest::keyClick(tree, Qt::Key_Return);
    checkValues(ew, {"lblElementMAC.text=00:11:22:33:44:02", "lblElementType.text=ENCODER"});
}

void ElementViewTest::keyboardNavigationLoadsTheHighlightedElement_data() {
    QTest::addColumn<QString>("start");
    // Keys are stored as int, so the test casts them back to Qt::Key before sending them.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("down") << kFirst << QList<int>{Qt::Key_Down} << kSecond;
    // Passes over the second element; what counts is where the highlight stops.
    QTest::newRow("down twice") << kFirst << QList<int>{Qt::Key_Down, Qt::Key_Down} << kThird;
    QTest::newRow("up") << kThird << QList<int>{Qt::Key_Up} << kSecond;
    QTest::newRow("end") << kFirst << QList<int>{Qt::Key_End} << kThird;
    QTest::newRow("home") << kThird << QList<int>{Qt::Key_Home} << kFirst;
    // The node texts begin with DEC, ENC and ODD, so the letter E can match only the second one.
    QTest::newRow("type-ahead") << kFirst << QList<int>{Qt::Key_E} << kSecond;
}

void ElementViewTest::keyboardNavigationLoadsTheHighlightedElement() {
    QFETCH(QString, start);
    QFETCH(QList<int>, keys);
    QFETCH(QString, loaded);
    MainWindowFixture ew(section(kFirst, kDecoder) + section(kSecond, kEncoder) +
                         section(kThird, QStringLiteral("name=ODD;role=3")));
    QVERIFY(ew.click(start));
    QTreeWidget* tree = ew.c().TreeView1;
    // Focus arrives through the event loop, and the tree needs it before the keys are sent.
    QTRY_VERIFY(tree->hasFocus());
    for (const int key : keys) {
        QTest::keyClick(tree, static_cast<Qt::Key>(key));
    }
    // The highlight moves at once, but the panel may follow later, so the next check polls where
    // this one compares directly.
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{ew.node(loaded)});
    QTRY_COMPARE(ew.c().lblElementMAC->text(), loaded);
    QCOMPARE(ew.tp.boxes().unexpected(), 0);
}

// A press on one node dragged to another highlights the other without a click on either.
void ElementViewTest::dragLoadsWhereTheHighlightEnds() {
    MainWindowFixture ew(section(kFirst, kDecoder) + section(kSecond, kEncoder));
    QVERIFY(ew.click(kFirst));
    QTreeWidget* tree = ew.c().TreeView1;
    // Item rectangles are in viewport coordinates, and an item view takes its mouse events there,
    // so the presses and moves below go to the viewport and not to the tree itself.
    const QPoint from = tree->visualItemRect(ew.node(kFirst)).center();
    const QPoint to = tree->visualItemRect(ew.node(kSecond)).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(tree->viewport(), to);
    // Press and release hit different items, so Qt reports no click on either. The panel has to
    // follow the change of highlight instead.
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, to);
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{ew.node(kSecond)});
    QTRY_COMPARE(ew.c().lblElementMAC->text(), kSecond);
}

namespace {

// A style that activates items on a single click, as some desktop themes do.
class SingleClickStyle : public QProxyStyle {
public:
    // Overrides one hint and passes the rest to the base style. With it, a single click produces
    // both a click and an activation, which is what could make one click load an element twice.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_ItemView_ActivateItemOnSingleClick) {
            return 1;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

} // namespace

// All four combinations of input and style. Clicks, activations and highlight changes can each ask
// for a load, and the mix of signals differs from row to row.
void ElementViewTest::corruptedSectionReportsOncePerClick_data() {
    QTest::addColumn<bool>("singleClickActivation");
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click") << false << false;
    QTest::newRow("click, single-click activation") << true << false;
    QTest::newRow("arrow key") << false << true;
    QTest::newRow("arrow key, single-click activation") << true << true;
}

void ElementViewTest::corruptedSectionReportsOncePerClick() {
    QFETCH(bool, singleClickActivation);
    QFETCH(bool, byKeyboard);
    SingleClickStyle style; // outlives the window that uses it
    // The damaged record, with 22 keys, sits between two good ones, so one Down from the first
    // reaches it and a second has somewhere to go.
    MainWindowFixture ew(section(kFirst, kDecoder) +
                         section(kSecond, kFullRecord + QStringLiteral(";bound=0")) +
                         section(kThird, kEncoder));
    QTreeWidget* tree = ew.c().TreeView1;
    if (singleClickActivation) {
        // Only the tree gets the style. setStyle does not take ownership, so an object on the
        // stack is fine.
        tree->setStyle(&style);
    }
    QVERIFY(ew.click(kFirst));
    // A real box runs its own event loop while it is open.
    ew.tp.boxes().expect(BoxAnswer::Ok, 50);
    if (byKeyboard) {
        QTest::keyClick(tree, Qt::Key_Down);
    } else {
        QVERIFY(ew.click(kSecond));
    }
    // Polled, because by keyboard the load may come after the key press has been handled. A second
    // report for the same action would have no registered answer and would count as unexpected on
    // the next line.
    QTRY_COMPARE(ew.tp.boxes().shown().size(), 1);
    QCOMPARE(ew.tp.boxes().unexpected(), 0);
    // The highlight stays with the element still shown.
    checkValues(ew, {"lblElementMAC.text=00:11:22:33:44:01"});
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{ew.node(kFirst)});

    // The keyboard goes on past the damaged record.
    if (byKeyboard) {
        // The highlight is back on the first element, so an ordinary step down would land on the
        // damaged one again and add a second box. The tree has to continue from the refused
        // element and reach the third.
        QTest::keyClick(tree, Qt::Key_Down);
        QTRY_COMPARE(ew.c().lblElementMAC->text(), kThird);
        QCOMPARE(ew.tp.boxes().shown().size(), 1);
    }
}

// Refreshing drops the selection though the element is still in the database. Fields that describe
// an element are emptied and controls that act on one are disabled, while the layout stays, since
// there is no new role to choose another.
void ElementViewTest::refreshClearsThePanel() {
    MainWindowFixture ew(section(kFirst, kDecoder));
    QVERIFY(ew.click(kFirst));
    ew.c().toolbarButton[2]->trigger();
    checkValues(ew, {"lblElementType.text=-", "lblElementMAC.text=-", "lblSerialNumber.text=-",
                     "cmdPing.text=<Unknown>", "lblVersion.text=-", "lblLatency.text=-mS",
                     "txtElementName.text=", "txtElementIP.text=", "txtElementMask.text=",
                     "txtElementGW.text=", "txtRemoteIP.text=", "cmdGetStats.enabled=false",
                     "cmbAudioInput.currentIndex=-1", "cmbAudioType.currentIndex=-1",
                     "cmbAudioTX.currentIndex=-1",
                     // Nothing left that acts on an element, so no box can come from the empty
                     // selection ("Adjust..." once said the stored address "" is none).
                     "cmdAdjust.enabled=false", "scrlAtten.enabled=false",
                     "Toolbar1_6.enabled=false", "Toolbar1_7.enabled=false",
                     // Left as they were: the layout and the scroll bars' values.
                     "Label9.text=Audio atten:", "scrlAtten.visible=true", "scrlAtten.value=200",
                     "Label7.text=Multicast IP:"});
    // The ping button's colour is reset along with its text, so no earlier result stays visible.
    QCOMPARE(ew.c().cmdPing->palette().color(QPalette::Button), QColor(255, 255, 192));
    // The next selection gives them back.
    QVERIFY(ew.click(kFirst));
    checkValues(ew,
                {"cmdAdjust.enabled=true", "scrlAtten.enabled=true", "cmdGetStats.enabled=true"});
}

// "10.0.0" has three parts, so it is no complete address. The field is marked by its background
// colour and the selection still goes through; a bad address does not hold back the statistics
// button.
void ElementViewTest::invalidStoredAddressIsRedButStatisticsStayEnabled() {
    MainWindowFixture ew(section(kFirst, QStringLiteral("role=1;ip=10.0.0")));
    QVERIFY(ew.click(kFirst));
    QCOMPARE(ew.c().txtElementIP->palette().color(QPalette::Base), QColor(255, 128, 128));
    QVERIFY(ew.c().cmdGetStats->isEnabled());
}

// Needs a QApplication for the widgets, which QTEST_MAIN supplies; the .moc include that follows
// brings in the meta-object code for the Q_OBJECT class defined above.
QTEST_MAIN(ElementViewTest)
#include "element_view_test.moc"
