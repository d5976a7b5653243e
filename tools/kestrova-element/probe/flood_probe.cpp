// How many datagrams a second the program's NMS endpoint absorbs while its main window stays
// responsive. The main window runs with its endpoint bound in the NMS namespace; a small widget
// in it is asked to repaint every 50 ms, and the gaps between its paint events are recorded
// while the emulator's flood mode, in the stranger's namespace, sends at rising rates. Runs
// inside tools/netbed; started by tools/bench-flood.

#include "platform/udp_endpoint.h"
#include "protocol/nms_endpoint.h"
#include "session/session.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"
#include "support/window_controls.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QMap>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kRepaintMs = 50;
constexpr qint64 kResponsiveMs = 100;

// Records when it is painted.
class PaintProbe : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<qint64> paints; // milliseconds on the clock

    void start() {
        m_clock.start();
        paints.clear();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), (++m_frames % 2) ? Qt::black : Qt::white);
        if (m_clock.isValid()) {
            paints.push_back(m_clock.elapsed());
        }
    }

private:
    QElapsedTimer m_clock;
    int m_frames = 0;
};

struct Step {
    long long offered = 0; // rate asked for, 0 = as fast as possible
    double sentRate = 0;   // what the flooder achieved
    long long sent = 0;
    long long arrived = 0;
    double floodSeconds = 0;
    double backlogSeconds = 0; // datagrams still being delivered or handled after the flood
    qint64 worstGapMs = 0;
    qint64 p99GapMs = 0;
    int slowGaps = 0; // gaps of 100 ms or more
    int paints = 0;
    long long boxes = 0;

    // Datagrams delivered per second from the flood's start until the program was done.
    double absorbed() const {
        const double busy = floodSeconds + backlogSeconds;
        return busy > 0 ? static_cast<double>(arrived) / busy : 0;
    }
};

// What the program did since the step began, on the step's clock.
struct Tally {
    QElapsedTimer clock;
    long long arrived = 0;
    long long boxes = 0;
    qint64 lastEventMs = 0; // the last delivery or box

    void restart() {
        clock.start();
        arrived = 0;
        boxes = 0;
        lastEventMs = 0;
    }
    void event(long long& count) {
        ++count;
        lastEventMs = clock.elapsed();
    }
};

QMap<QString, QString> keyValues(const QByteArray& text) {
    QMap<QString, QString> values;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            values.insert(QString::fromLatin1(line.left(equals)),
                          QString::fromLatin1(line.mid(equals + 1)));
        }
    }
    return values;
}

void fillGaps(Step& step, const std::vector<qint64>& paints, qint64 untilMs) {
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < paints.size(); ++i) {
        gaps.push_back(paints[i] - paints[i - 1]);
    }
    // A paint still awaited at the end counts as a gap up to then.
    if (!paints.empty()) {
        gaps.push_back(untilMs - paints.back());
    } else {
        gaps.push_back(untilMs);
    }
    std::sort(gaps.begin(), gaps.end());
    step.worstGapMs = gaps.back();
    step.p99GapMs = gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
    step.slowGaps = static_cast<int>(
        std::count_if(gaps.begin(), gaps.end(), [](qint64 gap) { return gap >= kResponsiveMs; }));
    step.paints = static_cast<int>(paints.size());
}

