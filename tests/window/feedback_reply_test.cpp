// Feedback records in reply mode: matched to the selected element by MAC address, confirmed
// setting by setting against the view, stored only where confirmed.
#include "support/main_window_fixture.h"

#include "protocol/config_sender.h"
#include "protocol/feedback_processor.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Sends records from a fake element, or hands them straight to the feedback processor, and checks
// which settings are confirmed, stored or refused. With an element selected, a record is checked
// by itself, its sender's MAC is looked up, and its values are compared with the controls of the
// window. Tests usually mark or save the database, make the record and the controls differ in one
// place, call answer(), and then compare boxes, stored keys and labels. Expected boxes must be
// announced before the record is handled, because they open in the middle of a run.
const QString kMac = QStringLiteral("00:1A:2B:3C:4D:5E");
const QString kSection = QStringLiteral("001A2B3C4D5E");
const QString kCorrupted = QStringLiteral("\rFeedback is corrupted.");

// The common starting state. Each test changes its own copy, so a mismatch comes from the field it
// touched.
ElementState decoder() {
    return loopbackDecoder();
}

// The selected decoder at 127.0.0.2; MAC retrieval ticks every few milliseconds.
struct Fixture : SelectedElement {
    // The extra strings are KEY=value lines added to the element's stored section.
    explicit Fixture(const ElementState& state = decoder(), const QStringList& extra = {})
        : SelectedElement(kMac, state, extra) {}
    FakeMessageBoxes& boxes() { return nms.tp.boxes(); }

    // Every following MAC retrieval window ticks fast.
    void fastWaits(int count = 1) {
        // One hook for each retrieval window expected. They must be set before the record arrives,
        // since a modal window opens inside the run and the test code does not go on until it
        // closes.
        for (int i = 0; i < count; ++i) {
            whenModalOpens(QStringLiteral("frmWaiting"), [](QWidget* window) {
                window->findChild<QTimer*>(QStringLiteral("timerGetMAC"))->setInterval(5);
            });
        }
    }
    // The stored values replaced by "old", so that each written key shows; "ip" stays, as the
    // program takes records only from the selected element's stored address.
    void markStoredValues() {
        QString text = nms.tp.readDatabase();
        // Works line by line: NAME=STUDIO becomes NAME=old, while the lookahead leaves the IP line
        // alone. Lines without capitals straight before the equals sign, such as a section header,
        // do not match.
        text.replace(QRegularExpression(QStringLiteral("^(?!IP=)([A-Z]+)=.*$"),
                                        QRegularExpression::MultilineOption),
                     QStringLiteral("\\1=old"));
        nms.tp.writeDatabase(text);
    }
    // A key missing from this list was written during the run. The address is never marked, so it
    // never appears here and has to be checked by its value.
    QStringList keysStillOld() const {
        QStringList old;
        for (const QString& key : nms.keys(kSection)) {
            if (nms.value(kSection, key.toLatin1().constData()) == QLatin1String("old")) {
                old.append(key);
            }
        }
        return old;
    }
    // Sends the element's record unasked and waits until its processing has ended.
    void answer(int boxesExpected) {
        fastWaits();
        // The spy must be in place before the record is sent, or its arrival could go uncounted.
        QSignalSpy arrived(&nms.w().endpoint(), &NmsEndpoint::feedbackArrived);
        element.sendFeedback();
        // With no boxes expected this passes at once, and the next wait does all the work.
        QTRY_COMPARE_WITH_TIMEOUT(boxes().shown().size(), boxesExpected, 3000);
        // A run that has not begun looks the same as one that has ended, so the arrival is
        // required too. A box appears before its run is over, so the box count alone would be too
        // early.
        QTRY_VERIFY(arrived.size() == 1 && !nms.w().runInProgress());
    }
};

// A field not named here changes nothing. The "all match" row (empty field) and the "viewIp" row
// rely on that.
void setReported(ElementState& s, const QString& field, const QString& value) {
    // Text that is not a number gives 0 here, which does no harm because only the numeric fields
    // use it.
    const quint8 number = static_cast<quint8>(value.toUInt());
    if (field == QLatin1String("name")) {
        s.name = value;
    } else if (field == QLatin1String("mask")) {
        s.mask = value;
    } else if (field == QLatin1String("gw")) {
        s.gw = value;
    } else if (field == QLatin1String("input")) {
        s.input = number;
    } else if (field == QLatin1String("type")) {
        s.type = number;
    } else if (field == QLatin1String("tx")) {
        s.tx = number;
    } else if (field == QLatin1String("remote")) {
        s.remote = value;
    } else if (field == QLatin1String("role")) {
        s.role = number;
    }
}

} // namespace

class FeedbackReplyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void confirmations_data();
    void confirmations();
    void confirmedValuesAreOnDiskBeforeTheSuccessBox();
    void remoteOfAUnicastEncoder();
    void typedNameMatchesPaddedName_data();
    void typedNameMatchesPaddedName();
    void reportedValuesAreClamped();
    void leadingZerosInTheAddress();
    void anotherElementAnswers();
    void fullSectionIsRefused();
    void macNotFoundWritesNothing();
    void recordsArrivingDuringARunWaitTheirTurn();
    void failedCheckLeavesTheTimerRunning();
    void recordsPilingUpDuringARunAreBounded();
    void replyInTimeBehindABoxIsNoTimeOut();
};

void FeedbackReplyTest::confirmations_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // The one key expected to keep its "old" mark, spelled as in the database; empty if every
    // marked key is written.
    QTest::addColumn<QString>("unwrittenKey");
    QTest::newRow("all match") << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("name") << "name"
                          << "OTHER"
                          << "An error occured while saving 'Element Name':"
                          << "NAME";
    QTest::newRow("ip") << "viewIp"
                        << "127.0.0.5"
                        << "An error occured while saving 'Element IP':"
                        << "IP";
    QTest::newRow("mask") << "mask"
                          << "255.255.0.0"
                          << "An error occured while saving 'Element Mask':"
                          << "MASK";
    QTest::newRow("gw") << "gw"
                        << "127.0.0.254"
                        << "An error occured while saving 'Element GW':"
                        << "GW";
    QTest::newRow("input") << "input"
                           << "1"
                           << "An error occured while saving 'Audio Input':"
                           << "INPUT";
    QTest::newRow("type") << "type"
                          << "0"
                          << "An error occured while saving 'Audio Type':"
                          << "TYPE";
    QTest::newRow("tx") << "tx"
                        << "0"
                        << "An error occured while saving 'Audio TX':"
                        << "TX";
    // For this decoder the remote address is confirmed as the multicast group and kept under
    // MULTI. The encoder in remoteOfAUnicastEncoder() has it under REMOTE.
    QTest::newRow("multicast group") << "remote"
                                     << "239.1.1.1"
                                     << "An error occured while saving 'Multicast IP':"
                                     << "MULTI";
    // A role of 0 brings up no box at all, neither success nor error, though the values are still
    // stored.
    QTest::newRow("role neither") << "role"
                                  << "0"
                                  << ""
                                  << "";
}

void FeedbackReplyTest::confirmations() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(QString, unwrittenKey);
    Fixture f;
    QVERIFY(f.ready());
    // Marked only after ready() has filled the controls, so the record is compared with real
    // values and not with "old".
    f.markStoredValues();
    if (field == QLatin1String("viewIp")) {
        f.c().txtElementIP->setText(value);
    }
    setReported(f.element.state, field, value);
    const bool success = field.isEmpty();
    // An empty message means one success box if no field was changed, and no box if one was (the
    // role row). Every other row gives one error box.
    const int boxes = message.isEmpty() && !success ? 0 : 1;
    if (boxes > 0) {
        f.boxes().expect(BoxAnswer::Ok);
    }
    f.answer(boxes);

    if (success) {
        QCOMPARE(
            f.boxes().texts(),
            QStringList{QStringLiteral("New configuration has been sucessfuly saved and loaded!")});
    } else if (message.isEmpty()) {
        QCOMPARE(f.boxes().texts(), QStringList());
        QCOMPARE(f.c().lblElementType->text(), QStringLiteral("UNKNOWN"));
    } else {
        QCOMPARE(f.boxes().texts(), QStringList{message + kCorrupted});
        QCOMPARE(f.boxes().shown().first().icon, BoxIcon::Critical);
    }
    if (unwrittenKey == QLatin1String("IP")) {
        QCOMPARE(f.nms.value(kSection, "ip"), QStringLiteral("127.0.0.2"));
        unwrittenKey.clear();
    } else {
        QCOMPARE(f.nms.value(kSection, "ip"), f.c().txtElementIP->text());
    }
    // Exactly the refused key is still old: one mismatch does not hold back the settings that were
    // confirmed.
    QCOMPARE(f.keysStillOld(), unwrittenKey.isEmpty() ? QStringList() : QStringList{unwrittenKey});
    // Role and serial number are stored as reported in every row, even when another setting is
    // refused.
    QCOMPARE(f.nms.value(kSection, "role"), QString::number(f.element.state.role));
    QCOMPARE(f.nms.value(kSection, "sn"), QStringLiteral("4242"));
    QCOMPARE(f.c().lblSerialNumber->text(), QStringLiteral("4242"));
    QCOMPARE(f.c().lblVersion->text(), QStringLiteral("3.5"));
}

