// The live attenuation of a decoder: one command per change of the scroll bar while the operator
// moves it, none for a value the program sets.

#include "session/core/ini_store.h"
#include "session/session.h"
#include "support/main_window_fixture.h"

#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Selects the record [001122334401]: the tree uses the address with colons, the database without.
const QString kDecoderMac = QStringLiteral("00:11:22:33:44:01");
const QString kUnknownMac = QStringLiteral("00:11:22:33:44:02");
const QString kElementAddress = QStringLiteral("127.0.0.42");
const QString kLocalAddress = QStringLiteral("127.0.0.41");

// Both records have the same address, so a command wrongly sent for the second would reach the
// same ControlPort and be noticed. Role 3 is neither encoder (1) nor decoder (2).
const QString kDatabase =
    QStringLiteral("[001122334401]\nname=DEC\nip=127.0.0.42\nrole=2\natt=100\n"
                   "[001122334402]\nname=ODD\nip=127.0.0.42\nrole=3\n");

// Two bytes, the step and a zero: 101 gives 65 00 in hexadecimal. The zero is added by count,
// because a string literal would end at it.
QByteArray command(int step) {
    return QByteArray(1, static_cast<char>(step)) + QByteArray(1, '\0');
}

// Asks the style where a part of the bar lies, so that clicks hit it whatever style is in use. The
// answer holds for the bar's present value; once the thumb has moved, it has to be asked for
// again.
QPoint subControlCentre(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar).center();
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so a test starts
// with the decoder selected, the bar at 100 and a newly bound element.
class EditorAttenuationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void selectionSendsNothing();
    void keyboardSendsOneCommandPerStep();
    void mouseSendsOneCommandPerClick();
    void dragSendsOneCommandOnRelease();
    void wheelSendsOneCommandPerNotch_data();
    void wheelSendsOneCommandPerNotch();
    void programValueWithoutFocusSendsNothing();
    void unknownRoleSendsNothing();

private:
    // Reads the file itself rather than the bar, so it shows what was saved and not merely what is
    // displayed.
    QString storedAttenuation() {
        return QString::fromStdString(
            ReadFromINI("001122334401", "att", m_ew->w().session().store().path(), ""));
    }

    std::unique_ptr<ControlPort> m_element;
    std::unique_ptr<MainWindowFixture> m_ew;
};

// The element is bound before the window exists, so a command sent by the selection itself would
// already be received. The att=100 of the record must arrive in the bar unchanged; the tests count
// from there.
void EditorAttenuationTest::init() {
    m_element = std::make_unique<ControlPort>();
    QVERIFY(m_element->bind(kElementAddress));
    m_ew = std::make_unique<MainWindowFixture>(kDatabase);
    m_ew->w().session().setLocalNMSIPAddress(kLocalAddress);
    QVERIFY(m_ew->click(kDecoderMac));
    QCOMPARE(m_ew->c().scrlAtten->value(), 100);
}

void EditorAttenuationTest::cleanup() {
    // A message box that no test asked for fails the test here, even when its own checks passed.
    QCOMPARE(m_ew->tp.boxes().unexpected(), 0);
    QVERIFY(!m_ew->tp.programExit().terminated());
    // The window goes first, while the port it sends to is still open.
    m_ew.reset();
    m_element.reset();
}

// init() has already loaded 100 into the bar, which changed its value; that change must not have
// been sent.
void EditorAttenuationTest::selectionSendsNothing() {
    QVERIFY(m_element->take().isEmpty());
    QCOMPARE(storedAttenuation(), QStringLiteral("100"));
}

void EditorAttenuationTest::keyboardSendsOneCommandPerStep() {
    QScrollBar* atten = m_ew->c().scrlAtten;
    atten->setFocus();
    // Focus may arrive only after events are processed, hence the retry. It matters beyond the
    // keys: a change made without focus counts as the program's and is not sent.
    QTRY_VERIFY(atten->hasFocus());
    QTest::keyClick(atten, Qt::Key_Right);
    QTest::keyClick(atten, Qt::Key_Right);
    QTest::keyClick(atten, Qt::Key_Left);
    // Three steps give three commands, the last repeating a value sent before: each change is
    // sent, not just new values. take() also empties the list, so the next check sees only later
    // commands.
    QCOMPARE(m_element->take(), (QList<QByteArray>{command(101), command(102), command(101)}));
    QCOMPARE(m_element->lastSenderPort, quint16(2976));
    QCOMPARE(storedAttenuation(), QStringLiteral("101"));

    // Down to the minimum: the element is told 14, the label reads "Mute".
    QTest::keyClick(atten, Qt::Key_Home);
    // The jump from 101 to 14 is one change and therefore one command, with no steps in between.
    QCOMPARE(m_element->take(), QList<QByteArray>{command(14)});
    QCOMPARE(m_ew->c().lblAttenDB->text(), QStringLiteral("Mute"));
    QCOMPARE(storedAttenuation(), QStringLiteral("14"));
}