Step runStep(PaintProbe& probe, Tally& tally, kestrova::testing::FakeMessageBoxes& boxes,
             long long rate, double seconds, const QString& kinds) {
    Step step;
    step.offered = rate;
    boxes.clear();
    QProcess flood;
    flood.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    flood.start(QStringLiteral("ip"),
                {"netns", "exec", qEnvironmentVariable("KESTROVA_STRANGER_NS"),
                 qEnvironmentVariable("KESTROVA_EMULATOR"), "--flood", "--target",
                 qEnvironmentVariable("KESTROVA_NMS_IP"), "--source",
                 qEnvironmentVariable("KESTROVA_STRANGER_IP"), "--ports", "2976", "--kinds", kinds,
                 "--rate", QString::number(rate), "--seconds", QString::number(seconds)});
    if (!flood.waitForStarted()) {
        std::fprintf(stderr, "cannot start the flooder\n");
        return step;
    }
    tally.restart();
    probe.start();
    // The step ends once the flood is over and nothing has been delivered or shown for half a
    // second: records queued in the program are handled after the flood (at most ten minutes).
    const QDeadlineTimer limit(600000);
    while (!limit.hasExpired() && (flood.state() != QProcess::NotRunning ||
                                   tally.clock.elapsed() - tally.lastEventMs < 500)) {
        QTest::qWait(20);
    }
    fillGaps(step, probe.paints, tally.clock.elapsed());
    const QMap<QString, QString> summary = keyValues(flood.readAllStandardOutput());
    step.sent = summary.value(QStringLiteral("sent")).toLongLong();
    step.sentRate = summary.value(QStringLiteral("rate")).toDouble();
    step.floodSeconds = summary.value(QStringLiteral("seconds")).toDouble();
    step.arrived = tally.arrived;
    step.boxes = tally.boxes;
    step.backlogSeconds =
        std::max(0.0, static_cast<double>(tally.lastEventMs) / 1000.0 - step.floodSeconds);
    return step;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    double seconds = 3.0;
    QString kinds = QStringLiteral("random,foreign");
    QList<long long> rates = {1000, 2000, 5000, 10000, 20000, 50000, 100000, 0};
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--seconds")) {
            seconds = arguments[i + 1].toDouble();
        } else if (arguments[i] == QLatin1String("--kinds")) {
            kinds = arguments[i + 1];
        } else if (arguments[i] == QLatin1String("--rates")) {
            rates.clear();
            for (const QString& rate : arguments[i + 1].split(QLatin1Char(','))) {
                rates.append(rate.toLongLong());
            }
        }
    }
    if (qEnvironmentVariable("KESTROVA_NETBED") != QLatin1String("1") ||
        qEnvironmentVariable("KESTROVA_STRANGER_NS").isEmpty() || seconds <= 0) {
        std::fprintf(stderr, "usage: tools/bench-flood (runs this inside tools/netbed)\n");
        return 2;
    }

    kestrova::testing::TestPlatform test;
    kestrova::MainWindow window(test.platform());
    window.session().setLocalNMSIPAddress(qEnvironmentVariable("KESTROVA_NMS_IP"));
    if (!window.endpoint().rebind(window.session().strLocalNMSIPAddress())) {
        std::fprintf(stderr, "cannot bind port 2976: %s\n",
                     qPrintable(window.endpoint().udpClient().errorString()));
        return 1;
    }
    window.show();
    // The elements found and one selected, as the operator works: the sender check of every
    // feedback record and level report then reads the selected element's address.
    window.Auto_Discover();
    QTreeWidget* tree = controlsOf(window).TreeView1;
    if (tree->topLevelItemCount() > 0) {
        QTreeWidgetItem* item = tree->topLevelItem(tree->topLevelItemCount() - 1);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
    }
    const QString selected = controlsOf(window).lblElementMAC->text();
    Tally tally;
    QObject::connect(&window.endpoint().udpClient(), &kestrova::UdpEndpoint::datagramArrived,
                     [&tally] { tally.event(tally.arrived); });
    test.boxes().onShow([&tally](const kestrova::testing::ShownBox&) { tally.event(tally.boxes); });
    auto* probe = new PaintProbe(&window);
    probe->setGeometry(0, 0, 16, 16);
    probe->show();
    probe->raise();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, probe, [probe] { probe->update(); });
    repaint.start(kRepaintMs);
    QTest::qWait(500);

    std::printf("NMS endpoint under a flood of %s datagrams at port 2976, %.1f s a step;\n"
                "%d elements listed, %s selected; the main window is asked to repaint every\n"
                "%d ms (QPA platform %s)\n",
                qPrintable(kinds), seconds, tree->topLevelItemCount(), qPrintable(selected),
                kRepaintMs, qPrintable(QGuiApplication::platformName()));
    std::printf("%9s %9s %9s %8s %9s %8s %11s %8s %6s %5s\n", "asked/s", "sent/s", "arrived",
                "lost", "backlog s", "boxes", "absorbed/s", "worst ms", "p99 ms", ">=100");
    // A step without flood first: the window's own rhythm.
    {
        probe->start();
        QTest::qWait(static_cast<int>(seconds * 1000));
        Step idle;
        fillGaps(idle, probe->paints, static_cast<qint64>(seconds * 1000));
        std::printf("%9s %9s %9s %8s %9s %8s %11s %8lld %6lld %5d\n", "idle", "-", "-", "-", "-",
                    "-", "-", static_cast<long long>(idle.worstGapMs),
                    static_cast<long long>(idle.p99GapMs), idle.slowGaps);
    }
    std::optional<Step> best;
    for (const long long rate : rates) {
        const Step step = runStep(*probe, tally, test.boxes(), rate, seconds, kinds);
        const QString asked = rate > 0 ? QString::number(rate) : QStringLiteral("max");
        std::printf("%9s %9.0f %9lld %8lld %9.1f %8lld %11.0f %8lld %6lld %5d\n", qPrintable(asked),
                    step.sentRate, step.arrived, step.sent - step.arrived, step.backlogSeconds,
                    step.boxes, step.absorbed(), static_cast<long long>(step.worstGapMs),
                    static_cast<long long>(step.p99GapMs), step.slowGaps);
        std::fflush(stdout);
        if (step.worstGapMs < kResponsiveMs && step.sent > 0 &&
            (!best || step.absorbed() > best->absorbed())) {
            best = step;
        }
    }
    std::printf(
        "(arrived: delivered by the endpoint; lost: dropped by the kernel on a full socket\n"
        "buffer; backlog: delivering and handling that went on after the flood ended;\n"
        "absorbed: arrived over flood time plus backlog; gaps between paints, in ms)\n");
    if (!best) {
        std::printf("at no rate tried did every paint gap stay under %lld ms\n",
                    static_cast<long long>(kResponsiveMs));
    } else {
        std::printf("highest rate absorbed with every paint gap under %lld ms: %.0f datagrams/s "
                    "(asked %s, backlog %.1f s)\n",
                    static_cast<long long>(kResponsiveMs), best->absorbed(),
                    best->offered > 0 ? qPrintable(QString::number(best->offered))
                                      : "as fast as possible",
                    best->backlogSeconds);
    }
    return 0;
}
