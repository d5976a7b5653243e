// The longest time the program's event loop is held up: a 10 ms timer ticks beside the main
// window, and the largest gap between two of its ticks is taken during (a) a visible ping to an
// absent address, (b) the configuration of a decoder that ignores ICMP echo, (c) the MAC wait for
// an element that answers nothing, (d) the discovery of every element of the bed. With element
// health polling on, also the window's CPU share while it stands idle with the health window
// open. Runs inside tools/netbed (element 2 a decoder); started by tools/bench-stall.

#include "database/tree_view_panel.h"
#include "editor/element_view.h"
#include "health/health_collector.h"
#include "protocol/config_sender.h"
#include "protocol/nms_endpoint.h"
#include "protocol/waiting_window.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"
#include "support/window_controls.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

constexpr int kProbeMs = 10;
constexpr int kMacWaitSpanMs = 8000;
constexpr int kIdleSpanMs = 60000;

// User and system time this process has used, in seconds.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Ticks every 10 ms and keeps the longest gap between two ticks.
class StallProbe {
public:
    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kProbeMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            if (now - m_last > m_longest) {
                m_longest = now - m_last;
                m_longestAt = m_last;
            }
            m_last = now;
        });
    }
    // Runs the scenario (which may wait in nested loops) and returns the longest gap in ms.
    double measure(const std::function<void()>& scenario) {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
        scenario();
        m_timer.stop();
        return static_cast<double>(m_longest) / 1e6;
    }
    // When the longest gap began, in ms after the start of the scenario.
    double longestAtMs() const { return static_cast<double>(m_longestAt) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestAt = 0;
};

void waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QTest::qWait(5);
    }
}

