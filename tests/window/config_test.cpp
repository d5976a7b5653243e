// "Save changes": the checks, the confirmation, the command's form and bytes, the answer that
// confirms and stores it, and the time-out.
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "protocol/config_sender.h"
#include "shell/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Hardware address given to each test's element; kSection is the same address without colons, the
// name under which the stored values are looked up.
const QString kMac = QStringLiteral("00:1A:2B:3C:4D:5E");
const QString kSection = QStringLiteral("001A2B3C4D5E");
// Compared character by character in noSendsNothing, so the \r line breaks and the space before
// the second one are part of the expected text.
const QString kConfirmation =
    QStringLiteral("This configuration will be sent to selected Network Element and\r"
                   "will also be saved to local database in your computer. \r"
                   "Are you sure?");
const QString kTimedOut =
    QStringLiteral("Waiting for a response from Network Element has timed out!\rCannot save.");

// The decoder of the worked example, reached at 127.0.0.2.
ElementState exampleDecoder() {
    ElementState s = loopbackDecoder();
    s.gw = QStringLiteral("192.168.1.1");
    s.serial = 123456;
    // 0 is a routing index the save accepts; checksStopTheSave overwrites it with 5 to get one
    // beyond the list.
    s.silDetMode = 0;
    return s;
}

ElementState unicastEncoder() {
    ElementState s;
    s.ip = QStringLiteral("127.0.0.2");
    s.remote = QStringLiteral("127.0.0.9");
    s.name = QStringLiteral("STUDIO");
    s.role = 1;
    s.serial = 77;
    return s;
}

// The selected element at 127.0.0.2, configured through "Save changes".
struct Fixture : SelectedElement {
    explicit Fixture(const ElementState& state, const QStringList& extraLines = {})
        : SelectedElement(kMac, state, extraLines) {}
    // Answers the confirmation with `answer` and runs "Save changes".
    void save(BoxAnswer answer = BoxAnswer::Yes) {
        // The answer has to be queued first because the confirmation is shown and answered inside
        // Save_Changes(). Boxes that come later, such as success or time-out, can still be queued
        // by the test after save() returns.
        nms.tp.boxes().expect(answer);
        nms.w().configSender().Save_Changes();
    }
};

} // namespace

// Qt Test runs the private slots in order and pairs a slot with its _data function by name, so
// both must be renamed together. Q_OBJECT in a .cpp file is why config_test.moc is included at the
// end.
class ConfigTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checksStopTheSave_data();
    void checksStopTheSave();
    void noSendsNothing();
    void formFollowsTypeAndVersion_data();
    void formFollowsTypeAndVersion();
    void decoderExampleIsConfiguredEndToEnd();
    void silentElementTimesOutOnce();
    void lateAnswerIsStillStored();
    void unusableLocalAddressIsFatal();
};

// "change" is a keyword that checksStopTheSave turns into one broken input; "text" is the message
// without the "\rCannot save." ending, which the test appends.
void ConfigTest::checksStopTheSave_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("text");
    QTest::newRow("no element") << "clear"
                                << "No Network Element selected!";
    QTest::newRow("no audio type") << "type"
                                   << "Please verify that all audio fields are correct!";
    QTest::newRow("no TX type") << "tx"
                                << "Please verify that all audio fields are correct!";
    QTest::newRow("empty name") << "name"
                                << "Please verify that the name field is correct!";
    QTest::newRow("three-part gateway") << "gw"
                                        << "Please verify that all IP fields are correct!";
    QTest::newRow("empty remote") << "remote"
                                  << "Please verify that all IP fields are correct!";
    QTest::newRow("address with a dotless i") << "ip"
                                              << "Please verify that all IP fields are correct!";
    QTest::newRow("stored routing beyond the list")
        << "routing"
        << "Please verify that the audio routing field is correct!";
    QTest::newRow("database gone") << "file"
                                   << "The local database in your computer, is corrupted!";
}

