// frmHistory: opened by the toolbar button after the health window's and by Ctrl+Shift+H, the
// selected element's versions newest first with an outside change marked, a version compared
// with the stored record or with another version, following the selection, saying why when there
// is no history to show; "Load into form" filling the form as typing would; lblStoredAt beside
// the properties caption.
#include "support/fake_history.h"
#include "support/main_window_fixture.h"

#include "editor/element_view.h"
#include "editor/properties_panel.h"
#include "historyview/history_window.h"
#include "session/session.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <chrono>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// "KEY=value" lines as a record's entries.
RecordEntries entries(const QString& lines) {
    RecordEntries result;
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        result.emplace_back(line.left(equals).toStdString(), line.mid(equals + 1).toStdString());
    }
    return result;
}

// Whole seconds since the epoch by the system clock, the unit in which the versions of the history
// are dated.
std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// In seconds: 3600 and 86400.
constexpr std::int64_t kHour = 3600, kDay = 24 * kHour;

// The sample decoder as nms.ini holds it, and as a discovery found it ten days before.
const QString kDecoderNow = QStringLiteral(
    "NAME=SITE DEC\nIP=127.0.0.82\nMASK=255.255.255.0\nGW=127.0.0.254\nTYPE=1\nROLE=2\n"
    "MULTI=239.1.2.3\nATT=200\nBUF=8\nSDL=37\nSDT=43\nSDM=0\nSFN=1\nVER=3.12\nSN=D0001\n");
// Differs from kDecoderNow in exactly three of the 15 entries: NAME, BUF (4 instead of 8) and SDM
// (1 instead of 0). The summaries and comparisons expected below follow from these three, so a
// change to either text has to be carried over there.
const QString kDecoderBefore = QStringLiteral(
    "NAME=OLD DEC\nIP=127.0.0.82\nMASK=255.255.255.0\nGW=127.0.0.254\nTYPE=1\nROLE=2\n"
    "MULTI=239.1.2.3\nATT=200\nBUF=4\nSDL=37\nSDT=43\nSDM=1\nSFN=1\nVER=3.12\nSN=D0001\n");
// The encoder gets one version, with the name the sample database stores for it, so its list is
// told apart from the decoder's two by the count alone.
const QString kEncoderNow = QStringLiteral(
    "NAME=STUDIO ENC\nIP=127.0.0.81\nMASK=255.255.255.0\nGW=127.0.0.254\nINPUT=1\nTYPE=1\nTX=1\n"
    "ROLE=1\nMULTI=239.1.2.3\nVER=3.12\nSN=E0001\n");

} // namespace

// Each test starts with a fresh main window over the sample database and a fake history of three
// versions: two of the decoder, one of the encoder and none of ODD ONE. A test changes the history
// through m_history and reads the result from the widgets by their object names.
class HistoryWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensFromTheToolbarAndTheKey();
    void listsVersionsNewestFirstAndMarksAnOutsideChange();
    void comparesWithTheStoredRecordOrBetweenTwoVersions();
    void followsTheSelection();
    void saysWhyWhenThereIsNothingToShow_data();
    void saysWhyWhenThereIsNothingToShow();
    void loadsAVersionIntoTheFormAsTyping();
    void storedAtSaysWhereTheValuesComeFrom_data();
    void storedAtSaysWhereTheValuesComeFrom();
    void storedAtFollowsANewVersion();
    void storedAtStaysClearOfTheUnsavedSign();
    void bringsBackWhatTheDiscoveryMissed_data();
    void bringsBackWhatTheDiscoveryMissed();
    void screenshot();

private:
    HistoryWindow* open();
    QTreeWidget* versions() const;
    QString cell(int row, int column) const;
    QString diff() const;
    void choose(const QList<int>& rows);
    // Asks the fixture for the label's text at each call, so it can be compared again after a
    // selection, an edit or a reload.
    QString storedAt() { return m_ew->value(QStringLiteral("lblStoredAt.text")); }

    std::unique_ptr<MainWindowFixture> m_ew;
    // Shared with the fixture, so a test can still add versions or set a fault after the main
    // window was given the history.
    std::shared_ptr<FakeHistory> m_history;
    // Belongs to the main window, not to the test. Set by open(), or by a direct lookup after the
    // shortcut; versions(), cell(), diff() and choose() need it.
    HistoryWindow* m_window = nullptr;
};