// A power cut after the operator read "saved" must not lose what was saved.
void FeedbackReplyTest::confirmedValuesAreOnDiskBeforeTheSuccessBox() {
    Fixture f;
    QVERIFY(f.ready());
    f.markStoredValues();
    f.c().txtElementName->setText(QStringLiteral("NEW NAME"));
    f.element.state.name = QStringLiteral("NEW NAME");
    // Starts at -1 so that "never flushed" differs from "flushed before any box", which gives 0.
    int boxesAtFlush = -1;
    QString fileAtFlush;
    // Takes the box count and the file's content at the moment of the flush; afterwards the order
    // could no longer be seen.
    f.nms.tp.files().onFlush([&](const QString&) {
        boxesAtFlush = static_cast<int>(f.boxes().shown().size());
        fileAtFlush = f.nms.tp.readDatabase();
    });
    f.boxes().expect(BoxAnswer::Ok);
    f.answer(1);

    QCOMPARE(f.boxes().texts(), QStringList{QStringLiteral(
                                    "New configuration has been sucessfuly saved and loaded!")});
    QCOMPARE(f.nms.tp.files().flushed(), QStringList{f.nms.tp.databasePath()});
    QCOMPARE(boxesAtFlush, 0);
    // Names are stored padded to 16 characters: the 8 of NEW NAME and 8 blanks.
    QVERIFY(fileAtFlush.contains(QStringLiteral("NAME=NEW NAME        \n")));
    QVERIFY2(!fileAtFlush.contains(QStringLiteral("=old")), qPrintable(fileAtFlush));
    // Nothing may be written after the flush, as that part would not be covered by it.
    QCOMPARE(fileAtFlush, f.nms.tp.readDatabase());
}

void FeedbackReplyTest::remoteOfAUnicastEncoder() {
    ElementState encoder = decoder();
    encoder.role = 1;
    encoder.tx = 0;
    encoder.remote = QStringLiteral("127.0.0.9");
    Fixture f(encoder);
    QVERIFY(f.ready());
    f.markStoredValues();
    f.element.state.remote = QStringLiteral("127.0.0.8");
    f.boxes().expect(BoxAnswer::Ok);
    f.answer(1);
    QCOMPARE(
        f.boxes().texts(),
        QStringList{QStringLiteral("An error occured while saving 'Remote IP':") + kCorrupted});
    QCOMPARE(f.keysStillOld(), QStringList{QStringLiteral("REMOTE")});
    QCOMPARE(f.c().lblElementType->text(), QStringLiteral("ENCODER"));
}

void FeedbackReplyTest::typedNameMatchesPaddedName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reported");
    // The typed name is compared in capitals and without its trailing blanks.
    QTest::newRow("lower case, trailing blanks") << "studio   "
                                                 << "STUDIO";
    // Typed with 18 characters; the name field holds 16, so the last two are cut off before the
    // comparison.
    QTest::newRow("longer than the name field") << "studio north tower"
                                                << "STUDIO NORTH TOW";
    // Capitals have to work beyond ASCII too: é must match É.
    QTest::newRow("Latin-1 small letters") << "café"
                                           << "CAFÉ";
}

