// Network conditions every transmitter site has, in the test network: an element behind a
// firewall that drops ICMP echo, and stored addresses the workstation has no way to reach. The
// program goes on in each: the operation stops with a warning, nothing ends the program.

#include "database/tree_view_panel.h"
#include "support/window_controls.h"
#include "test_bed.h"

#include "diagnostics/adjust_window.h"
#include "diagnostics/statistics_window.h"
#include "editor/element_view.h"
#include "protocol/config_sender.h"
#include "shell/main_window.h"
#include "support/fake_network.h"
#include "support/fake_platform.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString kSuccess = QStringLiteral("New configuration has been sucessfuly saved and loaded!");
// Outside the bed's subnet; each case gives the workstation a route that refuses it.
const QString kFarEncoderIp = QStringLiteral("10.99.0.5");
const QString kFarDecoderIp = QStringLiteral("10.99.0.6");
const QString kFarEncoderMac = QStringLiteral("02:99:00:00:00:05");
const QString kFarDecoderMac = QStringLiteral("02:99:00:00:00:06");

// Waits for the program to end and returns its exit code, or a negative value if it could not
// start or crashed, so 0 alone means success. The first argument is the program, so the list must
// not be empty.
int run(const QStringList& arguments) {
    return QProcess::execute(arguments.first(), arguments.mid(1));
}

// The route that refuses the far addresses, as the kernel reports each kind.
QStringList refusingRoute(const QString& kind) {
    // With "unreachable" a send fails on this machine with "no route to host", with "prohibit"
    // with "permission denied". No packet leaves in either case, so the program meets a send error
    // instead of a silent element.
    return {QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("add"), kind,
            QStringLiteral("10.99.0.0/24")};
}

} // namespace

// Most cases follow one path: refuseFarAddresses makes sends to the far subnet fail, selectFar
// stores and selects an element there, and checkWarningNames checks the warning that the operation
// ends with. The echo case uses a real element of the bed instead. Routes and kernel settings
// outlive a case, so cleanup undoes them.
class SurvivalNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    std::unique_ptr<TestPlatform> m_test;
    std::unique_ptr<MainWindow> m_window;
    // Only whether it is empty matters: it tells cleanup that there is a route to remove.
    QString m_route;

    WindowControls c() { return controlsOf(*m_window); }

    bool refuseFarAddresses(const QString& kind) {
        // A route left from an earlier run would make the add fail, so it is deleted first; the
        // result is ignored because usually there is none.
        run({QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("del"),
             QStringLiteral("10.99.0.0/24")});
        // Noted before the add, so cleanup tries the removal even if the add reports a failure.
        m_route = kind;
        return run(refusingRoute(kind)) == 0;
    }

    // The two far elements stored, the list built, and the one of `mac` selected.
    bool selectFar(const QString& mac) {
        ElementState encoder;
        encoder.ip = kFarEncoderIp;
        encoder.mask = QStringLiteral("255.255.255.0");
        encoder.gw = QStringLiteral("10.99.0.1");
        encoder.remote = QStringLiteral("10.99.0.6");
        encoder.name = QStringLiteral("FAR STUDIO");
        // The decoder starts as a copy and so shares the mask and gateway; only the fields that
        // differ are set. Its attenuation of 100 is the value attenuationStepIsNotStored expects
        // to find unchanged.
        ElementState decoder = encoder;
        decoder.ip = kFarDecoderIp;
        decoder.role = 2;
        decoder.atten = 100;
        decoder.name = QStringLiteral("FAR SITE");
        m_test->writeDatabase(databaseSection(kFarEncoderMac, encoder) +
                              databaseSection(kFarDecoderMac, decoder));
        // The list is built from the database, so the sections have to be written before this
        // call.
        m_window->Load_Config();
        QTreeWidget* tree = c().TreeView1;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            // Column 0 of each node carries the MAC with its colons, unlike the section names in
            // the database.
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == mac) {
                m_window->treeView().selectNode(tree->topLevelItem(i));
                // True only if the form really shows the element; a node that was found but not
                // taken over into the form counts as a failure.
                return c().lblElementMAC->text() == mac;
            }
        }
        return false;
    }

    void checkWarningNames(const QString& address) {
        // Checked first, because last() needs at least one box.
        QVERIFY(!m_test->boxes().shown().isEmpty());
        const ShownBox box = m_test->boxes().shown().last();
        QCOMPARE(box.icon, BoxIcon::Warning);
        QVERIFY2(box.text.contains(address), qPrintable(box.text));
        // The warning must leave the program running.
        QVERIFY(!m_test->programExit().terminated());
    }

