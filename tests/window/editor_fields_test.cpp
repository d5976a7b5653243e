// The address and name fields: whole-text selection on entry, upper-case name on leaving,
// light red for an address that is no IPv4 text.

#include "window/editor_window_fixture.h"

#include <QLineEdit>
#include <QPushButton>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QColor kLightRed(255, 128, 128);

QColor base(QLineEdit* field) {
    return field->palette().color(QPalette::Base);
}

} // namespace

class EditorFieldsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void enteringSelectsTheWholeText_data();
    void enteringSelectsTheWholeText();
    void leavingTheNameMakesItUpperCase();
    void addressColouring_data();
    void addressColouring();
    void typingAnAddressDigitByDigit();
    void vlanFieldsStayDisabled();
    void statisticsButtonDoesNotFollowTheAddressText();

private:
    std::unique_ptr<EditorWindow> m_ew;
};

void EditorFieldsTest::init() {
    m_ew = std::make_unique<EditorWindow>(
        QStringLiteral("[001122334401]\nname=ENC\nip=127.0.0.61\nrole=1\n"));
    QVERIFY(m_ew->click(QStringLiteral("00:11:22:33:44:01")));
}

void EditorFieldsTest::cleanup() {
    QCOMPARE(m_ew->tp.boxes().unexpected(), 0);
    m_ew.reset();
}

void EditorFieldsTest::enteringSelectsTheWholeText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("byMouse");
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
    m_ew->c().TreeView1->setFocus();
    if (byMouse) {
        // A click in the middle of the text would place the caret there.
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    } else {
        edit->setFocus(Qt::OtherFocusReason);
    }
    QTRY_VERIFY(edit->hasFocus());
    QTest::qWait(20);
    QCOMPARE(edit->selectedText(), QStringLiteral("10.20.30.40"));
    QCOMPARE(edit->cursorPosition(), 0);

    QTest::keyClicks(edit, QStringLiteral("9"));
    QCOMPARE(edit->text(), QStringLiteral("9"));
}

void EditorFieldsTest::leavingTheNameMakesItUpperCase() {
    QLineEdit* name = m_ew->c().txtElementName;
    name->setFocus();
    QTRY_VERIFY(name->hasFocus());
    name->clear();
    QTest::keyClicks(name, QStringLiteral("studio a"));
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

void EditorFieldsTest::addressColouring_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("red");
    QTest::newRow("valid") << "10.0.0.1" << false;
    QTest::newRow("blanks around") << " 10.0.0.1 " << false;
    QTest::newRow("leading zeros") << "010.000.000.001" << false;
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
    MainControls& c = m_ew->c();
    for (QLineEdit* field : {c.txtElementIP, c.txtElementMask, c.txtElementGW, c.txtRemoteIP}) {
        field->setText(QStringLiteral("x")); // start from red so "normal" is a real change
        field->setText(text);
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
    QTest::keyClick(ip, '9'); // 2099
    QCOMPARE(base(ip), kLightRed);
}

void EditorFieldsTest::vlanFieldsStayDisabled() {
    MainControls& c = m_ew->c();
    for (QLineEdit* vlan : {c.txtVLAN_OM, c.txtVLAN_Audio}) {
        QVERIFY(!vlan->isEnabled());
        QCOMPARE(vlan->text(), QStringLiteral("1"));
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
    MainControls& c = m_ew->c();
    QVERIFY(c.cmdGetStats->isEnabled());
    for (const QString& text :
         {QStringLiteral(""), QStringLiteral("10.0.0.1"), QStringLiteral("nonsense")}) {
        c.txtElementIP->setText(text);
        QVERIFY(c.cmdGetStats->isEnabled());
    }
}

QTEST_MAIN(EditorFieldsTest)
#include "editor_fields_test.moc"
