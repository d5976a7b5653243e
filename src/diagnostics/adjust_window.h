#pragma once

#include "diagnostics/core/reading_history.h"
#include "diagnostics/diagnostics_context.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace kestrova {

class DiagnosticsLink;
class HistoryChart;

// frmAdjust: a SFN decoder's measured network latency, its additional delay and auto servo.
class AdjustWindow : public QDialog {
    Q_OBJECT
public:
    explicit AdjustWindow(const DiagnosticsContext& context, QWidget* parent = nullptr);
    ~AdjustWindow() override;
    // Loads and shows the window modally; returns when it is closed. When loading fails the
    // program ends (and, where the exit returns, the window is never shown).
    void run();

    static constexpr int kDelayMinimum = 0;
    static constexpr int kDelayMaximum = 25000; // positions of 100 ns

    std::int32_t AdditionalDelayNs = 0;
    bool UnsavedParameters = false;
    // Values of the last processed reply.
    double UDP_Response_PTP_Additional_Delay = 0; // slider positions, clamped, unrounded
    std::uint8_t UDP_Response_PTP_Auto_Servo = 0;
    std::int32_t UDP_Response_PTP_Propagation_Delay_Average = 0; // compensated, ns
    std::int32_t UDP_Response_PTP_Propagation_Delay_Minimum = 0;
    std::int32_t UDP_Response_PTP_Propagation_Delay_Maximum = 0;

protected:
    void done(int result) override;

private:
    void buildWindow();
    QWidget* buildAdjustments();
    QWidget* buildMeasurements();
    void connectControls();
    // Load's first steps: captions, stored settings; the link then binds and sends.
    void load();
    void refresh();
    void resetCounters();
    void setDelay();
    void stopAutoRefresh();
    void updateDelayDisplay();
    void processReply(const QByteArray& datagram);
    void showRetrievalError();
    QWidget* buildChart();
    // A processed reply's point on the chart: the average latency and the clock difference.
    void addReading(std::int32_t clockDifference);
    void showDelaySetting();

    DiagnosticsContext m_context;
    DiagnosticsLink* m_link = nullptr;
    QLabel* m_lblAdditionalDelay = nullptr;
    QScrollBar* m_scrlAdditionalDelay = nullptr;
    QPushButton* m_cmdSet = nullptr;
    QCheckBox* m_chkAutoServo = nullptr;
    QCheckBox* m_chkAutoClear = nullptr;
    QPushButton* m_cmdRefresh = nullptr;
    QCheckBox* m_chkAutoUpdate = nullptr;
    QPushButton* m_cmdResetStats = nullptr;
    QLabel* m_lblCurrentDelayMIN = nullptr;
    QLabel* m_lblCurrentDelayMAX = nullptr;
    QLabel* m_lblCurrentDelayAVG = nullptr;
    QLabel* m_lblFixedLatencyMAC = nullptr;
    QLabel* m_lblFixedLatencyAUDIO = nullptr;
    QLabel* m_lblDelaySumMIN = nullptr;
    QLabel* m_lblDelaySumMAX = nullptr;
    QLabel* m_lblDelaySumAVG = nullptr;
    QTimer* m_Timer1 = nullptr;
    QTimer* m_Timer2 = nullptr;
    // The measured latency and the clock difference over the window's life.
    ReadingHistory m_history{2};
    HistoryChart* m_chart = nullptr;
};

} // namespace kestrova