void FeedbackReplyTest::typedNameMatchesPaddedName() {
    QFETCH(QString, typed);
    QFETCH(QString, reported);
    Fixture f;
    QVERIFY(f.ready());
    f.element.state.name = reported;
    f.c().txtElementName->setText(typed);
    f.boxes().expect(BoxAnswer::Ok);
    f.answer(1);
    QCOMPARE(f.boxes().shown().first().title, QStringLiteral("Configuration changed"));
    // A short name is padded to 16 characters; the one that was cut already fills the field and
    // gets no blanks.
    QCOMPARE(f.nms.value(kSection, "name"), reported.leftJustified(16));
}

void FeedbackReplyTest::reportedValuesAreClamped() {
    Fixture f;
    QVERIFY(f.ready());
    const WindowControls c = f.c();
    // Fixes the starting entry, so that the check after the answer shows the list was left alone
    // and not set to 1.
    QCOMPARE(c.cmbSilDetMode->currentIndex(), 1);
    ElementState& s = f.element.state;
    s.buffer = 60;      // scrlBuffer maximum 22
    s.atten = 0;        // scrlAtten minimum 14
    s.silDetLevel = 0;  // scrlSilDetLevel 1..154
    s.silDetTime = 250; // scrlSilDetTime 1..220
    // This and the low latency value are not limited to a nearest bound: both are stored as 0.
    s.sfn = 5;
    s.lowLatency = 7;
    s.silDetMode = 9; // beyond the list: the list keeps its entry
    f.boxes().expect(BoxAnswer::Ok);
    f.answer(1);
    // Values out of range do not count as a mismatch; the record is still confirmed as a success.
    QCOMPARE(f.boxes().shown().first().title, QStringLiteral("Configuration changed"));
    QCOMPARE(c.scrlBuffer->value(), 22);
    // The control and the database must get the same limited value, or the next load would differ
    // from what was shown.
    QCOMPARE(f.nms.value(kSection, "buf"), QStringLiteral("22"));
    QCOMPARE(c.scrlAtten->value(), 14);
    QCOMPARE(f.nms.value(kSection, "att"), QStringLiteral("14"));
    QCOMPARE(c.scrlSilDetLevel->value(), 1);
    QCOMPARE(f.nms.value(kSection, "sdl"), QStringLiteral("1"));
    QCOMPARE(c.scrlSilDetTime->value(), 220);
    QCOMPARE(f.nms.value(kSection, "sdt"), QStringLiteral("220"));
    QCOMPARE(f.nms.value(kSection, "sfn"), QStringLiteral("0"));
    QCOMPARE(f.nms.value(kSection, "llo"), QStringLiteral("0"));
    QCOMPARE(c.cmbSilDetMode->currentIndex(), 1);
    // The list cannot show 9 and stays at entry 1, but the database takes the number as reported.
    QCOMPARE(f.nms.value(kSection, "sdm"), QStringLiteral("9"));
}

void FeedbackReplyTest::leadingZerosInTheAddress() {
    Fixture f;
    QVERIFY(f.ready());
    // The same address as the element's, only written differently.
    f.c().txtElementIP->setText(QStringLiteral("127.000.000.002"));
    f.boxes().expect(BoxAnswer::Yes);
    f.nms.w().configSender().Save_Changes();
    // The question has used up the Yes. The reply is handled once the waits below run the event
    // loop, so its box and the fast tick are announced in time here.
    f.boxes().expect(BoxAnswer::Ok);
    f.fastWaits();
    // Two boxes: the question before sending and the error after the reply.
    QTRY_COMPARE_WITH_TIMEOUT(f.boxes().shown().size(), 2, 3000);
    QTRY_VERIFY(!f.nms.w().runInProgress());
    QCOMPARE(f.element.commands.size(), 1);
    QCOMPARE(f.element.commands.first().left(4), QByteArray::fromHex("7F000002"));
    QCOMPARE(f.boxes().texts().last(),
             QStringLiteral("An error occured while saving 'Element IP':") + kCorrupted);
    QCOMPARE(f.boxes().shown().size(), 2); // no success message
    QCOMPARE(f.nms.value(kSection, "ip"), QStringLiteral("127.0.0.2"));
}