void HistoryWindowTest::init() {
    m_history = std::make_shared<FakeHistory>();
    // Taken once, so the ages of the three versions are measured from the same moment.
    const std::int64_t t = now();
    m_history->add("001122334402", entries(kDecoderBefore), VersionSource::Discovery,
                   t - 10 * kDay);
    // The last argument marks the version as a change made outside the program, which the list
    // then shows with a warning sign and a colour.
    m_history->add("001122334402", entries(kDecoderNow), VersionSource::Discovery, t - 2 * kDay,
                   true);
    // 10860 seconds: a minute past three hours, so the seconds a test takes leave the age at "3
    // h".
    m_history->add("001122334401", entries(kEncoderNow), VersionSource::Save, t - 3 * kHour - 60);
    m_ew = std::make_unique<MainWindowFixture>(kSampleDatabase);
    // Given to the window before any element is selected, so the first selection already finds the
    // versions.
    m_ew->keepHistory(m_history);
    m_window = nullptr;
}

// The main window, which uses the history, goes before the test gives up its own share of it.
// m_window dangles from here on until init() sets it to null.
void HistoryWindowTest::cleanup() {
    m_ew.reset();
    m_history.reset();
}

// The window shows the element selected at that moment, so a test that needs versions in the list
// selects first and opens then. Null when no window came up.
HistoryWindow* HistoryWindowTest::open() {
    m_ew->w().findChild<QAction*>(QStringLiteral("Toolbar1_11"))->trigger();
    m_window = m_ew->w().findChild<HistoryWindow*>(QStringLiteral("frmHistory"));
    return m_window;
}

QTreeWidget* HistoryWindowTest::versions() const {
    return m_window->findChild<QTreeWidget*>(QStringLiteral("lstVersions"));
}

// Row 0 is the newest version. A row that does not exist gives an empty text, so a comparison
// fails in place of a crash on a null item.
QString HistoryWindowTest::cell(int row, int column) const {
    QTreeWidgetItem* item = versions()->topLevelItem(row);
    return item ? item->text(column) : QString();
}

QString HistoryWindowTest::diff() const {
    return m_window->findChild<QPlainTextEdit*>(QStringLiteral("txtDiff"))->toPlainText();
}

// setSelected() adds to what is already selected, so the old selection, including the row chosen
// at opening, has to be cleared first. The rows must exist: unlike cell(), this does not check the
// item.
void HistoryWindowTest::choose(const QList<int>& rows) {
    versions()->clearSelection();
    for (const int row : rows) {
        versions()->topLevelItem(row)->setSelected(true);
    }
}