void ConfigTest::checksStopTheSave() {
    QFETCH(QString, change);
    QFETCH(QString, text);
    ElementState state = exampleDecoder();
    // The bad routing must be in the state before the fixture is built from it, as the row is
    // about a stored value; the other changes are made on the loaded window.
    if (change == QLatin1String("routing")) {
        state.silDetMode = 5;
    }
    Fixture f(state);
    QVERIFY(f.ready());
    const WindowControls c = f.c();
    if (change == QLatin1String("clear")) {
        f.nms.w().Clear_Element_View();
    } else if (change == QLatin1String("type")) {
        // Index -1 leaves a QComboBox with nothing selected.
        c.cmbAudioType->setCurrentIndex(-1);
    } else if (change == QLatin1String("tx")) {
        c.cmbAudioTX->setCurrentIndex(-1);
    } else if (change == QLatin1String("name")) {
        c.txtElementName->clear();
    } else if (change == QLatin1String("gw")) {
        c.txtElementGW->setText(QStringLiteral("192.168.1"));
    } else if (change == QLatin1String("ip")) {
        // Its low 8 bits read as the digit 1.
        c.txtElementIP->setText(QStringLiteral("\u0131") + QStringLiteral("0.0.0.1"));
    } else if (change == QLatin1String("remote")) {
        c.txtRemoteIP->clear();
    } else if (change == QLatin1String("file")) {
        // Removed after ready(), so the element is already loaded and the missing file is first
        // met by the save.
        QVERIFY(QFile::remove(f.nms.tp.databasePath()));
    }
    // One answer is queued and one box expected: a failed check ends the save before the
    // confirmation is asked.
    f.nms.tp.boxes().expect(BoxAnswer::Ok);
    f.nms.w().configSender().Save_Changes();
    QCOMPARE(f.nms.tp.boxes().shown().size(), 1);
    const ShownBox box = f.nms.tp.boxes().shown().first();
    QCOMPARE(box.text, text + QStringLiteral("\rCannot save."));
    QCOMPARE(box.title, QStringLiteral("Error!"));
    QCOMPARE(box.icon, BoxIcon::Critical);
    QCOMPARE(box.buttons, BoxButtons::Ok);
    QVERIFY(f.nms.udp.sent.isEmpty());
    QVERIFY(!c.timerRemoteSent->isActive());
}

void ConfigTest::noSendsNothing() {
    Fixture f(exampleDecoder());
    QVERIFY(f.ready());
    f.save(BoxAnswer::No);
    const ShownBox box = f.nms.tp.boxes().shown().first();
    QCOMPARE(box.text, kConfirmation);
    QCOMPARE(box.title, QStringLiteral("Send configuration"));
    QCOMPARE(box.icon, BoxIcon::Question);
    QCOMPARE(box.buttons, BoxButtons::YesNo);
    // Runs the event loop for a moment, so that a datagram sent by mistake could reach the element
    // before the lists are checked for being empty.
    QTest::qWait(100);
    QVERIFY(f.nms.udp.sent.isEmpty());
    QVERIFY(f.element.commands.isEmpty());
    QVERIFY(!f.c().timerRemoteSent->isActive());
    QVERIFY(f.nms.icmp.echoed.isEmpty());
}

// Covers both sides of the step from 37 to 38 bytes at version 3.49. Row 3.5 guards the
// comparison: as a decimal number 3.5 is above 3.49, but comparing the parts after the dot as
// integers (5 against 49) would pick the short form. The decoder row has 41 bytes even at 2.0.
void ConfigTest::formFollowsTypeAndVersion_data() {
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("version"); // "" for no "ver" key
    QTest::addColumn<int>("length");
    QTest::newRow("encoder without ver") << 1 << "" << 37;
    QTest::newRow("encoder 3.48") << 1 << "3.48" << 37;
    QTest::newRow("encoder 3.49") << 1 << "3.49" << 38;
    QTest::newRow("encoder 3.5") << 1 << "3.5" << 38;
    QTest::newRow("unknown 3.48") << 0 << "3.48" << 37;
    QTest::newRow("unknown 3.5") << 0 << "3.5" << 38;
    QTest::newRow("decoder 2.0") << 2 << "2.0" << 41;
}