bool selectNode(MainWindow& window, const QString& mac) {
    QTreeWidget* tree = controlsOf(window).TreeView1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == mac) {
            window.treeView().selectNode(tree->topLevelItem(i));
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString nmsIp = qEnvironmentVariable("KESTROVA_NMS_IP");
    const QString absentIp = qEnvironmentVariable("KESTROVA_ABSENT_IP");
    const QStringList macs = qEnvironmentVariable("KESTROVA_ELEMENT_MACS").split(QLatin1Char(' '));
    const QStringList namespaces =
        qEnvironmentVariable("KESTROVA_ELEMENT_NAMESPACES").split(QLatin1Char(' '));
    if (nmsIp.isEmpty() || macs.size() < 2) {
        std::fprintf(stderr, "stall-probe: runs inside tools/netbed with two elements or more\n");
        return 2;
    }
    TestPlatform test;
    MainWindow window(test.platform());
    window.session().setLocalNMSIPAddress(nmsIp);
    if (!window.endpoint().rebind(nmsIp)) {
        std::fprintf(stderr, "stall-probe: cannot bind the NMS endpoint on %s\n",
                     qPrintable(nmsIp));
        return 1;
    }
    window.show();
    // KESTROVA_STALL_HEALTH=1: every measurement with element health polling on (every stored
    // element echoed every 5 s), and one more of the polling alone.
    const bool health = qEnvironmentVariableIntValue("KESTROVA_STALL_HEALTH") == 1;
    if (health) {
        window.health().setWatching(true);
    }
    // The first paint of the window is no network wait: it is over before measuring.
    QTest::qWait(500);
    StallProbe probe;

    const double ping = probe.measure([&] {
        controlsOf(window).txtElementIP->setText(absentIp);
        controlsOf(window).cmdPing->click();
        waitUntil([&] { return controlsOf(window).cmdPing->text() != QLatin1String("Trying..."); },
                  6000);
    });

    const double discovery = probe.measure([&] { window.Auto_Discover(); });
    const double discoveryGapAt = probe.longestAtMs();
    const int found = controlsOf(window).TreeView1->topLevelItemCount();
    // The rebuild that ends discovery, alone: no network in it.
    const double rebuild = probe.measure([&] {
        window.Load_Config();
        QTest::qWait(100);
    });

    QProcess::execute(QStringLiteral("ip"),
                      {QStringLiteral("netns"), QStringLiteral("exec"), namespaces.value(1),
                       QStringLiteral("sysctl"), QStringLiteral("-qw"),
                       QStringLiteral("net.ipv4.icmp_echo_ignore_all=1")});
    selectNode(window, macs[1]);
    const double configuration = probe.measure([&] {
        test.boxes().expect(BoxAnswer::Yes);
        test.boxes().expect(BoxAnswer::Ok);
        window.configSender().Save_Changes();
        waitUntil([&] { return test.boxes().shown().size() >= 2; }, 10000);
        QTest::qWait(3500); // past the reply timer
    });
    const QString outcome = test.boxes().texts().value(1);

    const double macWait = probe.measure([&] {
        whenModalOpens(QStringLiteral("frmWaiting"), [](QWidget* waiting) {
            QTimer::singleShot(kMacWaitSpanMs, waiting, [waiting] { waiting->close(); });
        });
        WaitingWindow waiting(window.platform(), window.notices(), absentIp, 20);
        waiting.run();
    });

    // A second discovery once every element's entry went stale: the kernel checks each again.
    const QStringList ips = qEnvironmentVariable("KESTROVA_ELEMENT_IPS").split(QLatin1Char(' '));
    for (int i = 0; i < ips.size() && i < macs.size(); ++i) {
        QProcess::execute(QStringLiteral("ip"),
                          {QStringLiteral("neigh"), QStringLiteral("replace"), ips[i],
                           QStringLiteral("lladdr"), macs[i], QStringLiteral("dev"),
                           QStringLiteral("eth0"), QStringLiteral("nud"), QStringLiteral("stale")});
    }
    QTest::qWait(3500);
    QElapsedTimer rediscoveryClock;
    rediscoveryClock.start();
    test.boxes().expect(BoxAnswer::Yes); // the database is replaced
    const double rediscovery = probe.measure([&] { window.Auto_Discover(); });
    const qint64 rediscoveryMs = rediscoveryClock.elapsed();
    const int refound = controlsOf(window).TreeView1->topLevelItemCount();

    const double polling = health ? probe.measure([&] { QTest::qWait(20000); }) : 0.0;
    // The window left alone with its health window open: the share of one core it takes.
    double idleCpuPercent = 0.0;
    if (health) {
        window.findChild<QAction*>(QStringLiteral("Toolbar1_10"))->trigger();
        QTest::qWait(1000);
        std::fprintf(stderr, "stall-probe: idle with the health window open\n");
        const double before = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        // The event loop alone: QTest::qWait would wake every few milliseconds on its own.
        QEventLoop alone;
        QTimer::singleShot(kIdleSpanMs, &alone, &QEventLoop::quit);
        alone.exec();
        idleCpuPercent =
            (cpuSeconds() - before) * 100.0 / (static_cast<double>(idle.elapsed()) / 1000.0);
    }

    std::printf("Longest gap of a %d ms timer on the event loop (goal: 50 ms or less)%s\n",
                kProbeMs, health ? ", element health polling on" : "");
    std::printf("  (a) visible ping to an absent address       %8.1f ms\n", ping);
    std::printf("  (b) configuration, element ignores echo     %8.1f ms  (%s)\n", configuration,
                qPrintable(outcome.left(40)));
    std::printf("  (c) MAC wait for a silent element (%d s)     %8.1f ms\n", kMacWaitSpanMs / 1000,
                macWait);
    std::printf("  (d) discovery of %d elements                 %8.1f ms  (%d listed)\n",
                static_cast<int>(macs.size()), discovery, found);
    std::printf("      the longest gap began %.0f ms after the start\n", discoveryGapAt);
    std::printf("      of which the list rebuild alone          %8.1f ms\n", rebuild);
    std::printf(
        "  (e) rediscovery, every entry stale          %8.1f ms  (%d listed, %lld ms in all)\n",
        rediscovery, refound, static_cast<long long>(rediscoveryMs));
    if (health) {
        std::printf("  (f) health polling of %d elements, 20 s     %8.1f ms\n",
                    static_cast<int>(window.health().table().entries().size()), polling);
        std::printf(
            "  (g) idle, health window open, %d s: %.2f %% of one core (goal: 1 %% or less)\n",
            kIdleSpanMs / 1000, idleCpuPercent);
    }
    return 0;
}
