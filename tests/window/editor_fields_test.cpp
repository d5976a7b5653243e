// The address and name fields: whole-text selection on entry, upper-case name on leaving,
// light red for an address that is no IPv4 text.

#include "platform/eight_bit_text.h"
#include "protocol/config_sender.h"
#include "protocol/core/name_text.h"
#include "support/main_window_fixture.h"
#include "support/window_controls.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace kestrova;
using namespace kestrova::testing;
using namespace Qt::StringLiterals;

namespace {

// The expected fill of an address field whose text is not accepted. The normal colour is asked
// from the application palette instead, since it depends on the style.
const QColor kLightRed(255, 128, 128);

// Base is the palette role a line edit fills its background with, so this reads the colour without
// rendering the field.
QColor base(QLineEdit* field) {
    return field->palette().color(QPalette::Base);
}

} // namespace

// init() and cleanup() surround every data row, so each row starts with a new window in which the
// one encoder is selected. Fields are set by setText() to stand for program input and by key
// events to stand for the operator; the two follow different rules.
class EditorFieldsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void enteringSelectsTheWholeText_data();
    void enteringSelectsTheWholeText();
    void leavingTheNameMakesItUpperCase();
    void nameUpperCaseRule_data();
    void nameUpperCaseRule();
    void storedValuesAreShownWhole();
    void typingLimit_data();
    void typingLimit();
    void nameTakesPrintableLatin1Only_data();
    void nameTakesPrintableLatin1Only();
    void saveRefusesFieldsTheElementCannotTake_data();
    void saveRefusesFieldsTheElementCannotTake();
    void addressColouring_data();
    void addressColouring();
    void typingAnAddressDigitByDigit();
    void vlanFieldsStayDisabled();
    void statisticsButtonDoesNotFollowTheAddressText();

private:
    std::unique_ptr<MainWindowFixture> m_ew;
};

// The record stores only name, address and role. Tests that need a mask, gateway or remote address
// set it themselves.
void EditorFieldsTest::init() {
    m_ew = std::make_unique<MainWindowFixture>(
        QStringLiteral("[001122334401]\nname=ENC\nip=127.0.0.61\nrole=1\n"));
    QVERIFY(m_ew->click(QStringLiteral("00:11:22:33:44:01")));
}

void EditorFieldsTest::cleanup() {
    // A message box that no test announced fails the row here, even where its own checks passed.
    QCOMPARE(m_ew->tp.boxes().unexpected(), 0);
    m_ew.reset();
}

void EditorFieldsTest::enteringSelectsTheWholeText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("byMouse");
    // Each of the five fields gets two rows, one per way of entry. The names are object names, by
    // which the test looks the fields up.
    for (const char* name :
         {"txtElementName", "txtElementIP", "txtElementMask", "txtElementGW", "txtRemoteIP"}) {
        QTest::addRow("%s by mouse", name) << QString::fromLatin1(name) << true;
        QTest::addRow("%s by program", name) << QString::fromLatin1(name) << false;
    }
}

void EditorFieldsTest::enteringSelectsTheWholeText() {
    QFETCH(QString, field);
    QFETCH(bool, byMouse);
    auto* edit = m_ew->w().findChild<QLineEdit*>(field);
    QVERIFY(edit);
    edit->setText(QStringLiteral("10.20.30.40"));
    // The focus must start elsewhere, or giving it to the field would be no entry at all.
    m_ew->c().TreeView1->setFocus();
    if (byMouse) {
        // A click in the middle of the text would place the caret there.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    } else {
        // Qt's line edit selects its text by itself on entry with Tab, but not for this reason, so
        // the selection must come from the window's own handling.
        edit->setFocus(Qt::OtherFocusReason);
    }
    QTRY_VERIFY(edit->hasFocus());
    // The check waits, since the selection may be made only after the focus has arrived.
    QTRY_COMPARE(edit->selectedText(), QStringLiteral("10.20.30.40"));
    // The caret stands at the start of the selection. A plain selectAll() would leave it at the
    // end, here at 11.
    QCOMPARE(edit->cursorPosition(), 0);

    // One typed character replaces all the text, which shows that the selection is a working one.
    QTest::keyClicks(edit, QStringLiteral("9"));
    QCOMPARE(edit->text(), QStringLiteral("9"));
}

