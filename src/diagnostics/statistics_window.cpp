/*
 * Runs a modal dialog that asks an element for its counters and shows the answers. run() opens the
 * link with the first request, and later requests come from the buttons or the repeat timer.
 * Answers arrive separately, by signal, in processReply, which decodes them, lets showReadout fill
 * the labels and the public value members, and adds a good reading to the history from those
 * members. Closing goes through done(), which stops the timer before it closes the link.
 */
#include "diagnostics/statistics_window.h"

#include "diagnostics/diagnostics_window_link.h"
#include "diagnostics/history_chart.h"
#include "element/core/stored_value.h"
#include "platform/message_boxes.h"
#include "platform/notices.h"
#include "platform/opening_size.h"
#include "platform/program_exit.h"
#include "protocol/core/diag_protocol.h"
#include "protocol/core/event_texts.h"
#include "protocol/core/statistics_readout.h"
#include "protocol/event_record.h"
#include "text/diagnostics_window_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <optional>

namespace kestrova {

namespace {

// Shown until a label gets its first value, and put back on the bad audio label when its line
// comes without one.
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
    // Push buttons in a QDialog are auto-default, so Enter could press one of them; without this a
    // stray Enter might open the reset question.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The reply signal is connected here, before run() opens the link, so the answer to the first
// request already has its receiver. The link is a child of the dialog and is deleted with it.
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
    // The title is a placeholder that run() replaces with the element's name.
    m_frmStats = new QGroupBox(QStringLiteral("[DEVICE]"), this);
    m_frmStats->setObjectName(QStringLiteral("frmStats"));
    auto* grid = new QGridLayout(m_frmStats);
    grid->setHorizontalSpacing(16);
    grid->setColumnStretch(1, 1);

    // Each row holds the address of a label member, so the loop both creates the label and stores
    // it in the window. showReadout depends on all of these being filled before the first reply.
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