void ConfigTest::formFollowsTypeAndVersion() {
    QFETCH(int, role);
    QFETCH(QString, version);
    QFETCH(int, length);
    // Roles 0 and 1 both start from the encoder's state; the role from the row then replaces the
    // one set there.
    ElementState state = role == 2 ? exampleDecoder() : unicastEncoder();
    state.role = static_cast<quint8>(role);
    QString section = databaseSection(kMac, state);
    // Dropping the existing line first makes an empty version mean a missing key, and keeps the
    // key from appearing twice when a version is appended.
    section.remove(QRegularExpression(QStringLiteral("VER=[^\n]*\n")));
    if (!version.isEmpty()) {
        section += QStringLiteral("VER=") + version + QLatin1Char('\n');
    }
    Fixture f(state);
    QVERIFY(f.ready());
    // Rewritten after the element was loaded, so the expected lengths hold only if the version is
    // read from the database after this point.
    f.nms.tp.writeDatabase(section);
    QCOMPARE(f.c().lblElementType->text(),
             role == 1 ? QStringLiteral("ENCODER")
                       : (role == 2 ? QStringLiteral("DECODER") : QStringLiteral("UNKNOWN")));
    if (role == 0) {
        // No layout of its own: the remote address is typed in.
        f.c().txtRemoteIP->setText(QStringLiteral("127.0.0.9"));
    }
    // Without an answer no success box appears, for which this test has queued no reply.
    f.element.answerCommands = false;
    f.c().chkLowLatency->setChecked(true);
    f.save();
    QTRY_COMPARE(f.element.commands.size(), 1);
    // Stopped as soon as the command has arrived, since a time-out box would find no queued
    // answer.
    f.c().timerRemoteSent->stop();
    const QByteArray command = f.element.commands.first();
    QCOMPARE(command.size(), length);
    // Byte 36 is the first after the 36 that hold addresses, settings and name. The decoder row
    // matches neither branch, as its byte 36 is the buffer value; its content is checked in
    // decoderExampleIsConfiguredEndToEnd.
    if (length == 38) {
        QCOMPARE(int(command[36]), 1); // low latency
        QCOMPARE(int(command[37]), 1); // the constant of the long form
    } else if (length == 37) {
        QCOMPARE(int(command[36]), 1);
    }
}

void ConfigTest::decoderExampleIsConfiguredEndToEnd() {
    Fixture f(exampleDecoder());
    QVERIFY(f.ready());
    const WindowControls c = f.c();
    // The operator gives the decoder a new address; the command still goes to the stored one.
    c.txtElementIP->setText(QStringLiteral("192.168.1.20"));
    // Ties the new address to the same hardware address, so the element can be recognised under
    // it.
    f.nms.arp.add(QStringLiteral("192.168.1.20"), kMac);
    // These three values come back in the last five bytes of the command: 10 is 0A, 37 is 25 and
    // 43 is 2B.
    QCOMPARE(c.scrlBuffer->value(), 10);
    QCOMPARE(c.scrlSilDetLevel->value(), 37);
    QCOMPARE(c.scrlSilDetTime->value(), 43);
    f.save();
    f.nms.tp.boxes().expect(BoxAnswer::Ok); // the success message

    QTRY_COMPARE_WITH_TIMEOUT(f.nms.tp.boxes().shown().size(), 2, 5000);
    QCOMPARE(f.element.commands.size(), 1);
    const QByteArray expected = QByteArray::fromHex("C0A80114"
                                                    "FFFFFF00"
                                                    "C0A80101"
                                                    "EFFFFFEF"
                                                    "00010100"
                                                    "53545544494F"
                                                    "20202020202020202020"
                                                    "0A00252B00");
    QCOMPARE(f.element.commands.first().toHex(' '), expected.toHex(' '));
    // The stored address, although the command's first four bytes already carry the new one: the
    // element still listens at the old address when the command arrives.
    QCOMPARE(f.nms.udp.sent.first().host, QStringLiteral("127.0.0.2"));
    QCOMPARE(f.nms.udp.sent.first().port, quint16(2976));
    // One silent ping to the destination right after the send, then the waiting window's.
    QVERIFY(!f.nms.icmp.echoed.isEmpty());
    QCOMPARE(f.nms.icmp.echoed.first(), networkOrder(QStringLiteral("127.0.0.2")));

    const ShownBox success = f.nms.tp.boxes().shown()[1];
    QCOMPARE(success.text,
             QStringLiteral("New configuration has been sucessfuly saved and loaded!"));
    QCOMPARE(success.title, QStringLiteral("Configuration changed"));
    QCOMPARE(success.icon, BoxIcon::Information);
    QVERIFY(!c.timerRemoteSent->isActive());
    QCOMPARE(f.nms.value(kSection, "ip"), QStringLiteral("192.168.1.20"));
    // Stored with its padding, as sent: six letters and ten spaces.
    QCOMPARE(f.nms.value(kSection, "name"), QStringLiteral("STUDIO          "));
    QCOMPARE(f.nms.value(kSection, "multi"), QStringLiteral("239.255.255.239"));
    QCOMPARE(f.nms.value(kSection, "sn"), QStringLiteral("123456"));
    QCOMPARE(f.nms.value(kSection, "ver"), QStringLiteral("3.5"));
    QCOMPARE(f.nms.value(kSection, "buf"), QStringLiteral("10"));
    QCOMPARE(f.nms.value(kSection, "att"), QStringLiteral("20"));
    QCOMPARE(c.lblElementType->text(), QStringLiteral("DECODER"));
    QCOMPARE(c.lblSerialNumber->text(), QStringLiteral("123456"));
    QCOMPARE(f.nms.keys(kSection).size(), 18);
    // No time-out follows.
    QTest::qWait(3200);
    QCOMPARE(f.nms.tp.boxes().shown().size(), 2);
}