void EditorFieldsTest::leavingTheNameMakesItUpperCase() {
    QLineEdit* name = m_ew->c().txtElementName;
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->clear();
    QTest::keyClicks(name, QStringLiteral("studio a"));
    // While the field has the focus the text stays as typed; the capitals come only when the focus
    // leaves.
    QCOMPARE(name->text(), QStringLiteral("studio a"));
    QTest::keyClick(name, Qt::Key_Tab);
    QTRY_VERIFY(!name->hasFocus());
    QCOMPARE(name->text(), QStringLiteral("STUDIO A"));

    // Only the name: the other fields keep what was typed.
    QLineEdit* remote = m_ew->c().txtRemoteIP;
    remote->setFocus();
    QTRY_VERIFY(remote->hasFocus());
    remote->setText(QStringLiteral("abc"));
    m_ew->c().TreeView1->setFocus();
    QTRY_VERIFY(!remote->hasFocus());
    QCOMPARE(remote->text(), QStringLiteral("abc"));
}

void EditorFieldsTest::nameUpperCaseRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << "studio a"
                           << "STUDIO A";
    // The usual capital of sharp s is "SS", two characters. It is kept, so the name never grows by
    // being put in upper case.
    QTest::newRow("sharp s keeps its length") << "straße"
                                              << "STRAßE";
    QTest::newRow("Latin-1 letters") << "éàþøö"
                                     << "ÉÀÞØÖ";
    // The capitals of ÿ and µ lie at U+0178 and U+039C, outside Latin-1, so these letters stay as
    // they are.
    QTest::newRow("no capital inside Latin-1") << "ÿ µ ß"
                                               << "ÿ µ ß";
    // The division sign lies 0x20 above the multiplication sign, the same distance as between
    // small and capital letters in Latin-1. A rule that only subtracts 0x20 would turn one into
    // the other.
    QTest::newRow("division sign") << "a÷b"
                                   << "A÷B";
    // Characters outside Latin-1 are left alone, even ı, whose Unicode capital is the ASCII letter
    // I.
    QTest::newRow("beyond Latin-1") << "ı š ǆ"
                                    << "ı š ǆ";
}

// Leaving the field and sending the name apply one rule: the bytes sent do not depend on
// whether the name field was left before saving.
void EditorFieldsTest::nameUpperCaseRule() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QLineEdit* name = m_ew->c().txtElementName;
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->setText(typed);
    // The padded bytes are taken while the field still holds the text as typed. For "studio a"
    // they can equal the later ones only if Pad_Name() applies the same capitals as leaving the
    // field does.
    const std::string sentBeforeLeaving = Pad_Name(toEightBit(name->text()));
    m_ew->c().TreeView1->setFocus();
    QTRY_VERIFY(!name->hasFocus());
    QCOMPARE(name->text(), shown);
    QCOMPARE(Pad_Name(toEightBit(name->text())), sentBeforeLeaving);
}

