// Remote MAC retrieval: one ARP resolution (ResolveRemoteMac) and the frmWaiting loop of silent
// pings and ARP attempts.
#include "support/main_window_fixture.h"

#include "protocol/remote_mac.h"
#include "protocol/waiting_window.h"
#include "shell/main_window.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

// Checks how a remote element's MAC is retrieved, with fake echo and ARP answers in place of the
// network. Fixture offers two ways in: resolve() makes a single ResolveRemoteMac call, and wait()
// runs a whole WaitingWindow, which pings and then asks ARP on its timer's ticks. The fakes record
// the addresses they were asked for, and the tests compare those lists with the attempts they
// expect. Tests that need several ticks shorten the timer when the window opens. The declaration
// here lets a FakeArp::Answer travel in a test data column.
Q_DECLARE_METATYPE(kestrova::testing::FakeArp::Answer)

namespace {

struct Fixture : MainWindowFixture {
    MainWindow* w = nullptr;

    // Both fakes go in before open(), so the main window starts on a platform that already has
    // them.
    Fixture() {
        tp.setIcmp(&icmp);
        tp.setArp(&arp);
        w = &open();
    }

    // The wait as the feedback processing runs it (tick limit 20); its result and the tick count
    // it leaves.
    std::optional<QString> wait(const QString& address, bool fastTicks,
                                quint8* countAfter = nullptr,
                                const std::optional<QString>& storedMac = std::nullopt) {
        // The hook must be in place before run(), which does not return until the window has
        // closed. With 5 ms ticks, 21 attempts take a fraction of a second instead of about 21
        // seconds.
        if (fastTicks) {
            whenModalOpens(QStringLiteral("frmWaiting"), [](QWidget* modal) {
                modal->findChild<QTimer*>(QStringLiteral("timerGetMAC"))->setInterval(5);
            });
        }
        WaitingWindow waiting(w->platform(), w->notices(), address, 20, storedMac);
        const std::optional<QString> mac = waiting.run();
        if (countAfter) {
            *countAfter = waiting.tickCount();
        }
        return mac;
    }

    // One resolution, waited for.
    std::optional<QString> resolve(const QString& address) {
        std::optional<QString> result;
        // A flag of its own, because an empty optional is a valid outcome and cannot mean "not
        // called back yet".
        bool done = false;
        ResolveRemoteMac(arp, address, QStringLiteral(":"), kArpWaitMs, w,
                         [&](const std::optional<QString>& mac) {
                             result = mac;
                             done = true;
                         });
        if (!QTest::qWaitFor([&] { return done; })) {
            // A text instead of nullopt, so that a callback that never comes is not mistaken for a
            // failed resolution.
            return QStringLiteral("no answer");
        }
        return result;
    }
};

// The defaults describe a good reply: six bytes and result 0. The length is separate from the
// array, so a row can claim fewer bytes than it carries.
FakeArp::Answer answer(std::array<quint8, 6> bytes, quint32 length = 6, int result = 0) {
    FakeArp::Answer a;
    a.bytes = bytes;
    a.length = length;
    a.result = result;
    return a;
}

} // namespace

class WaitingMacTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resolve_data();
    void resolve();
    void zeroAddressAsksNobody();
    void windowLooksAsDescribed();
    void answerOnFirstTickClosesAfterAboutOneSecond();
    void neverAnsweredMakesTwentyOneAttempts();
    void showsEachAttemptOfTheTwentyOne();
    void earlyCloseIsAFailure();
    void closesWhileAPingIsOut();
    void storedMacIsExpectedOnlyAfterAnAnsweredEcho_data();
    void storedMacIsExpectedOnlyAfterAnAnsweredEcho();
};

void WaitingMacTest::resolve_data() {
    QTest::addColumn<FakeArp::Answer>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("mac");

    // The bytes are given in decimal: 26 is 1A, 43 is 2B, 60 is 3C, 77 is 4D and 94 is 5E.
    QTest::newRow("complete") << answer({0, 26, 43, 60, 77, 94}) << true
                              << QStringLiteral("00:1A:2B:3C:4D:5E");
    // Each byte takes two upper-case digits: 10 becomes "0A" and 15 becomes "0F".
    QTest::newRow("leading zeros")
        << answer({10, 1, 2, 3, 4, 15}) << true << QStringLiteral("0A:01:02:03:04:0F");
    // Refused although length and result are good and the last two bytes are set. The "unchanged"
    // text is never compared, since the test looks at the MAC only on success.
    QTest::newRow("first four bytes zero")
        << answer({0, 0, 0, 0, 0x12, 0x34}) << false << QStringLiteral("unchanged");
    QTest::newRow("error result") << answer({0, 26, 43, 60, 77, 94}, 6, 31) << false
                                  << QStringLiteral("unchanged");
    QTest::newRow("zero length") << answer({0, 26, 43, 60, 77, 94}, 0) << false
                                 << QStringLiteral("unchanged");
    // Success with an empty text is not the same as failure: the optional holds a value, and that
    // value is "".
    QTest::newRow("four bytes give an empty text")
        << answer({0, 26, 43, 60, 0, 0}, 4) << true << QString();
}

