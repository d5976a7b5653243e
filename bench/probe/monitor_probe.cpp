// The program's CPU share while it monitors an emulated encoder's audio level: the real main
// window polls the encoder every 50 ms for the given seconds, and the probe reads its own CPU
// time. Then the same again with the level meter window open beside it, and the difference.
// Runs inside tools/netbed; started by tools/bench-monitoring.

#include "database/tree_view_panel.h"
#include "diagnostics/diagnostics_panel.h"
#include "diagnostics/level_monitor.h"
#include "diagnostics/level_window.h"
#include "editor/element_view.h"
#include "element/core/mac_text.h"
#include "protocol/nms_endpoint.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"
#include "support/window_controls.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUdpSocket>

#include <cstdio>
#include <ctime>
#include <iterator>

namespace {

// User plus system time of this process, in seconds, to the nanosecond (the /proc tick of 10 ms
// is a tenth of what a 10-second run at 1% uses).
double cpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs the event loop for the given time. QTest::qWait would sleep and wake every 10 ms, and
// that polling would be counted as the program's CPU time.
void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 10;
    const QString nmsIp = qEnvironmentVariable("KESTROVA_NMS_IP");
    const QString encoderIp = qEnvironmentVariable("KESTROVA_ELEMENT_IPS").split(' ').value(0);
    const QString encoderMac = qEnvironmentVariable("KESTROVA_ELEMENT_MACS").split(' ').value(0);
    if (nmsIp.isEmpty() || encoderIp.isEmpty()) {
        std::fprintf(stderr, "monitor-probe: run me inside tools/netbed\n");
        return 2;
    }
    kestrova::testing::TestPlatform tp;
    tp.writeDatabase(
        QStringLiteral("[%1]\nNAME=STUDIO\nIP=%2\nROLE=1\nTX=1\n")
            .arg(QString::fromStdString(kestrova::Encode_MAC(encoderMac.toStdString())),
                 encoderIp));
    kestrova::MainWindow w(tp.platform());
    w.session().setLocalNMSIPAddress(nmsIp);
    if (!w.endpoint().rebind(nmsIp)) {
        std::fprintf(stderr, "monitor-probe: cannot bind %s:2976\n", qPrintable(nmsIp));
        return 1;
    }
    w.show();
    w.Load_Config();
    w.treeView().selectNode(controlsOf(w).TreeView1->topLevelItem(0));
    // Each level report, once the monitor has shown it; counting needs no timer of its own,
    // whose wake-ups would be counted as the program's.
    int readings = 0;
    int reports = 0;
    bool counting = false;
    QString last;
    // Found once: a look-up by name at every report would cost more than the monitor itself.
    const QLabel* volume = controlsOf(w).lblVolume;
    QObject::connect(&w.endpoint(), &kestrova::NmsEndpoint::levelReportArrived, [&] {
        if (!counting) {
            return;
        }
        ++reports;
        last = volume->text();
        if (last != QStringLiteral("-oodBFS")) {
            ++readings;
        }
    });
    // The same window, shown but not monitoring: what the program costs anyway.
    runFor(500);
    const double idleBefore = cpuSeconds();
    runFor(2000);
    const double idleShare = 100.0 * (cpuSeconds() - idleBefore) / 2.0;
    controlsOf(w).toolbarButton[6]->trigger();
    runFor(500); // settle: first replies, neighbour resolved

    // One phase: the CPU share over `seconds` of monitoring, as a percentage of one core.
    const auto measure = [&] {
        reports = 0;
        readings = 0;
        const double before = cpuSeconds();
        QElapsedTimer clock;
        clock.start();
        counting = true;
        runFor(seconds * 1000);
        counting = false;
        return 100.0 * (cpuSeconds() - before) / (static_cast<double>(clock.elapsed()) / 1000.0);
    };
    const double alone = measure();
    std::printf("monitoring %d s at 50 ms: %.2f%% of one core (idle window: %.2f%%); last "
                "reading %s; %d of %d level reports showed a level (%d polls due)\n",
                seconds, alone, idleShare, qPrintable(last), readings, reports, seconds * 20);

    // The same with the level meter window open: it draws every report the monitor shows.
    controlsOf(w).cmdLevelWindow->click();
    kestrova::LevelWindow* meter = w.diagnostics().levelWindow();
    if (!meter || !meter->isVisible()) {
        std::fprintf(stderr, "monitor-probe: the level meter window did not open\n");
        return 1;
    }
    runFor(500);
    const double withMeter = measure();
    std::printf("with the level meter window, steady tone: %.2f%% of one core, %.2f%% more "
                "(goal: 1%% or less); peak readout %s\n",
                withMeter, withMeter - alone,
                qPrintable(meter->findChild<QLabel*>(QStringLiteral("lblLevelPeak"))->text()));

    // A moving level: the emulator's tone changes four times a second (a datagram to its test
    // control channel), so the bar rises, falls and repaints all the time.
    QUdpSocket control;
    const quint16 controlPort =
        static_cast<quint16>(qEnvironmentVariableIntValue("KESTROVA_ELEMENT_CONTROL_PORT"));
    const double tones[] = {-6, -30, -14, -45, -2, -20, -9, -60};
    int tone = 0;
    QTimer mover;
    QObject::connect(&mover, &QTimer::timeout, [&] {
        control.writeDatagram(QByteArrayLiteral("SET tone-dbfs=") +
                                  QByteArray::number(tones[tone++ % std::size(tones)]),
                              QHostAddress(encoderIp), controlPort);
    });
    mover.start(250);
    meter->close();
    runFor(500);
    const double aloneMoving = measure();
    controlsOf(w).cmdLevelWindow->click();
    runFor(500);
    const double withMeterMoving = measure();
    mover.stop();
    std::printf("moving level: monitoring alone %.2f%%, with the level meter window %.2f%% of "
                "one core, %.2f%% more (goal: 1%% or less)\n",
                aloneMoving, withMeterMoving, withMeterMoving - aloneMoving);
    controlsOf(w).toolbarButton[7]->trigger();
    return 0;
}