void EditorFieldsTest::storedValuesAreShownWhole() {
    // A second window with its own database, since init() stores only short values. The name has
    // 20 characters, the address and gateway 16 each and the remote address 19, all beyond what
    // can be typed.
    MainWindowFixture ew(QStringLiteral("[001122334402]\nname=ABCDEFGHIJKLMNOPQRST\n"
                                        "ip=192.168.001.0200\ngw=192.168.100.1000\nrole=1\ntx=0\n"
                                        "remote=0010.0000.0000.0001\n"));
    QVERIFY(ew.click(QStringLiteral("00:11:22:33:44:02")));
    const WindowControls c = ew.c();
    QCOMPARE(c.txtElementName->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    // Valid as a whole (192.168.1.200); its first 15 characters would be another address.
    QCOMPARE(c.txtElementIP->text(), QStringLiteral("192.168.001.0200"));
    // Leading zeros do not make a number octal or too long: 0200 is read as 200, so the field
    // keeps its normal colour.
    QCOMPARE(base(c.txtElementIP), QApplication::palette(c.txtElementIP).color(QPalette::Base));
    // Invalid as a whole; its first 15 characters would be a valid address.
    QCOMPARE(c.txtElementGW->text(), QStringLiteral("192.168.100.1000"));
    QCOMPARE(base(c.txtElementGW), kLightRed);
    QCOMPARE(c.txtRemoteIP->text(), QStringLiteral("0010.0000.0000.0001"));
}

void EditorFieldsTest::typingLimit_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed"); // "\b" is Backspace
    QTest::addColumn<QString>("result");
    // An address takes 15 typed characters and a name 16; further keys are dropped.
    QTest::newRow("address typed into an empty field") << "txtElementIP"
                                                       << ""
                                                       << "1234567890123456789"
                                                       << "123456789012345";
    QTest::newRow("name typed into an empty field") << "txtElementName"
                                                    << ""
                                                    << "abcdefghijklmnopqrs"
                                                    << "abcdefghijklmnop";
    QTest::newRow("name at its limit") << "txtElementName"
                                       << "ABCDEFGHIJKLMNOP"
                                       << "q"
                                       << "ABCDEFGHIJKLMNOP";
    QTest::newRow("over-long address does not grow") << "txtElementIP"
                                                     << "192.168.001.0200"
                                                     << "9"
                                                     << "192.168.001.0200";
    QTest::newRow("over-long address shrinks") << "txtElementIP"
                                               << "192.168.001.0200"
                                               << "\b"
                                               << "192.168.001.020";
    // Two Backspaces take the name from 20 to 18 characters. That is still above 16, so the "x" is
    // refused.
    QTest::newRow("over-long name shrinks but does not grow again") << "txtElementName"
                                                                    << "ABCDEFGHIJKLMNOPQRST"
                                                                    << "\b\bx"
                                                                    << "ABCDEFGHIJKLMNOPQR";
    // A deletion is accepted even when the result, here 17 characters, is still over the limit of
    // 15. Otherwise an over-long stored value could not be edited down key by key.
    QTest::newRow("over-long remote address, two characters shorter") << "txtRemoteIP"
                                                                      << "0010.0000.0000.0001"
                                                                      << "\b\b"
                                                                      << "0010.0000.0000.00";
}

// The maximum lengths limit typing only.
void EditorFieldsTest::typingLimit() {
    QFETCH(QString, field);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    auto* edit = m_ew->w().findChild<QLineEdit*>(field);
    QVERIFY(edit);
    // Text set by the program must stay whole. QLineEdit's own maximum length would cut it here,
    // so setMaxLength() cannot serve as the typing limit.
    edit->setText(start);
    QCOMPARE(edit->text(), start);
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // Waiting matters: a selection made after the End key would let the first typed character
    // replace the whole text.
    QTRY_COMPARE(edit->selectedText(), start); // entering selects the whole text
    QTest::keyClick(edit, Qt::Key_End);        // no whole-text selection to replace
    for (const QChar ch : typed) {
        if (ch == QLatin1Char('\b')) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QTest::keyClick(edit, ch.toLatin1());
        }
    }
    QCOMPARE(edit->text(), result);
}

void EditorFieldsTest::nameTakesPrintableLatin1Only_data() {
    QTest::addColumn<QString>("added");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("result");
    QTest::newRow("typed Latin-1 letter") << u"\u00e9"_s << false << u"AB\u00e9"_s;
    QTest::newRow("typed y diaeresis") << u"\u00ff"_s << false << u"AB\u00ff"_s;
    QTest::newRow("typed CJK") << u"\u540d"_s << false << u"AB"_s;
    // The emoji takes two UTF-16 units, and neither may get through.
    QTest::newRow("typed emoji") << u"\U0001F600"_s << false << u"AB"_s;
    QTest::newRow("pasted CJK") << u"\u540d\u524d"_s << true << u"AB"_s;
    QTest::newRow("pasted emoji") << u"\U0001F600"_s << true << u"AB"_s;
    QTest::newRow("pasted escape") << u"\x1b[2J"_s << true << u"AB"_s;
    // One character that is not allowed refuses the whole paste; it is not filtered out, which
    // would give "ABCD".
    QTest::newRow("pasted tab") << u"C\tD"_s << true << u"AB"_s;
    QTest::newRow("pasted DEL") << u"\x7f"_s << true << u"AB"_s;
    QTest::newRow("pasted C1") << u"\u0085"_s << true << u"AB"_s;
    QTest::newRow("pasted printable") << u"C D"_s << true << u"ABC D"_s;
}