void FeedbackReplyTest::anotherElementAnswers() {
    Fixture f;
    QVERIFY(f.ready());
    // The lookup now gives another MAC for the selected element's own address, as if a different
    // device had taken it over.
    f.nms.arp.add(QStringLiteral("127.0.0.2"), QStringLiteral("00:1A:2B:3C:4D:99"));
    const QString before = f.nms.tp.readDatabase();
    f.boxes().expect(BoxAnswer::Ok);
    f.answer(1);
    QCOMPARE(f.boxes().texts(),
             QStringList{QStringLiteral("The response received does not match the selected "
                                        "element.\rCannot save this element info.")});
    QCOMPARE(f.nms.tp.readDatabase(), before);
    // The MAC found is kept even though its record was refused.
    QCOMPARE(f.nms.w().feedbackProcessor().UDP_Response_MAC(), QStringLiteral("00:1A:2B:3C:4D:99"));
}

void FeedbackReplyTest::fullSectionIsRefused() {
    // The keys of a decoder, "remote" and the two the SFN adjustment window adds: 21.
    Fixture f(decoder(), {QStringLiteral("REMOTE=127.0.0.9"), QStringLiteral("DLY=0"),
                          QStringLiteral("SRV=0")});
    QVERIFY(f.ready());
    // With 21 keys the section is refused when a record comes to be stored, yet the element can
    // still be selected and shown, as the next check proves.
    QCOMPARE(f.nms.keys(kSection).size(), 21);
    QCOMPARE(f.c().lblElementMAC->text(), kMac);
    const QString before = f.nms.tp.readDatabase();
    f.boxes().expect(BoxAnswer::Ok);
    f.answer(1);
    QCOMPARE(f.boxes().texts(),
             QStringList{QStringLiteral("The data stored in your computer about this element, is "
                                        "corrupted.\rCannot save this element info.")});
    QCOMPARE(f.nms.tp.readDatabase(), before);
}

void FeedbackReplyTest::macNotFoundWritesNothing() {
    Fixture f;
    QVERIFY(f.ready());
    f.nms.arp.clear();
    // A name that would fail its own check. The only box is about the MAC, which shows that the
    // lookup comes before any setting is compared.
    f.c().txtElementName->setText(QStringLiteral("OTHER"));
    const QString before = f.nms.tp.readDatabase();
    f.boxes().expect(BoxAnswer::Ok);
    f.answer(1);
    QCOMPARE(f.boxes().texts(),
             QStringList{QStringLiteral("An error occured while retrieving 'Element MAC':") +
                         kCorrupted});
    // The address is asked for 21 times before the run gives up. At 5 ms a tick that is about a
    // tenth of a second, well inside the three seconds answer() allows.
    QCOMPARE(f.nms.arp.asked.size(), 21);
    QCOMPARE(f.nms.tp.readDatabase(), before);
}

void FeedbackReplyTest::recordsArrivingDuringARunWaitTheirTurn() {
    Fixture f;
    QVERIFY(f.ready());
    ElementState otherState = decoder();
    otherState.ip = QStringLiteral("127.0.0.3");
    // A serial number of its own, so that a value stored from the wrong record would show.
    otherState.serial = 9999;
    TestElement other(QStringLiteral("127.0.0.3"), otherState);
    QVERIFY(other.bound());
    f.nms.arp.add(QStringLiteral("127.0.0.3"), QStringLiteral("00:1A:2B:3C:4D:77"));
    // The first run waits a real second in frmWaiting; the second record arrives meanwhile.
    f.boxes().expect(BoxAnswer::Ok);
    f.boxes().expect(BoxAnswer::Ok);
    f.element.sendFeedback();
    // 300 ms falls inside the first run's wait, so this record has to be put aside and not handled
    // in the middle of it.
    QTimer::singleShot(300, &other, [&other] { other.sendFeedback(); });
    QTRY_COMPARE_WITH_TIMEOUT(f.boxes().shown().size(), 2, 5000);
    // The order matters: the first run must end with its own success box before the second record
    // is looked at.
    QCOMPARE(f.boxes().texts(),
             QStringList({QStringLiteral("New configuration has been sucessfuly saved and "
                                         "loaded!"),
                          QStringLiteral("The response received does not match the selected "
                                         "element.\rCannot save this element info.")}));
    QCOMPARE(f.nms.value(kSection, "sn"), QStringLiteral("4242"));
    // The MAC of the second sender proves that its record was handled last, not dropped.
    QCOMPARE(f.nms.w().feedbackProcessor().UDP_Response_MAC(), QStringLiteral("00:1A:2B:3C:4D:77"));
}

