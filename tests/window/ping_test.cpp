// The visible ping on cmdPing and the silent ping, with the echo answered by a fake.
#include "support/main_window_fixture.h"

#include "protocol/icmp_echo_once.h"
#include "shell/main_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Button colours the cases compare against: green for an answered echo, light red for a failure,
// light yellow while no outcome has been shown.
const QColor kLightYellow(255, 255, 192);
const QColor kGreen(0, 255, 0);
const QColor kLightRed(255, 128, 128);

// The fake echo goes into the test platform before the window is opened, so it is in place from
// the window's first use. What a case sets on icmp before a click decides how that ping ends.
struct Fixture : MainWindowFixture {
    MainWindow* w = nullptr;

    Fixture() {
        tp.setIcmp(&icmp);
        w = &open();
    }
    QPushButton* button() { return controlsOf(*w).cmdPing; }
    QColor colour() { return button()->palette().color(QPalette::Button); }
    // Takes the operator's path, text field and mouse click, so the handler behind cmdPing has run
    // by the time this returns.
    void click(const QString& address) {
        controlsOf(*w).txtElementIP->setText(address);
        QTest::mouseClick(button(), Qt::LeftButton);
    }
};

} // namespace

class PingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void visiblePing_data();
    void visiblePing();
    void noSocketsShowsMessageAndState();
    void silentPingShowsNothing();
    void silentPingSocketFailureStillShowsTheBox();
    void laterClickOrViewResetDropsAnEarlierOutcome();
    void addressesReadAsDecimal();
};

// Status 0 is an answered echo; 11010, 11003 and -1 end as "Failed!". The rows that expect no echo
// carry status 0 and 5 ms, so an echo sent by mistake would turn the button green with "5 ms"
// instead of giving the expected caption.
void PingTest::visiblePing_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("roundTrip");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("echoes");

    QTest::newRow("reply") << "127.0.0.2" << 0 << 12 << "12 ms" << kGreen << 1;
    QTest::newRow("reply under 1 ms") << "127.0.0.2" << 0 << 0 << "0 ms" << kGreen << 1;
    QTest::newRow("timed out") << "127.0.0.2" << 11010 << 0 << "Failed!" << kLightRed << 1;
    QTest::newRow("unreachable") << "127.0.0.2" << 11003 << 0 << "Failed!" << kLightRed << 1;
    QTest::newRow("no handle") << "127.0.0.2" << -1 << 0 << "Failed!" << kLightRed << 1;
    QTest::newRow("0.0.0.0 never pinged") << "0.0.0.0" << 0 << 5 << "Failed!" << kLightRed << 0;
    QTest::newRow("broadcast never pinged")
        << "255.255.255.255" << 0 << 5 << "Failed!" << kLightRed << 0;
    QTest::newRow("multicast never pinged")
        << "239.255.255.239" << 0 << 5 << "Failed!" << kLightRed << 0;
    QTest::newRow("own address never pinged")
        << "127.0.0.1" << 0 << 5 << "Failed!" << kLightRed << 0;
    // Text that is not four parts of 0 to 255 gets no outcome at all: the button keeps the waiting
    // state, where the well-formed but refused addresses above turn it to "Failed!".
    QTest::newRow("three parts") << "10.0.0" << 0 << 5 << "Trying..." << kLightYellow << 0;
    QTest::newRow("empty field") << "" << 0 << 5 << "Trying..." << kLightYellow << 0;
    QTest::newRow("part above 255") << "10.0.0.256" << 0 << 5 << "Trying..." << kLightYellow << 0;
}

void PingTest::visiblePing() {
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(int, roundTrip);
    QFETCH(QString, caption);
    QFETCH(QColor, colour);
    QFETCH(int, echoes);
    Fixture f;
    f.icmp.result = {status, static_cast<quint32>(roundTrip)};
    // The delay holds the answer back past the click, which leaves the waiting caption in place to
    // be checked.
    f.icmp.delayMs = 20;
    f.click(address);
    // The echo is answered on the event loop: the click returns with the waiting state.
    QCOMPARE(f.button()->text(), QStringLiteral("Trying..."));
    QTRY_COMPARE(f.button()->text(), caption);
    QCOMPARE(f.colour(), colour);
    QCOMPARE(f.icmp.echoed.size(), echoes);
    if (echoes > 0) {
        QCOMPARE(f.icmp.echoed.first(), networkOrder(address));
    }
    // Every started socket layer is cleaned up once; a rejected address starts none.
    QTRY_COMPARE(f.icmp.cleanUps, f.icmp.starts);
    // A failed ping is reported on the button alone, so no row may open a box.
    QCOMPARE(f.tp.boxes().shown().size(), 0);
}