// What the operator types or pastes into the name: printable Latin-1 only.
void EditorFieldsTest::nameTakesPrintableLatin1Only() {
    QFETCH(QString, added);
    QFETCH(bool, paste);
    QFETCH(QString, result);
    QLineEdit* name = m_ew->c().txtElementName;
    name->setText(u"AB"_s);
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    // End drops the selection made on entry and puts the caret behind "AB", so that accepted text
    // is appended.
    QTest::keyClick(name, Qt::Key_End);
    if (paste) {
        name->insert(added); // as a paste inserts the clipboard's text
    } else {
        // A key that gives the character, as a keyboard layout or input method would.
        for (const char32_t ch : added.toStdU32String()) {
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown,
                                QString::fromStdU32String(std::u32string(1, ch)), Qt::NoModifier);
        }
    }
    QCOMPARE(name->text(), result);
}

void EditorFieldsTest::saveRefusesFieldsTheElementCannotTake_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("control character in the name")
        << "txtElementName" << u"A\u0001B"_s << u"Device name: U+0001 is no printable"_s;
    QTest::newRow("broadcast address") << "txtElementIP" << u"10.77.0.255"_s
                                       << u"Device IP: 10.77.0.255 is the broadcast address"_s;
    QTest::newRow("network address")
        << "txtElementIP" << u"10.77.0.0"_s << u"Device IP: 10.77.0.0 is the network address"_s;
    QTest::newRow("loopback") << "txtElementIP" << u"127.0.0.1"_s
                              << u"Device IP: 127.0.0.1 is a loopback"_s;
    QTest::newRow("multicast") << "txtElementIP" << u"239.255.255.239"_s
                               << u"Device IP: 239.255.255.239 is a multicast"_s;
    // The ones of a mask must stand together from the left; here zeros come between two groups of
    // them.
    QTest::newRow("mask with a hole") << "txtElementMask" << u"255.0.255.0"_s
                                      << u"Network mask: 255.0.255.0 is not a contiguous"_s;
}

// Save refuses, naming the field, what would cut the element off or send other bytes.
void EditorFieldsTest::saveRefusesFieldsTheElementCannotTake() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const WindowControls c = m_ew->c();
    c.txtElementIP->setText(u"10.77.0.11"_s);
    c.txtElementMask->setText(u"255.255.255.0"_s);
    c.txtElementGW->setText(u"10.77.0.1"_s);
    c.txtRemoteIP->setText(u"239.1.1.1"_s);
    // The record stores no input, type or TX type, so each list is given a definite entry.
    for (QComboBox* list : {c.cmbAudioInput, c.cmbAudioType, c.cmbAudioTX}) {
        list->setCurrentIndex(0);
    }
    auto* edit = m_ew->w().findChild<QLineEdit*>(field);
    QVERIFY(edit);
    // This comes after the acceptable values, as it replaces one of them.
    edit->setText(text);
    // The box appears during Save_Changes(), so its answer has to be arranged before the call.
    m_ew->tp.boxes().expect(BoxAnswer::Ok);
    m_ew->w().configSender().Save_Changes();
    QCOMPARE(m_ew->tp.boxes().shown().size(), 1);
    const QString shown = m_ew->tp.boxes().texts().last();
    // Only the start and the end of the message are fixed: the field with its reason, and the
    // closing line. The wording between them may change without breaking the test.
    QVERIFY2(shown.startsWith(message) && shown.endsWith(u"\rCannot save."_s), qPrintable(shown));
}