void HistoryWindowTest::opensFromTheToolbarAndTheKey() {
    auto* toolbar = m_ew->w().findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    const QList<QAction*> actions = toolbar->actions();
    QAction* button = m_ew->w().findChild<QAction*>(QStringLiteral("Toolbar1_11"));
    QVERIFY(button);
    // Neighbours by their place in the toolbar's action list, as with the health button before it.
    QCOMPARE(actions.indexOf(button),
             actions.indexOf(m_ew->w().findChild<QAction*>(QStringLiteral("Toolbar1_10"))) + 1);
    QCOMPARE(button->toolTip(), QStringLiteral("Show configuration history"));
    QVERIFY(!button->icon().isNull());

    // Shift is what tells this key from the health window's Ctrl+H. The button has not been
    // triggered yet, so the window found next comes from the shortcut.
    QTest::keyClick(&m_ew->w(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
    m_window = m_ew->w().findChild<HistoryWindow*>(QStringLiteral("frmHistory"));
    QVERIFY(m_window);
    QTRY_VERIFY(m_window->isVisible());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Configuration history"));
    QVERIFY(!m_window->isModal());
    QCOMPARE(m_window->findChild<QPushButton*>(QStringLiteral("cmdLoadVersion"))->text(),
             QStringLiteral("Load into form"));
    QCOMPARE(m_window->findChild<QPushButton*>(QStringLiteral("cmdBringBack"))->text(),
             QStringLiteral("Bring back elements"));
    // Again: the same window, raised.
    button->trigger();
    // The key opened the window and the button was triggered after it, so a second window made by
    // either way would give a count of 2.
    QCOMPARE(m_ew->w().findChildren<HistoryWindow*>().size(), 1);
}

void HistoryWindowTest::listsVersionsNewestFirstAndMarksAnOutsideChange() {
    QVERIFY(m_ew->select(kSampleDecoder));
    QVERIFY(open());
    // The name comes from the stored record, not from the older version, which is called OLD DEC;
    // the address is written with colons although the history is keyed without them.
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("lblHistoryElement"))->text(),
             QStringLiteral("SITE DEC [00:11:22:33:44:02]"));
    QCOMPARE(versions()->topLevelItemCount(), 2);
    QCOMPARE(cell(0, 1), QStringLiteral("\u26A0 discovery, changed outside the program"));
    // The summary compares a version with the one before it and gives just the new values: the
    // name, the buffer from 4 to 8 and SDM from 1 to 0, with the last shown by its wording in the
    // form.
    QCOMPARE(cell(0, 2), QStringLiteral("Device name \u2192 SITE DEC, Buffer size (step) \u2192 8, "
                                        "Audio routing \u2192 Auto detect"));
    QCOMPARE(cell(1, 1), QStringLiteral("discovery"));
    // The oldest version has nothing to be compared with, so the number of its entries is given,
    // 15 for kDecoderBefore.
    QCOMPARE(cell(1, 2), QStringLiteral("First stored version (15 fields)"));
    QVERIFY(cell(0, 0) > cell(1, 0)); // "yyyy-MM-dd HH:mm:ss" sorts as time does
    // The colour is on the source column. Asking for saturation above 100 of 255 demands a clear
    // colour without fixing which one.
    const QColor outside = versions()->topLevelItem(0)->foreground(1).color();
    QVERIFY(outside.saturation() > 100);
    QVERIFY(versions()->topLevelItem(0)->toolTip(1).contains(QStringLiteral("No Save")));
    // The cell has room for the new values alone; the tool tip adds the old ones.
    QVERIFY(versions()->topLevelItem(0)->toolTip(2).contains(
        QStringLiteral("Audio routing: Force internal \u2192 Auto detect")));
}

void HistoryWindowTest::comparesWithTheStoredRecordOrBetweenTwoVersions() {
    QVERIFY(m_ew->select(kSampleDecoder));
    QVERIFY(open());
    auto* text = m_window->findChild<QPlainTextEdit*>(QStringLiteral("txtDiff"));
    QVERIFY(text->isReadOnly());
    // The newest is chosen at first: nms.ini holds it.
    QVERIFY(diff().startsWith(QStringLiteral("The stored record holds the values of the version")));

    // One version chosen means a comparison with nms.ini, read from the older to the newer: BUF=4
    // in the version and 8 in the record give "4 → 8".
    choose({1});
    QStringList lines = diff().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The time in the middle of the heading depends on the run, so its beginning and end are
    // checked separately.
    QVERIFY(lines.first().startsWith(QStringLiteral("From the version of ")));
    QVERIFY(lines.first().endsWith(QStringLiteral(" (discovery) to the stored record:")));
    QCOMPARE(lines.mid(1), QStringList({"  Device name: OLD DEC \u2192 SITE DEC",
                                        "  Buffer size (step): 4 \u2192 8",
                                        "  Audio routing: Force internal \u2192 Auto detect"}));

    // Two: the older against the newer, whichever order they were chosen in.
    choose({0, 1});
    lines = diff().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The times are taken from the cells of the list, so the heading must write them just as the
    // list does. Row 1, the older, comes first although row 0 was selected first.
    QCOMPARE(lines.first(), QStringLiteral("From the version of %1 (discovery) to the version of "
                                           "%2 (discovery):")
                                .arg(cell(1, 0), cell(0, 0)));
    // The heading and the three fields that differ.
    QCOMPARE(lines.size(), 4);
    // With two versions chosen it would be open which one to load, so the button is off.
    QVERIFY(!m_window->findChild<QPushButton*>(QStringLiteral("cmdLoadVersion"))->isEnabled());
}

void HistoryWindowTest::followsTheSelection() {
    QVERIFY(m_ew->select(kSampleDecoder));
    QVERIFY(open());
    QCOMPARE(versions()->topLevelItemCount(), 2);
    // The window stays open while the selection in the main window changes, and nothing but that
    // change tells it to refresh.
    QVERIFY(m_ew->select(kSampleEncoder));
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("lblHistoryElement"))->text(),
             QStringLiteral("STUDIO ENC [00:11:22:33:44:01]"));
    QCOMPARE(versions()->topLevelItemCount(), 1);
    QCOMPARE(cell(0, 1), QStringLiteral("save"));
    // Clearing the form takes the selection away as well, and the list must not keep the last
    // element's versions.
    m_ew->w().Clear_Element_View();
    QCOMPARE(versions()->topLevelItemCount(), 0);
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("lblHistoryElement"))->text(),
             QStringLiteral("No element selected"));
}

