// The program's CPU share while it monitors an emulated encoder's audio level: the real main
// window polls the encoder every 50 ms for the given seconds, and the probe reads its own CPU
// time from /proc. Runs inside tools/netbed; started by tools/bench-monitoring.

#include "database/core/mac_text.h"
#include "editor/element_view.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// User plus system time of this process, in seconds.
double cpuSeconds() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    // Fields after the command name, which ends with the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble();
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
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
    w.strLocalNMSIPAddress = nmsIp;
    if (!w.endpoint().rebind(nmsIp)) {
        std::fprintf(stderr, "monitor-probe: cannot bind %s:2976\n", qPrintable(nmsIp));
        return 1;
    }
    w.show();
    w.Load_Config();
    w.elementView().selectNode(w.controls().TreeView1->topLevelItem(0));
    int readings = 0;
    QString last;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (w.controls().lblVolume->text() != QStringLiteral("-oodBFS")) {
            ++readings;
        }
        last = w.controls().lblVolume->text();
    });
    w.controls().toolbarButton[6]->trigger();
    QTest::qWait(500); // settle: first replies, neighbour resolved
    const double cpuBefore = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    sampler.start(50);
    QTest::qWait(seconds * 1000);
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
    w.controls().toolbarButton[7]->trigger();
    std::printf("monitoring %.1f s at 50 ms: CPU %.3f s = %.1f%% of one core; last reading %s; "
                "%d of %d samples showed a level\n",
                wall, cpu, 100.0 * cpu / wall, qPrintable(last), readings,
                static_cast<int>(wall * 20));
    return 0;
}