void WaitingMacTest::resolve() {
    QFETCH(FakeArp::Answer, reply);
    QFETCH(bool, success);
    QFETCH(QString, mac);
    Fixture f;
    f.arp.set(QStringLiteral("127.0.0.2"), reply);
    const std::optional<QString> out = f.resolve(QStringLiteral("127.0.0.2"));
    QCOMPARE(out.has_value(), success);
    if (success) {
        QCOMPARE(*out, mac);
    }
    // Comparing the whole list shows that one resolution makes exactly one request, with the
    // address in network order.
    QCOMPARE(f.arp.asked, QList<quint32>{networkOrder(QStringLiteral("127.0.0.2"))});
}

void WaitingMacTest::zeroAddressAsksNobody() {
    Fixture f;
    QVERIFY(!(f.resolve(QStringLiteral("0.0.0.0"))).has_value());
    QVERIFY(f.arp.asked.isEmpty());
    // Text the parser cannot read is passed on as all ones and fails in the ARP call.
    QVERIFY(!(f.resolve(QStringLiteral("not an address"))).has_value());
    QCOMPARE(f.arp.asked, QList<quint32>{0xFFFFFFFFu});
    // Parts are decimal numbers, leading zeros or not.
    f.resolve(QStringLiteral("127.0.0.011"));
    // Read as octal, "011" would have given 127.0.0.9.
    QCOMPARE(f.arp.asked.last(), networkOrder(QStringLiteral("127.0.0.11")));
}

void WaitingMacTest::windowLooksAsDescribed() {
    Fixture f;
    // Built but never run, so the checks see the window as it is before loading. The other tests
    // find the window and its timer by these same object names.
    WaitingWindow waiting(f.w->platform(), f.w->notices(), QStringLiteral("127.0.0.2"), 20);
    QCOMPARE(waiting.objectName(), QStringLiteral("frmWaiting"));
    QCOMPARE(waiting.windowTitle(), QStringLiteral("Waiting remote response..."));
    auto* label = waiting.findChild<QLabel*>(QStringLiteral("lblWaitTimeout"));
    QVERIFY(label);
    QCOMPARE(label->text(),
             QStringLiteral("Please wait while retrieving response from remote element...."));
    auto* timer = waiting.findChild<QTimer*>(QStringLiteral("timerGetMAC"));
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 1000);
    QVERIFY(!timer->isActive()); // runs only once the window has loaded
}

void WaitingMacTest::answerOnFirstTickClosesAfterAboutOneSecond() {
    Fixture f;
    f.arp.add(QStringLiteral("127.0.0.2"), QStringLiteral("00:1A:2B:3C:4D:5E"));
    QElapsedTimer clock;
    clock.start();
    // Starts at a value the window should not leave, so the 0 checked below must have been written
    // by wait().
    quint8 count = 99;
    QCOMPARE(f.wait(QStringLiteral("127.0.0.2"), false, &count).value_or(QString()),
             QStringLiteral("00:1A:2B:3C:4D:5E"));
    // A default QTimer may fire up to 5 % early, so the bound lies below the 1000 ms interval.
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(f.icmp.echoed.size(), 1);
    QCOMPARE(f.arp.asked.size(), 1);
    QCOMPARE(count, quint8(0));
}

void WaitingMacTest::neverAnsweredMakesTwentyOneAttempts() {
    Fixture f;
    // Each attempt takes longer than a tick: ticks that come meanwhile do not pile up.
    f.icmp.delayMs = 12;
    // 12 ms of ping and 3 ms of ARP make 15 ms an attempt, so about three 5 ms ticks fall due in
    // each. The lists of exactly 21 show that these start no attempts of their own.
    f.arp.delayMs = 3;
    quint8 count = 99;
    QVERIFY(!(f.wait(QStringLiteral("127.0.0.2"), true, &count)).has_value());
    const quint32 address = networkOrder(QStringLiteral("127.0.0.2"));
    // A tick limit of 20 gives 21 attempts, and each of them both pings and asks ARP.
    QCOMPARE(f.icmp.echoed, QList<quint32>(21, address));
    QCOMPARE(f.arp.asked, QList<quint32>(21, address));
    QCOMPARE(count, quint8(0));
    // The next wait counts from 0 again: an answer on its first tick is taken.
    f.arp.add(QStringLiteral("127.0.0.2"), QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(f.wait(QStringLiteral("127.0.0.2"), true).value_or(QString()),
             QStringLiteral("00:1A:2B:3C:4D:5E"));
    // 21 from the first wait and one from the second.
    QCOMPARE(f.arp.asked.size(), 22);
}

void WaitingMacTest::showsEachAttemptOfTheTwentyOne() {
    Fixture f;
    QStringList shown;
    whenModalOpens(QStringLiteral("frmWaiting"), [&shown](QWidget* window) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("lblWaitingTicks"));
        // The text at opening, "Attempt 0 of 21", is taken before any tick; it also gives last()
        // below an entry to read.
        shown.append(label->text());
        auto* timer = window->findChild<QTimer*>(QStringLiteral("timerGetMAC"));
        timer->setInterval(5);
        // After the window's own reaction to each tick.
        QObject::connect(timer, &QTimer::timeout, label, [&shown, label] {
            // Qt calls slots in the order they were connected, so the label is already up to date
            // here. Ticks that leave the text alone are skipped, which keeps one entry per
            // attempt.
            if (shown.last() != label->text()) {
                shown.append(label->text());
            }
        });
    });
    WaitingWindow waiting(f.w->platform(), f.w->notices(), QStringLiteral("127.0.0.2"), 20);
    QVERIFY(!waiting.run().has_value());
    QStringList expected;
    // Runs from 0 to 21 inclusive, 22 texts: the opening one and one for each attempt.
    for (int n = 0; n <= 21; ++n) {
        expected.append(QStringLiteral("Attempt %1 of 21").arg(n));
    }
    QCOMPARE(shown, expected);
}