// Three reasons for an empty list, each with its own sentence: no history at all, a history that
// fails when read, and a history that works but has nothing for this element. An empty `fault`
// leaves the history readable.
void HistoryWindowTest::saysWhyWhenThereIsNothingToShow_data() {
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::newRow("not kept") << kSampleDecoder << false << QString()
                              << "The configuration history is not kept on this computer.";
    QTest::newRow("unreadable")
        << kSampleDecoder << true << "the repository is damaged"
        << "The configuration history cannot be read: the repository is damaged";
    QTest::newRow("no version yet")
        << kSampleUnknown << true << QString()
        << "No version of this element is kept yet: one is made when a discovery, a Save or "
           "kestrova-cli stores it.";
}

void HistoryWindowTest::saysWhyWhenThereIsNothingToShow() {
    QFETCH(QString, mac);
    QFETCH(bool, kept);
    QFETCH(QString, fault);
    QFETCH(QString, status);
    if (!kept) {
        // Takes back the history that init() gave to the fixture.
        m_ew->keepHistory(nullptr);
    }
    if (!fault.isEmpty()) {
        // Set on the shared object the window already uses, and before the selection and the
        // opening that read it.
        m_history->setFault(fault.toStdString());
    }
    QVERIFY(m_ew->select(mac));
    QVERIFY(open());
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("lblHistoryStatus"))->text(), status);
    QCOMPARE(versions()->topLevelItemCount(), 0);
    // Whatever the reason, there is no version to load, so the button stays off.
    QVERIFY(!m_window->findChild<QPushButton*>(QStringLiteral("cmdLoadVersion"))->isEnabled());
}

void HistoryWindowTest::loadsAVersionIntoTheFormAsTyping() {
    QVERIFY(m_ew->select(kSampleDecoder));
    // Remembered before loading, since the test checks that the label changes and not what it
    // says.
    const QString latency = m_ew->value(QStringLiteral("lblLatency.text"));
    QCOMPARE(m_ew->value(QStringLiteral("lblUnsavedEdits.visible")), QStringLiteral("false"));
    QVERIFY(open());
    choose({1});
    auto* load = m_window->findChild<QPushButton*>(QStringLiteral("cmdLoadVersion"));
    QVERIFY(load->isEnabled());
    QTest::mouseClick(load, Qt::LeftButton);

    // The values of kDecoderBefore: BUF=4 is the scroll bar's value and SDM=1 the index in the
    // combo box. The address is the same in both versions, and the unsaved-edits sign comes on as
    // after typing.
    checkValues(*m_ew, {"txtElementName.text=OLD DEC", "scrlBuffer.value=4",
                        "cmbSilDetMode.currentIndex=1", "txtElementIP.text=127.0.0.82",
                        "lblUnsavedEdits.visible=true"});
    // The buffer's own reaction ran: its latency follows the new step.
    QVERIFY(m_ew->value(QStringLiteral("lblLatency.text")) != latency);
    // Nothing stored: the operator saves, or not.
    QCOMPARE(m_ew->value(QStringLiteral("001122334402"), "name"), QStringLiteral("SITE DEC"));

    // A version of another element never reaches the form.
    QVERIFY(
        !m_ew->w().properties().elementView().loadVersion(kSampleEncoder, entries(kEncoderNow)));
    // The form shows the decoder, so loading the encoder's version was refused and must leave the
    // fields as the earlier load set them.
    QCOMPARE(m_ew->value(QStringLiteral("txtElementName.text")), QStringLiteral("OLD DEC"));
}

// The wording follows the source of the newest version: a Save was confirmed by the element, a
// discovery merely found the values. An element without versions and a computer without a history
// are told apart.
void HistoryWindowTest::storedAtSaysWhereTheValuesComeFrom_data() {
    QTest::addColumn<QString>("mac");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("text");
    QTest::newRow("save") << kSampleEncoder << true
                          << "Stored values: confirmed by the element 3 h ago";
    QTest::newRow("discovery") << kSampleDecoder << true
                               << "Stored values: found by discovery 2 days ago";
    QTest::newRow("no version") << kSampleUnknown << true << "Stored values: never confirmed";
    QTest::newRow("no history") << kSampleDecoder << false << "Stored values: no history kept";
}

