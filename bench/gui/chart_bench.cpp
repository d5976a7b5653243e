// The cost of one reading on a diagnostics history chart that already holds ten minutes of
// readings at one per second: the history kept, the chart's series and axes updated, and the
// chart painted as the window would paint it. At one reading per second, 10 ms per reading is 1 %
// of a core; the "core_percent_at_1Hz" counter gives the share directly (processor time).
#include "diagnostics/core/statistics_history.h"
#include "diagnostics/history_chart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

using namespace kestrova;

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "chart_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

StatisticsReading readingAt(int second) {
    const auto n = static_cast<std::int32_t>(second);
    return {{n / 7, n * 1000},
            CounterPair{n / 90, n * 8},
            {n / 45, n * 1000},
            static_cast<std::int32_t>(40 * std::sin(second / 5.0))};
}

const std::vector<HistoryChart::Line> kLines = {
    {QStringLiteral("RX frame errors"), Qt::blue},
    {QStringLiteral("PTP errors"), Qt::red},
    {QStringLiteral("Audio errors"), Qt::green},
    {QStringLiteral("Clock difference"), Qt::magenta, true}};

// One reading per iteration; with `paint`, the chart is also drawn into an image of its size.
void readingOnAFullChart(benchmark::State& state) {
    application();
    const bool paint = state.range(0) != 0;
    StatisticsHistory history;
    HistoryChart chart(history.history(), {QStringLiteral("Errors (%)"), 2},
                       {QStringLiteral("Clock difference (nS)"), 0}, kLines, std::nullopt);
    chart.resize(chart.sizeHint());
    int second = 0;
    for (; second < 600; ++second) {
        history.add(second, readingAt(second));
    }
    chart.refresh();
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    const std::clock_t start = std::clock();
    for (auto _ : state) {
        history.add(second, readingAt(second));
        ++second;
        chart.refresh();
        if (paint) {
            QPainter painter(&image);
            chart.render(&painter);
        }
        QCoreApplication::processEvents();
    }
    state.counters["points_per_line"] =
        static_cast<double>(history.history().pointCount(RxFrameErrorRatio));
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    state.counters["core_percent_at_1Hz"] =
        seconds / static_cast<double>(state.iterations()) * 100.0;
}

} // namespace

BENCHMARK(readingOnAFullChart)->Arg(0)->Arg(1)->ArgName("paint")->Unit(benchmark::kMillisecond);