// Without sockets the outcome is known inside the click itself, so box, caption and colour are
// checked with no waiting. The box's answer is registered beforehand because the box opens during
// the click.
void PingTest::noSocketsShowsMessageAndState() {
    Fixture f;
    f.icmp.socketsAvailable = false;
    f.tp.boxes().expect(BoxAnswer::Ok);
    f.click(QStringLiteral("127.0.0.2"));
    QCOMPARE(f.tp.boxes().shown().size(), 1);
    const ShownBox box = f.tp.boxes().shown().first();
    QCOMPARE(box.text, QStringLiteral("Windows Sockets not responding correctly."));
    QCOMPARE(box.title, QStringLiteral("Ping failed"));
    QCOMPARE(box.icon, BoxIcon::Critical);
    QCOMPARE(f.button()->text(), QStringLiteral("No sockets!"));
    QCOMPARE(f.colour(), kLightRed);
    QVERIFY(f.icmp.echoed.isEmpty());
    // A socket layer that did not start must not be cleaned up. A failed echo is different: its
    // layer did start, so visiblePing() expects the two counts to match.
    QCOMPARE(f.icmp.cleanUps, 0);
}

// The button gets a known text first, so that a write by a silent ping would show. The three calls
// cover a timed-out echo, a malformed text and a refused address.
void PingTest::silentPingShowsNothing() {
    Fixture f;
    controlsOf(*f.w).cmdPing->setText(QStringLiteral("<Click to test>"));
    f.icmp.result = {11010, 0};
    mySilentPing(*f.w->platform().icmp, f.w->notices(), QStringLiteral("127.0.0.9"), f.w);
    mySilentPing(*f.w->platform().icmp, f.w->notices(), QStringLiteral("127.0.0"), f.w);
    mySilentPing(*f.w->platform().icmp, f.w->notices(), QStringLiteral("0.0.0.0"), f.w);
    QCOMPARE(f.icmp.echoed, QList<quint32>{networkOrder(QStringLiteral("127.0.0.9"))});
    QCOMPARE(f.icmp.starts, 2); // the three-part text is refused before the socket layer
    QTRY_COMPARE(f.icmp.cleanUps, 2);
    QCOMPARE(f.button()->text(), QStringLiteral("<Click to test>"));
    QCOMPARE(f.tp.boxes().shown().size(), 0);
}

// Silence covers the outcome of an echo, not a missing socket layer: the operator gets the same
// text as after a click.
void PingTest::silentPingSocketFailureStillShowsTheBox() {
    Fixture f;
    f.icmp.socketsAvailable = false;
    f.tp.boxes().expect(BoxAnswer::Ok);
    mySilentPing(*f.w->platform().icmp, f.w->notices(), QStringLiteral("127.0.0.2"), f.w);
    QCOMPARE(f.tp.boxes().texts(),
             QStringList{QStringLiteral("Windows Sockets not responding correctly.")});
    QVERIFY(f.icmp.echoed.isEmpty());
    QCOMPARE(f.icmp.cleanUps, 0);
}

// Two pings overlap: the first is set to time out after 100 ms, the second to answer with 7 ms
// after 200 ms. The button must end with the result of the second.
void PingTest::laterClickOrViewResetDropsAnEarlierOutcome() {
    Fixture f;
    f.icmp.delayMs = 100;
    f.icmp.result = {11010, 0};
    f.click(QStringLiteral("127.0.0.2"));
    f.icmp.result = {0, 7};
    f.icmp.delayMs = 200;
    f.click(QStringLiteral("127.0.0.3"));
    // A dropped outcome leaves nothing on the button, so the clean-up count is what tells that
    // both pings are over.
    QTRY_COMPARE(f.icmp.cleanUps, 2);
    QCOMPARE(f.button()->text(), QStringLiteral("7 ms"));
    // The element view puts the button back to rest while a ping is out: it stays at rest.
    f.click(QStringLiteral("127.0.0.4"));
    f.button()->setText(QStringLiteral("<Click to test>"));
    QTRY_COMPARE(f.icmp.cleanUps, 3);
    QCOMPARE(f.button()->text(), QStringLiteral("<Click to test>"));
}

void PingTest::addressesReadAsDecimal() {
    // A leading zero is no octal number here, as on every other path of the program.
    Fixture f;
    // Read as octal, 011 would be 9 and the 010 below would be 8; the echoed addresses must end in
    // 11 and 10.
    f.click(QStringLiteral("127.0.0.011"));
    mySilentPing(*f.w->platform().icmp, f.w->notices(), QStringLiteral("127.000.000.010"), f.w);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    QCOMPARE(f.icmp.echoed, (QList<quint32>{networkOrder(QStringLiteral("127.0.0.11")),
                                            networkOrder(QStringLiteral("127.0.0.10"))}));
    QTRY_COMPARE(f.icmp.cleanUps, 2);
}

QTEST_MAIN(PingTest)
#include "ping_test.moc"