void HistoryWindowTest::storedAtSaysWhereTheValuesComeFrom() {
    QFETCH(QString, mac);
    QFETCH(bool, kept);
    QFETCH(QString, text);
    if (!kept) {
        m_ew->keepHistory(nullptr);
    }
    // With no element selected there are no values to speak of, so the label is hidden, both at
    // the start and after Clear_Element_View().
    QCOMPARE(m_ew->value(QStringLiteral("lblStoredAt.visible")), QStringLiteral("false"));
    QVERIFY(m_ew->select(mac));
    QCOMPARE(storedAt(), text);
    QCOMPARE(m_ew->value(QStringLiteral("lblStoredAt.visible")), QStringLiteral("true"));
    m_ew->w().Clear_Element_View();
    QCOMPARE(m_ew->value(QStringLiteral("lblStoredAt.visible")), QStringLiteral("false"));
}

void HistoryWindowTest::storedAtFollowsANewVersion() {
    QVERIFY(m_ew->select(kSampleDecoder));
    QCOMPARE(storedAt(), QStringLiteral("Stored values: found by discovery 2 days ago"));
    // The values are the ones already stored; just the source and the time are new. The label has
    // to follow the version, not a difference in the fields, and words a restore like a Save.
    m_history->add("001122334402", entries(kDecoderNow), VersionSource::Restore, now() - 5);
    m_ew->w().Load_Config(); // as after a confirmed save or a rebuild of the list
    QCOMPARE(storedAt(), QStringLiteral("Stored values: confirmed by the element 5 s ago"));
}

// The longest text at the narrowest form, with the unsaved-edits sign at the line's end: cut
// short before the sign, whole in its tool tip, whole again once the sign goes.
void HistoryWindowTest::storedAtStaysClearOfTheUnsavedSign() {
    // Added last although dated before the other two, and still the one the label speaks of: the
    // order of adding decides here, not the date. The 400 days make the text long.
    m_history->add("001122334402", entries(kDecoderNow), VersionSource::Save, now() - 400 * kDay);
    m_ew->w().resize(m_ew->w().minimumSizeHint());
    QVERIFY(m_ew->select(kSampleDecoder));
    const QString whole = QStringLiteral("Stored values: confirmed by the element 400 days ago");
    // Checked before the edit, so the cut that may follow is known to come from the sign.
    QCOMPARE(storedAt(), whole);
    m_ew->c().txtElementName->setText(QStringLiteral("EDITED"));
    auto* label = m_ew->c().lblStoredAt;
    auto* sign = m_ew->w().findChild<QLabel*>(QStringLiteral("lblUnsavedEdits"));
    // isHidden() asks whether the sign itself was hidden, and so does not depend on the main
    // window being on screen.
    QVERIFY(!sign->isHidden());
    // geometry() counts from the parent's corner, so the comparison holds as long as label and
    // sign have the same parent.
    QVERIFY(label->geometry().right() < sign->geometry().left());
    // Whether the text still fits depends on the font, so both outcomes pass: whole in the label,
    // or whole in the tool tip.
    QVERIFY(label->text() == whole || label->toolTip().startsWith(whole));
    // Putting the stored name back leaves nothing unsaved, so the sign goes and its room returns
    // to the label.
    m_ew->c().txtElementName->setText(QStringLiteral("SITE DEC"));
    QCOMPARE(storedAt(), whole);
}

// The list holds 57 elements. With the sample's three and 53 others there are 56, so one of the
// two missed elements fits and the second is counted as left out. The "2 stored by the last
// discovery" are the encoder and the decoder, which the kept database and the current one have in
// common.
void HistoryWindowTest::bringsBackWhatTheDiscoveryMissed_data() {
    QTest::addColumn<int>("others"); // elements stored besides the sample's three
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("listed"); // of the two the discovery missed
    QTest::newRow("two of four missed")
        << 0 << true
        << "2 element(s) brought back, 0 did not fit among the 57 elements of the list, 2 "
           "stored by the last discovery."
        << QStringList{"00:11:22:33:44:0A", "00:11:22:33:44:0B"};
    QTest::newRow("room for one")
        << 53 << true
        << "1 element(s) brought back, 1 did not fit among the 57 elements of the list, 2 "
           "stored by the last discovery."
        << QStringList{"00:11:22:33:44:0A"};
    QTest::newRow("nothing kept")
        << 0 << false << "No database was kept before a discovery: there is nothing to bring back."
        << QStringList{};
}