private Q_SLOTS:
    void init() {
        m_test = std::make_unique<TestPlatform>();
        m_window = mainWindowOnBed(*m_test);
        QVERIFY(m_window);
    }

    void cleanup() {
        // The window is closed while the platform it works on still exists; checkCleanEnd then
        // takes the platform over.
        m_window.reset();
        checkCleanEnd(std::move(m_test));
        if (!m_route.isEmpty()) {
            run({QStringLiteral("ip"), QStringLiteral("route"), QStringLiteral("del"),
                 QStringLiteral("10.99.0.0/24")});
            m_route.clear();
        }
        // Reset in every namespace, whichever case ran, and also after a failed or skipped one, so
        // the next case finds all elements answering echoes.
        for (const QString& ns : m_bed->elementNamespaces) {
            run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"), ns,
                 QStringLiteral("sysctl"), QStringLiteral("-qw"),
                 QStringLiteral("net.ipv4.icmp_echo_ignore_all=0")});
        }
    }

    // The silent ping after the send no longer holds the reply back past its time-out.
    void decoderIgnoringEchoIsConfigured() {
        // The setting acts in the kernel of the element's namespace: echoes go unanswered while
        // the emulated element still gets its UDP requests. Without the rights to change it the
        // case is skipped, not failed.
        if (run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                 m_bed->elementNamespaces.value(1), QStringLiteral("sysctl"), QStringLiteral("-qw"),
                 QStringLiteral("net.ipv4.icmp_echo_ignore_all=1")}) != 0) {
            QSKIP("the element's namespace cannot be set to ignore echo here");
        }
        // Discovery puts the decoder into the database, Load_Config builds the list from it, and
        // only then is there a node to select.
        m_window->Auto_Discover();
        QVERIFY(m_test->storedKeys(QString(m_bed->elementMacs[1]).remove(QLatin1Char(':'))).size() >
                0);
        m_window->Load_Config();
        QTreeWidget* tree = c().TreeView1;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == m_bed->elementMacs[1]) {
                m_window->treeView().selectNode(tree->topLevelItem(i));
            }
        }
        // Also catches a loop that found no node, since nothing would then have put the decoder
        // into the form.
        QCOMPARE(c().lblElementType->text(), QStringLiteral("DECODER"));
        c().txtElementName->setText(QStringLiteral("NO ECHO"));
        // Yes answers the question before the save, Ok the success box. A time-out message would
        // come as a third box, which the last check rules out.
        m_test->boxes().expect(BoxAnswer::Yes);
        m_test->boxes().expect(BoxAnswer::Ok);
        m_window->configSender().Save_Changes();
        QTRY_COMPARE_WITH_TIMEOUT(m_test->boxes().shown().size(), 2, 8000);
        QCOMPARE(m_test->boxes().texts().last(), kSuccess);
        // Well past the reply timer: no time-out follows the success.
        QTest::qWait(3500);
        QCOMPARE(m_test->boxes().shown().size(), 2);
    }

    // Two kinds of route, because the system reports a different error for each and monitoring has
    // to stop on both.
    void monitoringStopsWithAWarning_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("host unreachable") << "unreachable";
        QTest::newRow("administratively prohibited") << "prohibit";
    }

    void monitoringStopsWithAWarning() {
        QFETCH(QString, route);
        QVERIFY(refuseFarAddresses(route));
        QVERIFY(selectFar(kFarEncoderMac));
        m_test->boxes().expect(BoxAnswer::Ok, 300);
        QVERIFY(c().toolbarButton[6]->isEnabled());
        c().toolbarButton[6]->trigger();
        // Waits, as the warning need not have appeared by the time trigger() returns.
        QTRY_COMPARE(m_test->boxes().shown().size(), 1);
        checkWarningNames(kFarEncoderIp);
        // Everything is back to the state before the start: no timer running, no level shown,
        // button 6 ready for another start and button 7 disabled.
        QVERIFY(!c().tmrVolume->isActive());
        QCOMPARE(c().lblVolume->text(), QStringLiteral("-oodBFS"));
        QVERIFY(c().toolbarButton[6]->isEnabled());
        QVERIFY(!c().toolbarButton[7]->isEnabled());
        // Time for a timer still running to send again and bring up a second warning.
        QTest::qWait(300);
        QCOMPARE(m_test->boxes().shown().size(), 1);
    }

    void saveStartsNoReplyTimer() {
        QVERIFY(refuseFarAddresses(QStringLiteral("unreachable")));
        QVERIFY(selectFar(kFarEncoderMac));
        m_test->boxes().expect(BoxAnswer::Yes);
        m_test->boxes().expect(BoxAnswer::Ok);
        m_window->configSender().Save_Changes();
        // Compared without waiting: the question and the warning have both been shown when
        // Save_Changes returns.
        QCOMPARE(m_test->boxes().shown().size(), 2);
        checkWarningNames(kFarEncoderIp);
        QVERIFY(!c().timerRemoteSent->isActive());
        // Long enough for a reply timer started by mistake to run out and add a third box.
        QTest::qWait(3300);
        QCOMPARE(m_test->boxes().shown().size(), 2); // no time-out message
    }

    void attenuationStepIsNotStored() {
        QVERIFY(refuseFarAddresses(QStringLiteral("unreachable")));
        QVERIFY(selectFar(kFarDecoderMac));
        // The scroll bar gets the keyboard focus only in an active window, so the window is shown
        // and activated before the key is pressed.
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        (void)QTest::qWaitForWindowActive(m_window.get());
        QScrollBar* atten = c().scrlAtten;
        atten->setFocus();
        QTRY_VERIFY(atten->hasFocus());
        m_test->boxes().expect(BoxAnswer::Ok);
        // One key press is one attenuation step, which is sent at once. The send fails, so the
        // stored value has to stay at 100.
        QTest::keyClick(atten, Qt::Key_Right);
        QCOMPARE(m_test->boxes().shown().size(), 1);
        checkWarningNames(kFarDecoderIp);
        QCOMPARE(m_test->stored(QString(kFarDecoderMac).remove(QLatin1Char(':')), "att"),
                 QStringLiteral("100"));
    }

    void diagnosticsWindowsDoNotOpen() {
        QVERIFY(refuseFarAddresses(QStringLiteral("unreachable")));
        QVERIFY(selectFar(kFarDecoderMac));
        // The windows are built directly from this context, not opened through the toolbar. The
        // element is named by its database section, the MAC without colons.
        const DiagnosticsContext context{
            m_test->platform(), QString(kFarDecoderMac).remove(QLatin1Char(':')).toStdString(),
            Role::Decoder, m_bed->nmsIp};
        m_test->boxes().expect(BoxAnswer::Ok);
        {
            // Each window has its own scope, so the first is destroyed before the second is made.
            StatisticsWindow window(context, m_window.get());
            window.run();
            QVERIFY(!window.isVisible());
        }
        checkWarningNames(kFarDecoderIp);
        m_test->boxes().expect(BoxAnswer::Ok);
        {
            AdjustWindow window(context, m_window.get());
            window.run();
        }
        // One warning from each window; a second one from either would make three.
        QCOMPARE(m_test->boxes().shown().size(), 2);
        checkWarningNames(kFarDecoderIp);
    }
};

QTEST_MAIN(SurvivalNetworkTest)
#include "survival_network_test.moc"