void ConfigTest::silentElementTimesOutOnce() {
    Fixture f(exampleDecoder());
    QVERIFY(f.ready());
    f.element.answerCommands = false;
    f.c().txtElementName->setText(QStringLiteral("OTHER"));
    // Taken before the save, so the comparison at the end shows that an unanswered command leaves
    // the whole database as it was.
    const QString before = f.nms.tp.readDatabase();
    f.save();
    f.nms.tp.boxes().expect(BoxAnswer::Ok);
    // The timer is already running when Save_Changes() returns, before the event loop has turned.
    QVERIFY(f.c().timerRemoteSent->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(f.nms.tp.boxes().shown().size(), 2, 4000);
    const ShownBox box = f.nms.tp.boxes().shown()[1];
    QCOMPARE(box.text, kTimedOut);
    QCOMPARE(box.title, QStringLiteral("Error!"));
    QCOMPARE(box.icon, BoxIcon::Critical);
    // Leaves time for a timer that was not stopped to fire again, which would show a third box.
    QTest::qWait(3500);
    QCOMPARE(f.nms.tp.boxes().shown().size(), 2);
    QCOMPARE(f.nms.tp.readDatabase(), before);
    // The typed name stays in the window, so the operator can try again without retyping it.
    QCOMPARE(f.c().txtElementName->text(), QStringLiteral("OTHER"));
}

void ConfigTest::lateAnswerIsStillStored() {
    Fixture f(unicastEncoder());
    QVERIFY(f.ready());
    // The delay must outlast the time-out, or the success box would come first and take the answer
    // meant for the time-out. The 8 second limit below leaves room for the 4 second delay and the
    // storing.
    f.element.replyDelayMs = 4000;
    f.c().txtElementName->setText(QStringLiteral("LATE"));
    f.save();
    f.nms.tp.boxes().expect(BoxAnswer::Ok); // time-out
    f.nms.tp.boxes().expect(BoxAnswer::Ok); // success
    QTRY_COMPARE_WITH_TIMEOUT(f.nms.tp.boxes().shown().size(), 3, 8000);
    QCOMPARE(f.nms.tp.boxes().shown()[1].text, kTimedOut);
    QCOMPARE(f.nms.tp.boxes().shown()[2].title, QStringLiteral("Configuration changed"));
    // The late answer is stored like a timely one, with the name padded to 16 characters: four
    // letters and twelve spaces.
    QCOMPARE(f.nms.value(kSection, "name"), QStringLiteral("LATE            "));
    QCOMPARE(f.nms.value(kSection, "remote"), QStringLiteral("127.0.0.9"));
}

void ConfigTest::unusableLocalAddressIsFatal() {
    Fixture f(exampleDecoder());
    QVERIFY(f.ready());
    // An address of no local interface cannot be bound (TEST-NET-1, never reached).
    f.nms.w().session().setLocalNMSIPAddress(QStringLiteral("192.0.2.1"));
    // Both answers are queued ahead and save() is not used, because the bind fails inside
    // Save_Changes(): the confirmation and the fatal message are both shown before it returns.
    f.nms.tp.boxes().expect(BoxAnswer::Yes);
    f.nms.tp.boxes().expect(BoxAnswer::Ok);
    f.nms.w().configSender().Save_Changes();
    QCOMPARE(f.nms.tp.boxes().shown().size(), 2);
    const ShownBox box = f.nms.tp.boxes().shown()[1];
    QVERIFY2(box.text.startsWith(QStringLiteral("101 - Unable to use UDP port 2976: ")),
             qPrintable(box.text));
    // Something must follow the prefix: the reason for the failure. Its wording is left open.
    QVERIFY(box.text.size() > QStringLiteral("101 - Unable to use UDP port 2976: ").size());
    QCOMPARE(box.icon, BoxIcon::Critical);
    // The exit request is recorded by the test support instead of ending the process, so the
    // checks after it still run.
    QVERIFY(f.nms.tp.programExit().terminated());
    QVERIFY(f.nms.udp.sent.isEmpty());
    QVERIFY(!f.c().timerRemoteSent->isActive());
}

// Supplies main() with the application object and event loop that the window, its timers and the
// QTRY_ waits depend on.
QTEST_MAIN(ConfigTest)
#include "config_test.moc"
