#pragma once

#include "diagnostics/core/statistics_history.h"
#include "diagnostics/diagnostics_context.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace kestrova {

class DiagnosticsLink;
struct StatisticsReadout;
class HistoryChart;

// frmStatistics: fetches the selected element's traffic and PTP counters over port 2978 and
// can reset them.
class StatisticsWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatisticsWindow(const DiagnosticsContext& context, QWidget* parent = nullptr);
    ~StatisticsWindow() override;
    // Loads and shows the window modally; returns when it is closed. When loading fails the
    // program ends (and, where the exit returns, the window is never shown).
    void run();

    // Values of the last reply.
    std::int32_t UDP_Response_Tx_Frames_OK = 0;
    std::int32_t UDP_Response_Rx_Frames_OK = 0;
    std::int32_t UDP_Response_Tx_Frames_Err = 0;
    std::int32_t UDP_Response_Rx_Frames_Err = 0;
    std::int32_t UDP_Response_PTP_Sync_OK = 0;
    std::int32_t UDP_Response_PTP_Sync_Err = 0;
    std::int32_t UDP_Response_PTP_Sync_Value = 0;
    std::int32_t UDP_Response_PTP_Sync_Latency = 0; // measured delay as shown
    std::int32_t UDP_Response_Rx_Audio_Frames_OK = 0;
    std::int32_t UDP_Response_Rx_Audio_Frames_Err = 0;
    std::int32_t UDP_Response_Additional_Latency = 0;
    float UDP_Response_Tx_Frames_Err_Ratio = 0;
    float UDP_Response_Rx_Frames_Err_Ratio = 0;
    float UDP_Response_Rx_Audio_Frames_Err_Ratio = 0;

protected:
    void done(int result) override;

private:
    void buildWindow();
    static QByteArray getStats();
    bool refresh();
    void resetCounters();
    void processReply(const QByteArray& datagram);
    // The lines of a reply into the labels and the values above.
    void showReadout(const StatisticsReadout& readout);
    void showRetrievalError();
    QWidget* buildChart();
    void addReading(bool sfn);
    void stopAutoRefresh();

    DiagnosticsContext m_context;
    DiagnosticsLink* m_link = nullptr;
    QGroupBox* m_frmStats = nullptr;
    QLabel* m_lblMACTxOK = nullptr;
    QLabel* m_lblMACRxOK = nullptr;
    QLabel* m_lblMACTxErr = nullptr;
    QLabel* m_lblMACRxErr = nullptr;
    QLabel* m_lblPTPRxOK = nullptr;
    QLabel* m_lblPTPRxErr = nullptr;
    QLabel* m_lblPTPClkAdj = nullptr;
    QLabel* m_lblPTPLatency = nullptr;
    QLabel* m_lblAudioRxFramesOK = nullptr;
    QLabel* m_lblAudioRxFramesErr = nullptr;
    QPushButton* m_cmdRefreshStats = nullptr;
    QPushButton* m_cmdResetStats = nullptr;
    // The history chart under the counters, and its auto refresh.
    StatisticsHistory m_history;
    HistoryChart* m_chart = nullptr;
    QCheckBox* m_chkStatsAuto = nullptr;
    QTimer* m_autoRefresh = nullptr;
};

} // namespace kestrova