    // This call also creates the auto refresh check box and its timer, so it has to come before
    // m_chkStatsAuto is added to the button row.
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
    // Comes last because sizeHint() covers only what the layouts already hold.
    resize(openingSize(*this, sizeHint()));
}

// The element's name is read at each opening. exec() blocks until the dialog closes and is reached
// only when openWindow reports success.
void StatisticsWindow::run() {
    m_frmStats->setTitle(m_link->read("name") + QLatin1Char(':'));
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

// Clears the element's counters after a confirmation, with the automatic refresh paused around the
// question and the request.
void StatisticsWindow::resetCounters() {
    // No automatic reading while the question is open: one taken then could come back after the
    // reset and join the old counts to the new.
    const bool automatic = m_autoRefresh->isActive();
    m_autoRefresh->stop();
    const BoxAnswer answer = m_context.platform.messageBoxes->show(
        this, BoxIcon::Question, BoxButtons::YesNo, QStringLiteral("Reset counters"),
        QStringLiteral("You will reset all counters to zero.\rAre you sure?"));
    // The request goes out only after a Yes, and the history and the event log are touched only
    // when send() returns true. After a No or a failed send the old readings stay joined to the
    // new ones.
    if (answer == BoxAnswer::Yes &&
        m_link->send(QByteArray(kResetStatsRequest.data(), kResetStatsRequest.size()))) {
        m_history.countersReset();
        logEvent(m_context.platform, m_context.section, eventText(kStatisticsResetEvent));
    }
    // The check box is tested again because it may have been cleared while the question was open.
    // The timer restarts with a full interval, so the next automatic reading is a second away.
    if (automatic && m_chkStatsAuto->isChecked()) {
        m_autoRefresh->start();
    }
}

// Handles one reply: decode, show, then either report an error or record the reading. showReadout
// must run before addReading, which takes its numbers from the members that showReadout writes.
void StatisticsWindow::processReply(const QByteArray& datagram) {
    // A datagram longer than a statistics record is dropped without a message. A shorter one goes
    // on, and its real length is passed along so that the decoders know where the data ends.
    if (datagram.size() > static_cast<qsizetype>(kDiagStatsRecordLength)) {
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    const auto length = static_cast<std::size_t>(datagram.size());
    // Taken straight from the datagram instead of the readout's lines, so it is updated even when
    // the reply turns out to be a retrieval error.
    UDP_Response_Additional_Latency = decodeDiagField(bytes, length, Additional_Latency);
    // "sfn" is read for each reply; a text that is no number is a retrieval error.
    const std::optional<double> sfn = storedValue(m_link->value("sfn"));
    // Three states are passed on: a stored 1 gives true, another number such as 0 gives false, and
    // a text that is no number gives an empty optional.
    const StatisticsReadout readout =
        readStatistics(bytes, length, sfn ? std::optional<bool>(*sfn == 1) : std::nullopt,
                       m_context.role == Role::Decoder);
    showReadout(readout);
    // Lines that did decode are already on screen when the box opens. Returning here keeps the
    // failed reply out of the history, and the dereference of sfn below relies on an empty sfn
    // having been reported as an error.
    if (readout.retrievalError) {
        showRetrievalError();
        return;
    }
    addReading(*sfn == 1);
}

// Matches each line to its label and members by field name, so the order of the lines does not
// matter and a line with an unlisted name is ignored. For example, Rx_Frames_Err with value 5 and
// a ratio sets m_lblMACRxErr, UDP_Response_Rx_Frames_Err and its _Ratio member.
void StatisticsWindow::showReadout(const StatisticsReadout& readout) {
    struct Shown {
        const char* field;
        QLabel* label;
        std::int32_t* value;
        float* ratio;
    };
    // Built on each call because it points at this window's labels and members. A null ratio marks
    // a count that has no ratio member.
    const Shown shown[] = {
        {"Tx_Frames_OK", m_lblMACTxOK, &UDP_Response_Tx_Frames_OK, nullptr},
        {"Rx_Frames_OK", m_lblMACRxOK, &UDP_Response_Rx_Frames_OK, nullptr},
        {"Tx_Frames_Err", m_lblMACTxErr, &UDP_Response_Tx_Frames_Err,
         &UDP_Response_Tx_Frames_Err_Ratio},
        {"Rx_Frames_Err", m_lblMACRxErr, &UDP_Response_Rx_Frames_Err,
         &UDP_Response_Rx_Frames_Err_Ratio},
        {"PTP_Sync_OK", m_lblPTPRxOK, &UDP_Response_PTP_Sync_OK, nullptr},
        {"PTP_Sync_Err", m_lblPTPRxErr, &UDP_Response_PTP_Sync_Err, nullptr},
        {"PTP_Sync_Value", m_lblPTPClkAdj, &UDP_Response_PTP_Sync_Value, nullptr},
        {"PTP_Sync_Latency", m_lblPTPLatency, &UDP_Response_PTP_Sync_Latency, nullptr},
        {"Rx_Audio_Frames_OK", m_lblAudioRxFramesOK, &UDP_Response_Rx_Audio_Frames_OK, nullptr},
        {"Rx_Audio_Frames_Err", m_lblAudioRxFramesErr, &UDP_Response_Rx_Audio_Frames_Err,
         &UDP_Response_Rx_Audio_Frames_Err_Ratio},
    };
    for (const StatisticsLine& line : readout.lines) {
        for (const Shown& s : shown) {
            if (std::strcmp(s.field, line.field) != 0) {
                continue;
            }
            // A line without a value keeps its label (a line that does not apply, a bad count
            // whose sum overflowed), but the audio lines are cleared as their reading starts.
            if (line.value) {
                s.label->setText(statisticsValueText(*line.value, line.ratio, line.unit));
                *s.value = *line.value;
                // Needs both a member to write to and a ratio in the line; otherwise an earlier
                // ratio stays in the member.
                if (s.ratio && line.ratio) {
                    *s.ratio = *line.ratio;
                }
            } else if (s.label == m_lblAudioRxFramesErr) {
                s.label->setText(kNoValue);
            }
        }
    }
}

void StatisticsWindow::showRetrievalError() {
    // The operator sees the failure before any further request: one box, not one per second.
    m_link->showError(
        BoxIcon::Critical,
        QStringLiteral("Error 5 while retrieving values. Please reset the device and try again."),
        [this] { stopAutoRefresh(); });
}

// QDialog's accept, reject and close button all end here, so this one place covers each way out.
// The timer stops first, so no automatic request can follow on a closed link.
void StatisticsWindow::done(int result) {
    m_autoRefresh->stop();
    m_link->close(); // port 2978 is free for the next diagnostics window
    QDialog::done(result);
}

} // namespace kestrova
