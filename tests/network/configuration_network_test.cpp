// Configuring an emulated decoder in the test network through "Save changes": the answer is
// confirmed and stored, a late answer after the time-out still is, a silent element is not; and
// the ping button against a real ICMP echo.

#include "database/tree_view_panel.h"
#include "support/window_controls.h"
#include "test_bed.h"

#include "editor/element_view.h"
#include "protocol/config_sender.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Compared with the whole text of the box, so the spelling must stay letter for letter what the
// application shows.
const QString kSuccess = QStringLiteral("New configuration has been sucessfuly saved and loaded!");
const QString kTimedOut =
    QStringLiteral("Waiting for a response from Network Element has timed out!\rCannot save.");

} // namespace

// The bed comes from NetbedTest.
class ConfigurationNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    // Declared before m_window, so that destruction in reverse order also drops the window before
    // the platform it was built on, the same order as in cleanup().
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<MainWindow> m_window;

    WindowControls c() { return controlsOf(*m_window); }
    QString decoderMac() const { return m_bed->elementMacs.value(1); }
    // The database section is the decoder's MAC address without its colons.
    QString stored(const char* key) const {
        return m_test->stored(QString(decoderMac()).remove(QLatin1Char(':')), key);
    }
    QString control(const QString& command) const {
        return controlElement(*m_bed, m_bed->decoderIp(), command);
    }
    // Discovers the bed and selects the decoder as the operator's click does.
    bool selectDecoder() {
        return discoverAndSelect(*m_window, decoderMac()) == QLatin1String("DECODER");
    }
    // The Yes is queued before the call, because Save_Changes() puts its question at once. That
    // question is box 1 in shown(), so the tests wait for the result as box 2. The result needs
    // the event loop, which is why callers can queue its Ok after save() returns.
    void save() {
        m_test->boxes().expect(BoxAnswer::Yes);
        m_window->configSender().Save_Changes();
    }

