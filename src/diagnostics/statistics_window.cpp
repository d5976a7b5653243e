#include "diagnostics/statistics_window.h"

#include "diagnostics/core/diag_protocol.h"
#include "diagnostics/diagnostics_window_link.h"
#include "diagnostics/history_chart.h"
#include "eventlog/event_record.h"
#include "platform/message_boxes.h"
#include "platform/notices.h"
#include "platform/opening_size.h"
#include "platform/program_exit.h"
#include "text/diagnostics_window_text.h"
#include "text/stored_number.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace kestrova {

namespace {

const QString kNoValue = QStringLiteral("-");

QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(kNoValue, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for a full 32-bit count with its ratio, so the window does not jump as values grow.
    label->setMinimumWidth(
        label->fontMetrics().horizontalAdvance(QStringLiteral("-2147483648 (100%)")));
    return label;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text,
                    const QString& toolTip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(toolTip);
    b->setAutoDefault(false);
    return b;
}

QString number(std::int32_t value) {
    return QString::number(value);
}

QString withRatio(std::int32_t bad, float ratio) {
    return QStringLiteral("%1 (%2%)").arg(number(bad), formatRatio(ratio));
}

} // namespace

StatisticsWindow::StatisticsWindow(const DiagnosticsContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("frmStatistics"));
    m_link = new DiagnosticsLink(context, QStringLiteral("udpClient2"), this);
    connect(m_link, &DiagnosticsLink::replyArrived, this, &StatisticsWindow::processReply);
    buildWindow();
}

StatisticsWindow::~StatisticsWindow() = default;

void StatisticsWindow::buildWindow() {
    setWindowTitle(QStringLiteral("Statistics"));
    m_frmStats = new QGroupBox(QStringLiteral("[DEVICE]"), this);
    m_frmStats->setObjectName(QStringLiteral("frmStats"));
    auto* grid = new QGridLayout(m_frmStats);
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);

    struct Row {
        const char* caption;
        QLabel** value;
        const char* name;
    };
    const Row rows[] = {
        {"Good TX Frames:", &m_lblMACTxOK, "lblMACTxOK"},
        {"Good RX Frames:", &m_lblMACRxOK, "lblMACRxOK"},
        {"Bad TX Frames:", &m_lblMACTxErr, "lblMACTxErr"},
        {"Bad RX Frames:", &m_lblMACRxErr, "lblMACRxErr"},
        {"Good PTP Sync:", &m_lblPTPRxOK, "lblPTPRxOK"},
        {"Bad PTP Sync:", &m_lblPTPRxErr, "lblPTPRxErr"},
        {"Clock Difference:", &m_lblPTPClkAdj, "lblPTPClkAdj"},
        {"Measured delay:", &m_lblPTPLatency, "lblPTPLatency"},
        {"OK Audio Frames:", &m_lblAudioRxFramesOK, "lblAudioRxFramesOK"},
        {"Bad Audio Frames:", &m_lblAudioRxFramesErr, "lblAudioRxFramesErr"},
    };
    int row = 0;
    for (const Row& r : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(r.caption), m_frmStats), row, 0,
                        Qt::AlignRight);
        *r.value = valueLabel(m_frmStats, r.name);
        grid->addWidget(*r.value, row, 1);
        ++row;
    }

    m_cmdRefreshStats = button(this, "cmdRefreshStats", QStringLiteral("&Refresh"),
                               QStringLiteral("Fetch counters"));
    m_cmdResetStats = button(this, "cmdResetStats", QStringLiteral("&Clear"),
                             QStringLiteral("Reset counters to zero"));
    connect(m_cmdRefreshStats, &QPushButton::clicked, this, [this] { refresh(); });
    connect(m_cmdResetStats, &QPushButton::clicked, this, &StatisticsWindow::resetCounters);

    QWidget* chart = buildChart();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chkStatsAuto);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdRefreshStats);
    buttons->addWidget(m_cmdResetStats);

    // The chart beside the counters, as tall as they are: under them it would have too little
    // height on a laptop screen at a large scale for its axes' labels.
    auto* counters = new QVBoxLayout;
    counters->addWidget(m_frmStats);
    counters->addStretch(1);
    counters->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(counters);
    layout->addWidget(chart, 1);
    resize(openingSize(*this, sizeHint()));
}

void StatisticsWindow::run() {
    m_frmStats->setTitle(m_link->read("name", QString()) + QLatin1Char(':'));
    if (m_link->openWindow(getStats(),
                           QStringLiteral("Error 2: Unable to use UDP port 2978: occupied."))) {
        exec();
    }
}

QByteArray StatisticsWindow::getStats() {
    return QByteArray(kGetStatsRequest.data(), kGetStatsRequest.size());
}

bool StatisticsWindow::refresh() {
    // A request that cannot reach the element stops the repetition before its warning.
    return m_link->send(getStats(), [this] { stopAutoRefresh(); });
}

