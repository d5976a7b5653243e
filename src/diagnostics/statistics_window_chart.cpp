// frmStatistics's history chart beside the counters and its automatic refresh.
#include "diagnostics/history_chart.h"
#include "diagnostics/statistics_window.h"

#include <QCheckBox>
#include <QTimer>

namespace kestrova {

// Creates the check box and the timer as well as the chart, but returns only the chart;
// buildWindow places the check box beside the buttons.
QWidget* StatisticsWindow::buildChart() {
    m_chart = new HistoryChart(m_history.history(), {QStringLiteral("Errors (%)"), 2},
                               {QStringLiteral("Clock difference (nS)"), 0},
                               {{QStringLiteral("RX frame errors"), QColor(31, 119, 180)},
                                {QStringLiteral("PTP errors"), QColor(255, 127, 14)},
                                {QStringLiteral("Audio errors"), QColor(44, 160, 44)},
                                {QStringLiteral("Clock difference"), QColor(148, 103, 189), true}},
                               std::nullopt, this);
    m_chart->setObjectName(QStringLiteral("chartStatsHistory"));
    // Beside the counters, as tall as they are; wide enough for the legend's four names.
    m_chart->setMinimumSize(420, 260);

    m_chkStatsAuto = new QCheckBox(QStringLiteral("Auto refresh (1 s)"), this);
    m_chkStatsAuto->setObjectName(QStringLiteral("chkStatsAuto"));
    m_autoRefresh = new QTimer(this);
    m_autoRefresh->setObjectName(QStringLiteral("tmrStatsAuto"));
    m_autoRefresh->setInterval(1000);
    // A started QTimer first fires after a full interval, so ticking the box brings a reading one
    // second later, not at once.
    connect(m_autoRefresh, &QTimer::timeout, this, [this] { refresh(); });
    connect(m_chkStatsAuto, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            m_autoRefresh->start();
        } else {
            m_autoRefresh->stop();
        }
    });
    return m_chart;
}

// Clearing the box stops the timer through toggled, but that signal comes only on a change. The
// explicit stop covers a box that is already clear.
void StatisticsWindow::stopAutoRefresh() {
    m_chkStatsAuto->setChecked(false);
    m_autoRefresh->stop();
}

// Records the values showReadout has just stored. Each pair is errors first, then good frames: 5
// bad and 95 good go in as {5, 95}.
void StatisticsWindow::addReading(bool sfn) {
    StatisticsReading reading{{UDP_Response_Rx_Frames_Err, UDP_Response_Rx_Frames_OK},
                              std::nullopt,
                              {UDP_Response_Rx_Audio_Frames_Err, UDP_Response_Rx_Audio_Frames_OK},
                              std::nullopt};
    // Without sfn the PTP pair and the clock difference stay empty instead of being recorded as
    // zeros.
    if (sfn) {
        reading.ptpSync = CounterPair{UDP_Response_PTP_Sync_Err, UDP_Response_PTP_Sync_OK};
        reading.clockDifference = UDP_Response_PTP_Sync_Value;
    }
    m_history.add(m_chart->now(), reading);
    m_chart->refresh();
}

} // namespace kestrova