void FeedbackReplyTest::failedCheckLeavesTheTimerRunning() {
    Fixture f;
    QVERIFY(f.ready());
    // An input of 2 fails the check of the record itself ("retrieving"). The 1 in the
    // confirmations is a legal value that merely differs from the window ("saving").
    f.element.state.input = 2;
    const QString before = f.nms.tp.readDatabase();
    f.c().timerRemoteSent->start();
    f.boxes().expect(BoxAnswer::Ok);
    f.answer(1);
    QCOMPARE(f.boxes().texts(),
             QStringList{QStringLiteral("An error occured while retrieving 'Audio Input':") +
                         kCorrupted});
    QVERIFY(f.c().timerRemoteSent->isActive()); // the time-out message still follows
    // The record's own values are checked before the MAC lookup, so a bad record never gets as far
    // as asking for one.
    QVERIFY(f.nms.arp.asked.isEmpty());
    QCOMPARE(f.nms.tp.readDatabase(), before);
    // Stopped by hand, so that it cannot run out after the checks are done.
    f.c().timerRemoteSent->stop();
}

void FeedbackReplyTest::recordsPilingUpDuringARunAreBounded() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    MainWindow& w = f.open();
    // Complete addresses, then an audio input of 7: every record fails its checks with one box.
    QByteArray bad(17, '\0');
    bad[0] = 127;
    bad[3] = 9;
    bad[16] = 7;
    // Every record's box, and the empty list's box after each (the list is rebuilt), counted
    // below.
    tp.boxes().allow(QStringLiteral("An error occured while retrieving 'Audio Input':"));
    tp.boxes().allow(QStringLiteral("Local database is empty."));
    int shown = 0;
    tp.boxes().onShow([&](const ShownBox& box) {
        // Each record's own message (the list rebuilt after it adds its own box).
        if (!box.text.startsWith(QStringLiteral("An error occured while retrieving 'Audio"))) {
            return;
        }
        // While the operator looks at the first one, a flood of records arrives.
        if (++shown == 1) {
            for (int i = 0; i < 1000; ++i) {
                w.feedbackProcessor().Process_Feedback(bad);
            }
        }
    });
    // The count is read straight after this call, so it must not return before the waiting records
    // are worked off.
    w.feedbackProcessor().Process_Feedback(bad);
    // The first record and the 256 that waited; the rest were dropped on arrival.
    QCOMPARE(shown, 1 + 256);
    QVERIFY(!tp.programExit().terminated());
}

void FeedbackReplyTest::replyInTimeBehindABoxIsNoTimeOut() {
    // The answer to a save comes 300 ms after the send, while the operator still looks at the
    // box of an earlier bad record: it is in time, and no time-out is reported.
    Fixture f;
    QVERIFY(f.ready());
    // Started by hand in place of a real save, so the wait for a reply is running from here.
    f.c().timerRemoteSent->start();
    QByteArray bad(17, '\0');
    bad[0] = 127;
    bad[3] = 2;
    bad[16] = 7;
    f.boxes().expect(BoxAnswer::Ok, 3600); // the bad record's box, open past the 3 s
    f.boxes().expect(BoxAnswer::Ok);       // the success of the reply, once its turn comes
    // Needed for the real reply only: the bad record fails before any MAC lookup and opens no
    // waiting window.
    f.fastWaits();
    // Due while the first box is still open, which stays for 3600 ms: the reply is in time but
    // handled late.
    QTimer::singleShot(300, &f.element, [&f] { f.element.sendFeedback(); });
    f.nms.w().feedbackProcessor().Process_Feedback(bad);
    QTRY_COMPARE_WITH_TIMEOUT(f.boxes().shown().size(), 2, 3000);
    QCOMPARE(f.boxes().texts().last(),
             QStringLiteral("New configuration has been sucessfuly saved and loaded!"));
    // The reply has stopped the timer, although its turn came only after the three seconds were
    // over.
    QVERIFY(!f.c().timerRemoteSent->isActive());
    // A time-out message would have come up as a box nobody announced.
    QCOMPARE(f.boxes().unexpected(), 0);
}

QTEST_MAIN(FeedbackReplyTest)
#include "feedback_reply_test.moc"