void EditorAttenuationTest::mouseSendsOneCommandPerClick() {
    QScrollBar* atten = m_ew->c().scrlAtten;
    // The bar takes the focus from the click itself.
    QTest::mouseClick(atten, Qt::LeftButton, {},
                      subControlCentre(atten, QStyle::SC_ScrollBarAddLine));
    QCOMPARE(m_element->take(), QList<QByteArray>{command(101)});
    QTest::mouseClick(atten, Qt::LeftButton, {},
                      subControlCentre(atten, QStyle::SC_ScrollBarAddPage));
    // A page is 10 steps: 101 + 10 = 111.
    QCOMPARE(m_element->take(), QList<QByteArray>{command(111)});
    QCOMPARE(storedAttenuation(), QStringLiteral("111"));
}

void EditorAttenuationTest::dragSendsOneCommandOnRelease() {
    QScrollBar* atten = m_ew->c().scrlAtten;
    const QPoint thumb = subControlCentre(atten, QStyle::SC_ScrollBarSlider);
    QTest::mousePress(atten, Qt::LeftButton, {}, thumb);
    // Several small moves instead of one jump, so that intermediate positions occur which could
    // wrongly be sent.
    for (int dx = 4; dx <= 40; dx += 4) {
        QTest::mouseMove(atten, thumb + QPoint(dx, 0));
    }
    QVERIFY(m_element->take(50).isEmpty());
    QTest::mouseRelease(atten, Qt::LeftButton, {}, thumb + QPoint(40, 0));
    const QList<QByteArray> sent = m_element->take();
    QCOMPARE(sent.size(), 1);
    // How far 40 pixels move the value depends on the width of the bar, so the command and the
    // file are compared with the value reached, not with a fixed number.
    QVERIFY(atten->value() > 100);
    QCOMPARE(sent.first(), command(atten->value()));
    QCOMPARE(storedAttenuation(), QString::number(atten->value()));
}

void EditorAttenuationTest::wheelSendsOneCommandPerNotch_data() {
    QTest::addColumn<QList<QPoint>>("rotations"); // angle deltas of successive wheel events
    QTest::addColumn<QList<int>>("steps");        // the commands the element receives
    QTest::newRow("one notch down") << QList<QPoint>{{0, -120}} << QList<int>{99};
    QTest::newRow("one notch up") << QList<QPoint>{{0, 120}} << QList<int>{101};
    // Two notches must arrive as 101 and 102, not as one jump to 102.
    QTest::newRow("two notches in one event") << QList<QPoint>{{0, 240}} << QList<int>{101, 102};
    // Qt reports 120 per notch. Two events of 60 add up to one step, so the rest of the first
    // event has to be remembered; the single -60 in the next row moves nothing.
    QTest::newRow("two half notches") << QList<QPoint>{{0, 60}, {0, 60}} << QList<int>{101};
    QTest::newRow("half a notch") << QList<QPoint>{{0, -60}} << QList<int>{};
    QTest::newRow("tilt right") << QList<QPoint>{{-120, 0}} << QList<int>{101};
}

void EditorAttenuationTest::wheelSendsOneCommandPerNotch() {
    QFETCH(QList<QPoint>, rotations);
    QFETCH(QList<int>, steps);
    QScrollBar* atten = m_ew->c().scrlAtten;
    m_ew->c().TreeView1->setFocus(); // the wheel works without a click first
    const QPointF centre = QRectF(atten->rect()).center();
    for (const QPoint& rotation : rotations) {
        // No pixel delta and no scroll phase, as from an ordinary wheel mouse, so only the angle
        // delta can move the bar.
        QWheelEvent wheel(centre, atten->mapToGlobal(centre), QPoint(), rotation, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(atten, &wheel);
    }
    QList<QByteArray> expected;
    for (const int step : steps) {
        expected.append(command(step));
    }
    QCOMPARE(m_element->take(), expected);
    // Without an expected command the value and the file stay at the 100 set by init().
    const int last = steps.isEmpty() ? 100 : steps.last();
    QCOMPARE(atten->value(), last);
    QCOMPARE(storedAttenuation(), QString::number(last));
}

void EditorAttenuationTest::programValueWithoutFocusSendsNothing() {
    QScrollBar* atten = m_ew->c().scrlAtten;
    m_ew->c().TreeView1->setFocus();
    atten->setValue(200);
    // The label follows the value even though nothing is sent or stored, so display and
    // transmission are separate reactions to the same change.
    QCOMPARE(m_ew->c().lblAttenDB->text(), QStringLiteral("-27.5 dB"));
    QVERIFY(m_element->take().isEmpty());
    QCOMPARE(storedAttenuation(), QStringLiteral("100"));
}

void EditorAttenuationTest::unknownRoleSendsNothing() {
    // The unknown element keeps the decoder layout, so the bar is still there to move.
    QVERIFY(m_ew->click(kUnknownMac));
    QScrollBar* atten = m_ew->c().scrlAtten;
    QVERIFY(atten->isVisible());
    atten->setFocus();
    QTRY_VERIFY(atten->hasFocus());
    QTest::keyClick(atten, Qt::Key_Right);
    // The bar did move, so the silence of the element comes from the unknown role and not from a
    // key press that had no effect.
    QCOMPARE(atten->value(), 101);
    QVERIFY(m_element->take().isEmpty());
}

QTEST_MAIN(EditorAttenuationTest)
#include "editor_attenuation_test.moc"