void WaitingMacTest::earlyCloseIsAFailure() {
    Fixture f;
    whenModalOpens(QStringLiteral("frmWaiting"), [](QWidget* window) {
        window->findChild<QTimer*>(QStringLiteral("timerGetMAC"))->setInterval(5);
        // Let a few ticks pass, then the operator closes the window.
        QTimer::singleShot(60, window, [window] { window->close(); });
    });
    quint8 count = 99;
    // No fast ticks are asked for, because the hook above already sets the 5 ms interval.
    QVERIFY(!(f.wait(QStringLiteral("127.0.0.2"), false, &count)).has_value());
    QCOMPARE(count, quint8(0));
    QVERIFY(!f.arp.asked.isEmpty());
    // 60 ms has room for about twelve ticks of 5 ms, so the close comes well before the 21st
    // attempt.
    QVERIFY(f.arp.asked.size() < 21);
}

void WaitingMacTest::closesWhileAPingIsOut() {
    // An element that ignores echo: the window still closes at once, and the late answer of
    // its ping finds nothing to resume.
    Fixture f;
    // Far longer than the 50 ms until the close, so the first ping is still unanswered when the
    // window goes.
    f.icmp.delayMs = 300;
    whenModalOpens(QStringLiteral("frmWaiting"), [](QWidget* window) {
        window->findChild<QTimer*>(QStringLiteral("timerGetMAC"))->setInterval(5);
        QTimer::singleShot(50, window, [window] { window->close(); });
    });
    QVERIFY(!(f.wait(QStringLiteral("127.0.0.2"), false)).has_value());
    // Later ticks send no second ping while the first is out.
    QCOMPARE(f.icmp.echoed.size(), 1);
    // Outlasts the 300 ms ping, so its answer arrives during this pause, when the WaitingWindow
    // inside wait() is already gone. ARP is asked only after a ping has ended, so an empty list
    // shows that nothing was resumed.
    QTest::qWait(400);
    QVERIFY(f.arp.asked.isEmpty());
}

// The generated main() needs only the class declaration, so member functions may still be defined
// below it.
QTEST_MAIN(WaitingMacTest)
// The element's stored MAC goes with the resolution only when the silent ping was answered and
// a MAC is stored: the neighbour table may then be trusted without the kernel's check.
void WaitingMacTest::storedMacIsExpectedOnlyAfterAnAnsweredEcho_data() {
    // Status 0 stands for an answered echo. An empty storedMac is turned into nullopt by the test,
    // which means nothing is stored.
    QTest::addColumn<int>("echoStatus");
    QTest::addColumn<QString>("storedMac");
    QTest::addColumn<bool>("expected");
    QTest::newRow("answered, stored") << 0 << QStringLiteral("00:1A:2B:3C:4D:5E") << true;
    QTest::newRow("no reply, stored") << 11010 << QStringLiteral("00:1A:2B:3C:4D:5E") << false;
    QTest::newRow("answered, nothing stored") << 0 << QString() << false;
}

void WaitingMacTest::storedMacIsExpectedOnlyAfterAnAnsweredEcho() {
    QFETCH(int, echoStatus);
    QFETCH(QString, storedMac);
    QFETCH(bool, expected);
    Fixture f;
    f.icmp.result = {echoStatus, 0};
    // The ARP reply is the same in every row, so the MAC is retrieved even after an unanswered
    // ping. Only what was passed along as the expected MAC differs.
    f.arp.add(QStringLiteral("127.0.0.2"), QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(f.wait(QStringLiteral("127.0.0.2"), true, nullptr,
                    storedMac.isEmpty() ? std::nullopt : std::optional(storedMac))
                 .value_or(QString()),
             QStringLiteral("00:1A:2B:3C:4D:5E"));
    // One entry means the first attempt was enough; an entry is recorded even when no MAC is
    // expected.
    QCOMPARE(f.arp.expected.size(), 1);
    QCOMPARE(f.arp.expected.first().has_value(), expected);
    if (expected) {
        // The stored text reaches ARP as raw bytes, "1A" as 0x1A, in the order they are written.
        QCOMPARE(*f.arp.expected.first(),
                 (std::array<quint8, 6>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    }
}

#include "waiting_mac_test.moc"
