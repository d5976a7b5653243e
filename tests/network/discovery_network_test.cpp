// Auto-discovery in the test network: the paging broadcast reaches both emulated elements, ARP
// finds their MAC addresses, and an answer that comes after the wait is handled as a reply.

#include "protocol/feedback_processor.h"
#include "support/window_controls.h"
#include "test_bed.h"

#include "database/element_list.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

// The bed comes from NetbedTest.
class DiscoveryNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    // Declared before the window, which is built on it: members are destroyed in reverse order, so
    // the window goes first even when cleanup() has not run.
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<MainWindow> m_window;

    // The database names its sections by MAC address without colons, as in [AABBCCDDEEFF], while
    // the bed gives addresses with them, so the colons are taken out before the lookup.
    QStringList keys(const QString& mac) const {
        return m_test->storedKeys(QString(mac).remove(QLatin1Char(':')));
    }
    QString stored(const QString& mac, const char* key) const {
        return m_test->stored(QString(mac).remove(QLatin1Char(':')), key);
    }
    // `element` is an index into the bed's lists: 0 is the encoder and 1 the decoder, in the
    // addresses and the MACs alike.
    QString control(int element, const QString& command) const {
        return controlElement(*m_bed, m_bed->elementIps.value(element), command);
    }

private Q_SLOTS:
    void init() {
        m_test = std::make_unique<TestPlatform>();
        m_window = mainWindowOnBed(*m_test);
        QVERIFY(m_window);
        // The emulators count what they receive across requests. Clearing both counts here lets a
        // test expect exactly one paging request from its own discovery.
        for (int element = 0; element < 2; ++element) {
            QCOMPARE(control(element, QStringLiteral("RESET received")), QStringLiteral("OK"));
        }
    }

    // The window has to go before the platform it was built on. The platform is then handed over
    // to checkCleanEnd, which leaves m_test null until the next init().
    void cleanup() {
        m_window.reset();
        checkCleanEnd(std::move(m_test));
    }

    void bothElementsAreFound() {
        // An entry left from an earlier network, with a MAC that neither emulated element has.
        // Discovery has to drop it, which is checked against the whole database text further down.
        m_test->writeDatabase(QStringLiteral("[AABBCCDDEEFF]\nNAME=GONE\nROLE=1\n"));
        m_window->Auto_Discover();

        const QString encoder = m_bed->elementMacs.value(0);
        const QString decoder = m_bed->elementMacs.value(1);
        QTreeWidget* tree = controlsOf(*m_window).TreeView1;
        QCOMPARE(tree->topLevelItemCount(), 2);
        // Pictures are collected by the MAC kept in each item's user data, so the test does not
        // depend on which element answered first.
        QMap<QString, int> pictures;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            pictures[tree->topLevelItem(i)->data(0, Qt::UserRole).toString()] =
                tree->topLevelItem(i)->data(0, kNodePictureRole).toInt();
        }
        QCOMPARE(pictures.value(encoder), 6);
        QCOMPARE(pictures.value(decoder), 7);
        QCOMPARE(controlsOf(*m_window).cmbEncoders->count(), 2);
        QCOMPARE(controlsOf(*m_window).frmTreeView->title(),
                 QStringLiteral("Select element: (2 items)"));
        QVERIFY(!m_test->readDatabase().contains(QStringLiteral("AABBCCDDEEFF")));

        // The default encoder sends a multicast stream, so its group is stored under "multi".
        QCOMPARE(keys(encoder), QStringList({"NAME", "IP", "MASK", "GW", "INPUT", "TYPE", "TX",
                                             "MULTI", "ROLE", "SN", "VER", "SFN", "BUF", "LLO"}));
        // List equality includes order, so this also fixes the order of the keys. The decoder has
        // the encoder's keys plus ATT, SDM, SDL and SDT, which stand before the final LLO.
        QCOMPARE(keys(decoder),
                 QStringList({"NAME", "IP", "MASK", "GW", "INPUT", "TYPE", "TX", "MULTI", "ROLE",
                              "SN", "VER", "SFN", "BUF", "ATT", "SDM", "SDL", "SDT", "LLO"}));
        // Names are stored at their full width of 16 characters: the 6 letters of STUDIO are
        // followed by 10 spaces. A trimmed name would fail here.
        QCOMPARE(stored(encoder, "name"), QStringLiteral("STUDIO          "));
        QCOMPARE(stored(encoder, "ip"), m_bed->encoderIp());
        QCOMPARE(stored(encoder, "sn"), QStringLiteral("1001"));
        QCOMPARE(stored(encoder, "ver"), QStringLiteral("3.49"));
        QCOMPARE(stored(decoder, "name"), QStringLiteral("TX SITE         "));
        QCOMPARE(stored(decoder, "ip"), m_bed->decoderIp());
        QCOMPARE(stored(decoder, "sn"), QStringLiteral("2002"));
        QCOMPARE(stored(decoder, "ver"), QStringLiteral("3.5"));
        QCOMPARE(stored(decoder, "sfn"), QStringLiteral("1"));
        QCOMPARE(stored(decoder, "att"), QStringLiteral("255"));
        for (int element = 0; element < 2; ++element) {
            // Exactly one request per element: a broadcast sent twice, or one that missed an
            // element, would show here even if the tree looked right.
            QCOMPARE(receivedBy(m_bed->elementIps.value(element)).value(QStringLiteral("paging")),
                     QStringLiteral("1"));
        }
    }

    void lateAnswerIsHandledAsAReply() {
        // The delay has to be longer than the time Auto_Discover waits for answers, or the encoder
        // would simply be listed with the decoder.
        QCOMPARE(control(0, QStringLiteral("SET answer-delay-ms=4000")), QStringLiteral("OK"));
        // The answer to the message box is arranged beforehand, because the box opens while the
        // test is waiting for it further down.
        m_test->boxes().expect(BoxAnswer::Ok);
        QElapsedTimer clock;
        clock.start();
        m_window->Auto_Discover();

        // Only the decoder was in time.
        QTreeWidget* tree = controlsOf(*m_window).TreeView1;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->data(0, Qt::UserRole).toString(),
                 m_bed->elementMacs.value(1));
        // The encoder's answer arrives about a second later; no element is selected, so it is
        // a reply from an element other than the selected one.
        QTRY_COMPARE_WITH_TIMEOUT(m_test->boxes().shown().size(), 1, 8000);
        QCOMPARE(m_test->boxes().texts().first(),
                 QStringLiteral("The response received does not match the selected "
                                "element.\rCannot save this element info."));
        // The clock was started before the broadcast, so the box cannot properly appear before the
        // 4000 ms delay is over. The bound is 100 ms lower to allow for timers that fire slightly
        // early.
        QVERIFY(clock.elapsed() >= 3900);
        // The late record was still processed as far as finding its sender's MAC, yet the next
        // check shows that nothing was stored for that element.
        QCOMPARE(m_window->feedbackProcessor().UDP_Response_MAC(), m_bed->elementMacs.value(0));
        QVERIFY(keys(m_bed->elementMacs.value(0)).isEmpty());
        // The delay is a setting of the emulator, not of the window, so it is put back here for
        // whatever uses the encoder next.
        QCOMPARE(control(0, QStringLiteral("SET answer-delay-ms=0")), QStringLiteral("OK"));
    }
};

// A main window needs a full GUI application object, so the guiless main of the other network
// tests would not do here.
QTEST_MAIN(DiscoveryNetworkTest)
#include "discovery_network_test.moc"
