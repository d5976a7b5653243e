// frmAdjust's history chart: the measured latency and the PTP clock difference of each reading,
// with the delay setting as a level line.
#include "diagnostics/adjust_window.h"
#include "diagnostics/history_chart.h"

namespace kestrova {

namespace {

enum SfnQuantity : std::size_t { NetworkLatency, ClockDifference };

const HistoryChart::Line kDelaySetting{QStringLiteral("Delay setting"), QColor(127, 127, 127)};

double microseconds(std::int32_t nanoseconds) {
    return nanoseconds / 1000.0;
}

} // namespace

QWidget* AdjustWindow::buildChart() {
    m_chart = new HistoryChart(m_history, {QStringLiteral("Latency (uS)"), 1},
                               {QStringLiteral("Clock difference (nS)"), 0},
                               {{QStringLiteral("Latency (AVG)"), QColor(31, 119, 180)},
                                {QStringLiteral("Clock difference"), QColor(148, 103, 189), true}},
                               kDelaySetting, this);
    m_chart->setObjectName(QStringLiteral("chartSfnHistory"));
    // Beside the two groups: narrower than under counters, as tall as the groups.
    m_chart->setMinimumSize(340, 260);
    return m_chart;
}

void AdjustWindow::showDelaySetting() {
    m_chart->setLevel(microseconds(AdditionalDelayNs));
}

void AdjustWindow::addReading(std::int32_t clockDifference) {
    m_history.add(m_chart->now(), {{microseconds(UDP_Response_PTP_Propagation_Delay_Average)},
                                   {double(clockDifference)}});
    m_chart->refresh();
}

} // namespace kestrova