private Q_SLOTS:
    // Runs before each test function. The element's record of received requests is reset here, so
    // that the "config" counts checked later cover the current test alone.
    void init() {
        m_test = std::make_unique<TestPlatform>();
        m_window = mainWindowOnBed(*m_test);
        QVERIFY(m_window);
        QCOMPARE(control(QStringLiteral("RESET received")), QStringLiteral("OK"));
        QVERIFY(selectDecoder());
    }

    // The window goes first because it works on the platform, which checkCleanEnd() then takes
    // over. The element's delay and silence are put back here and not at the end of the tests that
    // set them: a failed QCOMPARE returns early and would leave them on for the next test.
    void cleanup() {
        m_window.reset();
        checkCleanEnd(std::move(m_test));
        control(QStringLiteral("SET answer-delay-ms=0"));
        control(QStringLiteral("SET silent=0"));
    }

    void decoderIsConfigured() {
        c().txtElementName->setText(QStringLiteral("TX NORTH"));
        c().scrlBuffer->setValue(12);
        c().cmbSilDetMode->setCurrentIndex(2);
        c().scrlSilDetLevel->setValue(50);
        c().scrlSilDetTime->setValue(60);
        save();
        m_test->boxes().expect(BoxAnswer::Ok);
        // Two boxes: the question answered in save() and the result. The wait runs the event loop
        // in which the element's answer arrives.
        QTRY_COMPARE_WITH_TIMEOUT(m_test->boxes().shown().size(), 2, 8000);
        QCOMPARE(m_test->boxes().texts().last(), kSuccess);

        const QMap<QString, QString> received = receivedBy(m_bed->decoderIp());
        QCOMPARE(received.value(QStringLiteral("config")), QStringLiteral("1"));
        // The record is hex text, two digits a byte: 41 * 2 = 82 once the spaces are taken out.
        QCOMPARE(
            QString(received.value(QStringLiteral("last-config"))).remove(QLatin1Char(' ')).size(),
            82); // the 41-byte decoder form
        const QMap<QString, QString> state = keyValues(control(QStringLiteral("GET state")));
        // Only the beginning is compared, so padding after the name does not matter here; the
        // stored name below is checked with its padding.
        QVERIFY(state.value(QStringLiteral("name")).startsWith(QLatin1String("TX NORTH")));
        QCOMPARE(state.value(QStringLiteral("buffer")), QStringLiteral("12"));

        // Names are stored padded with spaces to 16 characters: 8 for "TX NORTH" and 8 spaces.
        QCOMPARE(stored("name"), QStringLiteral("TX NORTH        "));
        QCOMPARE(stored("ip"), m_bed->decoderIp());
        QCOMPARE(stored("buf"), QStringLiteral("12"));
        QCOMPARE(stored("sdm"), QStringLiteral("2"));
        QCOMPARE(stored("sdl"), QStringLiteral("50"));
        QCOMPARE(stored("sdt"), QStringLiteral("60"));
        // The test enters no serial number, so this covers a value that the operator did not type,
        // both stored and displayed.
        QCOMPARE(stored("sn"), QStringLiteral("2002"));
        QCOMPARE(c().lblSerialNumber->text(), QStringLiteral("2002"));
        QVERIFY(!c().timerRemoteSent->isActive());
    }

    void answerAfterTheTimeOutIsStillStored() {
        // The delay must stay longer than the window's own time-out; otherwise the success box
        // would come second and the order checked below would not hold.
        QCOMPARE(control(QStringLiteral("SET answer-delay-ms=4000")), QStringLiteral("OK"));
        c().txtElementName->setText(QStringLiteral("LATE"));
        const QString nameBefore = stored("name");
        QElapsedTimer clock;
        clock.start();
        save();
        // One Ok for the time-out box and one for the success box that follows it.
        m_test->boxes().expect(BoxAnswer::Ok);
        m_test->boxes().expect(BoxAnswer::Ok);
        QTRY_COMPARE_WITH_TIMEOUT(m_test->boxes().shown().size(), 2, 5000);
        QCOMPARE(m_test->boxes().texts().last(), kTimedOut);
        // At the time-out the old name must still be there; storing waits for the element's
        // answer.
        QCOMPARE(stored("name"), nameBefore);
        QTRY_COMPARE_WITH_TIMEOUT(m_test->boxes().shown().size(), 3, 8000);
        QCOMPARE(m_test->boxes().texts().last(), kSuccess);
        // The clock was started before the save, so success in under 4000 ms could not have come
        // from the delayed answer.
        QVERIFY(clock.elapsed() >= 4000);
        QCOMPARE(stored("name"), QStringLiteral("LATE            "));
    }

    void silentElementStoresNothing() {
        QCOMPARE(control(QStringLiteral("SET silent=1")), QStringLiteral("OK"));
        c().txtElementName->setText(QStringLiteral("NEVER"));
        const QString before = m_test->readDatabase();
        save();
        m_test->boxes().expect(BoxAnswer::Ok);
        QTRY_COMPARE_WITH_TIMEOUT(m_test->boxes().shown().size(), 2, 5000);
        QCOMPARE(m_test->boxes().texts().last(), kTimedOut);
        // Gives a further box or a late write time to appear before the two checks that nothing
        // changed.
        QTest::qWait(1500);
        QCOMPARE(m_test->boxes().shown().size(), 2);
        QCOMPARE(m_test->readDatabase(), before);
        // The request did reach the element, once, so the time-out comes from its silence and not
        // from a lost packet.
        QCOMPARE(receivedBy(m_bed->decoderIp()).value(QStringLiteral("config")),
                 QStringLiteral("1"));
    }

    void pingShowsTheAnswer() {
        QPushButton* button = c().cmdPing;
        QTest::mouseClick(button, Qt::LeftButton);
        // The button shows its own result, as text and as background colour: the round trip in ms
        // on green, or "Failed!" on light red.
        QTRY_VERIFY2(button->text().endsWith(QLatin1String(" ms")), qPrintable(button->text()));
        QCOMPARE(button->palette().color(QPalette::Button), QColor(0, 255, 0));
        // Nobody holds this address: no reply within the 3 s time-out, and the window goes on
        // meanwhile (the click returns with the waiting state).
        c().txtElementIP->setText(m_bed->absentIp);
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked straight after the click, with no event loop in between, so a handler that
        // blocked until the result would fail here.
        QCOMPARE(button->text(), QStringLiteral("Trying..."));
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Failed!"), 5000);
        QCOMPARE(button->palette().color(QPalette::Button), QColor(255, 128, 128));
        // The lower limit leaves 500 ms of slack under the time-out and still catches a ping that
        // fails at once without waiting.
        QVERIFY(clock.elapsed() >= 2500);
    }
};

// The moc include has to follow because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(ConfigurationNetworkTest)
#include "configuration_network_test.moc"