void EditorFieldsTest::addressColouring_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    QTest::newRow("valid") << "10.0.0.1" << false;
    QTest::newRow("blanks around") << " 10.0.0.1 " << false;
    QTest::newRow("leading zeros") << "010.000.000.001" << false;
    // An empty field counts as not filled in rather than wrong, so it is not coloured.
    QTest::newRow("empty") << "" << false;
    QTest::newRow("three parts") << "10.0.0" << true;
    QTest::newRow("five parts") << "10.0.0.1.5" << true;
    QTest::newRow("above 255") << "10.0.0.256" << true;
    QTest::newRow("empty part") << "10..0.1" << true;
    QTest::newRow("trailing dot") << "10.0.0.1." << true;
    QTest::newRow("letters") << "a.b.c.d" << true;
    QTest::newRow("not eight-bit") << QString::fromUtf8("1.2.3.\u0131") << true;
}

void EditorFieldsTest::addressColouring() {
    QFETCH(QString, text);
    QFETCH(bool, red);
    const WindowControls c = m_ew->c();
    for (QLineEdit* field : {c.txtElementIP, c.txtElementMask, c.txtElementGW, c.txtRemoteIP}) {
        field->setText(QStringLiteral("x")); // start from red so "normal" is a real change
        field->setText(text);
        // This is the palette the field would have without any colouring, so the check holds under
        // any style or colour scheme.
        const QColor normal = QApplication::palette(field).color(QPalette::Base);
        QCOMPARE(base(field), red ? kLightRed : normal);
    }
    // The name is no address.
    c.txtElementName->setText(text.left(16));
    QCOMPARE(base(c.txtElementName), QApplication::palette(c.txtElementName).color(QPalette::Base));
}

void EditorFieldsTest::typingAnAddressDigitByDigit() {
    QLineEdit* ip = m_ew->c().txtElementIP;
    const QColor normal = QApplication::palette(ip).color(QPalette::Base);
    ip->setFocus();
    QTRY_VERIFY(ip->hasFocus());
    ip->clear();
    QCOMPARE(base(ip), normal);
    const QString typed = QStringLiteral("192.168.1.20");
    for (int i = 0; i < typed.size(); ++i) {
        QTest::keyClick(ip, typed.at(i).toLatin1());
        // Normal once the fourth number has been begun.
        const bool fourthBegun = i >= typed.lastIndexOf(QLatin1Char('.')) + 1;
        QCOMPARE(base(ip), fourthBegun ? normal : kLightRed);
    }
    QTest::keyClick(ip, '9'); // 209: still a number up to 255
    QCOMPARE(base(ip), normal);
    // The text now has 14 characters, below the typing limit of 15. The key is therefore accepted,
    // and it is the value 2099 that turns the field red.
    QTest::keyClick(ip, '9'); // 2099
    QCOMPARE(base(ip), kLightRed);
}

void EditorFieldsTest::vlanFieldsStayDisabled() {
    const WindowControls c = m_ew->c();
    for (QLineEdit* vlan : {c.txtVLAN_OM, c.txtVLAN_Audio}) {
        QVERIFY(!vlan->isEnabled());
        QCOMPARE(vlan->text(), QStringLiteral("1"));
        // The click and the keys are sent straight to the field. If it were enabled, "22" would
        // show up in its text.
        QTest::mouseClick(vlan, Qt::LeftButton);
        QTest::keyClicks(vlan, QStringLiteral("22"));
        QCOMPARE(vlan->text(), QStringLiteral("1"));
    }
    // A selection does not touch them either.
    QVERIFY(m_ew->click(QStringLiteral("00:11:22:33:44:01")));
    QCOMPARE(c.txtVLAN_OM->text(), QStringLiteral("1"));
    QVERIFY(!c.txtVLAN_Audio->isEnabled());
}

void EditorFieldsTest::statisticsButtonDoesNotFollowTheAddressText() {
    const WindowControls c = m_ew->c();
    QVERIFY(c.cmdGetStats->isEnabled());
    // The three texts are empty, valid and invalid, the kinds an address field tells apart by
    // colour. The button must stay enabled for each while the selection is unchanged.
    for (const QString& text :
         {QStringLiteral(""), QStringLiteral("10.0.0.1"), QStringLiteral("nonsense")}) {
        c.txtElementIP->setText(text);
        QVERIFY(c.cmdGetStats->isEnabled());
    }
}

QTEST_MAIN(EditorFieldsTest)
#include "editor_fields_test.moc"