// The database kept before a discovery held the sample encoder and decoder (under other names)
// and two elements the discovery did not hear.
void HistoryWindowTest::bringsBackWhatTheDiscoveryMissed() {
    QFETCH(int, others);
    QFETCH(bool, kept);
    QFETCH(QString, note);
    QFETCH(QStringList, listed);
    QString database = kSampleDatabase;
    for (int n = 0; n < others; ++n) {
        // The first arg() fills both places of %1, the second then %2: n = 7 gives [001122335507],
        // "OTHER 07" and 127.0.1.8. Two digits keep the key at twelve characters.
        database += QStringLiteral("[0011223355%1]\nname=OTHER %1\nip=127.0.1.%2\nrole=1\n")
                        .arg(n, 2, 10, QLatin1Char('0'))
                        .arg(n + 1);
    }
    m_ew->tp.writeDatabase(database);
    // The window was opened on the plain sample, so the larger database has to be read in before
    // the free places are counted.
    m_ew->w().Load_Config();
    if (kept) {
        m_history->setKept({{"001122334401", entries(QStringLiteral("NAME=KEPT ENC\nROLE=1"))},
                            {"001122334402", entries(kDecoderBefore)},
                            {"00112233440A", entries(QStringLiteral("NAME=LOST A\nROLE=1"))},
                            {"00112233440B", entries(QStringLiteral("NAME=LOST B\nROLE=2"))}});
    }
    // No element is selected here: bringing back works on the whole database, not on one element's
    // versions.
    QVERIFY(open());
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("cmdBringBack")),
                      Qt::LeftButton);
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("lblHistoryNote"))->text(), note);
    // Never over what the discovery stored.
    QCOMPARE(m_ew->value(QStringLiteral("001122334401"), "name"), QStringLiteral("STUDIO ENC"));
    QCOMPARE(m_ew->value(QStringLiteral("001122334402"), "name"), QStringLiteral("SITE DEC"));
    for (const QString& mac :
         {QStringLiteral("00:11:22:33:44:0A"), QStringLiteral("00:11:22:33:44:0B")}) {
        // Waits, as the list may be rebuilt after the click. For an element that did not fit the
        // comparison is false with false, so it must be absent from the list.
        QTRY_COMPARE(m_ew->node(mac) != nullptr, listed.contains(mac));
    }
    if (!listed.isEmpty()) {
        // Both rows that list anything contain this element, the first of the two to be placed.
        // Database sections are named without colons, while node() takes the address with them.
        QCOMPARE(m_ew->value(QStringLiteral("00112233440A"), "name"), QStringLiteral("LOST A"));
        // Each is a version of its own, made by the restore.
        QCOMPARE(m_history->versions("00112233440A").front().source, VersionSource::Restore);
    }
}

// Renders the history window comparing a version with the stored record, and the main window
// with lblStoredAt after that version was loaded into the form, to
// <temp>/history-window.png and <temp>/history-stored-at.png for a person to look at.
void HistoryWindowTest::screenshot() {
    QVERIFY(m_ew->select(kSampleDecoder));
    QVERIFY(open());
    // The older version, so the picture shows three differing fields and not the sentence for
    // equal values.
    choose({1});
    QTest::qWait(50);
    const QString windowPath = QDir::tempPath() + QStringLiteral("/history-window.png");
    // The path goes to the test's output, so the picture can be found; the test itself checks no
    // more than that it could be written.
    qInfo("picture: %s", qPrintable(windowPath));
    QVERIFY(m_window->grab().save(windowPath));
    // The form after "Load into form": lblStoredAt and the unsaved-edits sign on one line.
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("cmdLoadVersion")),
                      Qt::LeftButton);
    QTest::qWait(50);
    const QString mainPath = QDir::tempPath() + QStringLiteral("/history-stored-at.png");
    qInfo("picture: %s", qPrintable(mainPath));
    QVERIFY(m_ew->w().grab().save(mainPath));
}

// Makes main() and the QApplication for this file's tests, which form a program of their own; the
// moc output follows because the class is declared here and not in a header.
QTEST_MAIN(HistoryWindowTest)
#include "history_window_test.moc"