void StatisticsWindow::resetCounters() {
    // No automatic reading while the question is open: one taken then could come back after the
    // reset and join the old counts to the new.
    const bool automatic = m_autoRefresh->isActive();
    m_autoRefresh->stop();
    const BoxAnswer answer = m_context.platform.messageBoxes->show(
        this, BoxIcon::Question, BoxButtons::YesNo, QStringLiteral("Reset counters"),
        QStringLiteral("You will reset all counters to zero.\rAre you sure?"));
    if (answer == BoxAnswer::Yes &&
        m_link->send(QByteArray(kResetStatsRequest.data(), kResetStatsRequest.size()))) {
        m_history.countersReset();
        logEvent(m_context.platform, m_context.section, QStringLiteral("Statistics reset"));
    }
    if (automatic && m_chkStatsAuto->isChecked()) {
        m_autoRefresh->start();
    }
}

void StatisticsWindow::processReply(const QByteArray& datagram) {
    if (datagram.size() > static_cast<qsizetype>(kDiagStatsRecordLength)) {
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    const auto length = static_cast<std::size_t>(datagram.size());
    const auto field = [&](DiagField offset) { return decodeDiagField(bytes, length, offset); };

    UDP_Response_Additional_Latency = field(Additional_Latency);

    UDP_Response_Tx_Frames_OK = field(Tx_Frames_OK);
    m_lblMACTxOK->setText(number(UDP_Response_Tx_Frames_OK));
    UDP_Response_Rx_Frames_OK = field(Rx_Frames_OK);
    m_lblMACRxOK->setText(number(UDP_Response_Rx_Frames_OK));

    // A bad count with its ratio against the good one; false (nothing shown) on overflow.
    const auto showBad = [&](QLabel* label, std::int32_t bad, std::int32_t good, float& ratio) {
        const std::optional<float> computed = errorRatio(bad, good);
        if (!computed) {
            return false;
        }
        ratio = *computed;
        label->setText(withRatio(bad, ratio));
        return true;
    };

    UDP_Response_Tx_Frames_Err = field(Tx_Frames_Err);
    if (!showBad(m_lblMACTxErr, UDP_Response_Tx_Frames_Err, UDP_Response_Tx_Frames_OK,
                 UDP_Response_Tx_Frames_Err_Ratio)) {
        showRetrievalError();
        return;
    }
    UDP_Response_Rx_Frames_Err = field(Rx_Frames_Err);
    if (!showBad(m_lblMACRxErr, UDP_Response_Rx_Frames_Err, UDP_Response_Rx_Frames_OK,
                 UDP_Response_Rx_Frames_Err_Ratio)) {
        showRetrievalError();
        return;
    }

    const std::optional<double> sfn = storedNumber(m_link->read("sfn", QStringLiteral("0")));
    if (!sfn) {
        showRetrievalError();
        return;
    }
    if (*sfn == 1) {
        UDP_Response_PTP_Sync_OK = field(PTP_Sync_OK);
        m_lblPTPRxOK->setText(number(UDP_Response_PTP_Sync_OK));
        UDP_Response_PTP_Sync_Err = field(PTP_Sync_Err);
        m_lblPTPRxErr->setText(number(UDP_Response_PTP_Sync_Err));
        UDP_Response_PTP_Sync_Value = field(PTP_Sync_Value);
        m_lblPTPClkAdj->setText(number(UDP_Response_PTP_Sync_Value) + QStringLiteral(" nS"));
        if (m_context.role == Role::Decoder) {
            const std::optional<std::int32_t> measured =
                checkedAdd(field(PTP_Sync_Latency), UDP_Response_Additional_Latency);
            if (!measured) {
                showRetrievalError();
                return;
            }
            UDP_Response_PTP_Sync_Latency = *measured;
            m_lblPTPLatency->setText(number(*measured) + QStringLiteral(" nS"));
        }
    }

    m_lblAudioRxFramesOK->setText(kNoValue);
    m_lblAudioRxFramesErr->setText(kNoValue);
    UDP_Response_Rx_Audio_Frames_OK = field(Rx_Audio_Frames_OK);
    m_lblAudioRxFramesOK->setText(number(UDP_Response_Rx_Audio_Frames_OK));
    UDP_Response_Rx_Audio_Frames_Err = field(Rx_Audio_Frames_Err);
    if (!showBad(m_lblAudioRxFramesErr, UDP_Response_Rx_Audio_Frames_Err,
                 UDP_Response_Rx_Audio_Frames_OK, UDP_Response_Rx_Audio_Frames_Err_Ratio)) {
        showRetrievalError();
        return;
    }
    addReading(*sfn == 1);
}

void StatisticsWindow::showRetrievalError() {
    // The operator sees the failure before any further request: one box, not one per second.
    m_link->showError(
        BoxIcon::Critical,
        QStringLiteral("Error 5 while retrieving values. Please reset the device and try again."),
        [this] { stopAutoRefresh(); });
}

void StatisticsWindow::done(int result) {
    m_autoRefresh->stop();
    m_link->close(); // port 2978 is free for the next diagnostics window
    QDialog::done(result);
}

} // namespace kestrova
