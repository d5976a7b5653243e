/*
 * Reads a decoder's latency figures over a diagnostics link, shows them beside a delay slider and
 * sends a changed delay back to the element. The constructor builds the controls and wires them;
 * run() then fills them from stored values and opens the link with a first request. Replies come
 * back through processReply, which moves the slider, the servo box, the latency labels and the
 * chart. AdditionalDelayNs follows the slider throughout and is what setDelay sends.
 * UnsavedParameters links setDelay to done(), which writes the stored values when the window
 * closes.
 */
#include "diagnostics/adjust_window.h"

#include "diagnostics/diagnostics_window_link.h"
#include "element/core/stored_value.h"
#include "platform/message_boxes.h"
#include "platform/notices.h"
#include "platform/program_exit.h"
#include "platform/user_settings.h"
#include "protocol/core/diag_protocol.h"
#include "protocol/core/event_texts.h"
#include "protocol/event_record.h"
#include "text/diagnostics_window_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <cmath>
#include <optional>

namespace kestrova {

namespace {

// Both amounts are added to each compensated latency to give its summary label, 396098 ns
// together.
constexpr std::int32_t kMacInterfaceLatencyNs = 265;
constexpr std::int32_t kAudioInterfaceLatencyNs = 395833;
const QString kAutoClearKey = QStringLiteral("AutoClearCounters");

QString nanoseconds(std::int32_t value) {
    return QString::fromStdString(FormatNanoseconds(value));
}

// The length is passed explicitly because a string_view need not end in a zero; the array holds
// its own copy of the request.
QByteArray bytes(std::string_view request) {
    return QByteArray(request.data(), static_cast<qsizetype>(request.size()));
}

// Sums of the reply's latencies; nullopt when one leaves the signed 32-bit range.
std::optional<std::int32_t> sum(std::int32_t a, std::int32_t b, std::int32_t c) {
    // The partial sum is checked as well: when a + b leaves the range the result is nullopt, even
    // if a negative c would bring the total back.
    const std::optional<std::int32_t> ab = checkedAdd(a, b);
    return ab ? checkedAdd(*ab, c) : std::nullopt;
}

} // namespace

AdjustWindow::AdjustWindow(const DiagnosticsContext& context, QWidget* parent)
    : QDialog(parent), m_context(context) {
    setObjectName(QStringLiteral("frmAdjust"));
    m_link = new DiagnosticsLink(context, QStringLiteral("udpClient3"), this);
    buildWindow();
    // Comes last, as it connects signals of the controls and of the link, whose pointers are null
    // until the steps above have run.
    connectControls();
}

AdjustWindow::~AdjustWindow() = default;

void AdjustWindow::connectControls() {
    // Fires on any change of the value, whether the operator, load() or a reply moved the slider.
    connect(m_scrlAdditionalDelay, &QScrollBar::valueChanged, this, [this] {
        stopAutoRefresh();
        updateDelayDisplay();
    });
    connect(m_chkAutoServo, &QCheckBox::toggled, this, [this] { stopAutoRefresh(); });
    connect(m_chkAutoClear, &QCheckBox::toggled, this, [this](bool checked) {
        stopAutoRefresh();
        // Stored at the toggle itself, unlike the delay and the servo choice, which wait for
        // done().
        m_context.platform.settings->setValue(kAutoClearKey,
                                              checked ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(m_chkAutoUpdate, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) {
            m_Timer2->start();
        } else {
            m_Timer2->stop();
        }
    });
    connect(m_cmdSet, &QPushButton::clicked, this, &AdjustWindow::setDelay);
    connect(m_cmdRefresh, &QPushButton::clicked, this, &AdjustWindow::refresh);
    connect(m_cmdResetStats, &QPushButton::clicked, this, &AdjustWindow::resetCounters);
    connect(m_Timer1, &QTimer::timeout, this, [this] {
        // The timer is stopped at its first tick, so one setDelay leads to one reset request.
        m_Timer1->stop();
        if (m_link->send(bytes(kResetStatsRequest))) {
            logEvent(m_context.platform, m_context.section,
                     QStringLiteral("Statistics reset after the delay was set"));
        }
    });
    // A tick late by a few per cent would let a reply of the element overtake the reset.
    m_Timer1->setTimerType(Qt::PreciseTimer);
    m_Timer2->setTimerType(Qt::PreciseTimer);
    connect(m_Timer2, &QTimer::timeout, this, &AdjustWindow::refresh);
    connect(m_link, &DiagnosticsLink::replyArrived, this, &AdjustWindow::processReply);
}

void AdjustWindow::run() {
    load();
    if (m_link->openWindow(bytes(kGetDelRequest),
                           QStringLiteral("Unable to use UDP port 2978: occupied."))) {
        exec();
    }
}

void AdjustWindow::load() {
    UnsavedParameters = false;
    for (QLabel* label : {m_lblCurrentDelayMIN, m_lblCurrentDelayMAX, m_lblCurrentDelayAVG,
                          m_lblDelaySumMIN, m_lblDelaySumMAX, m_lblDelaySumAVG,
                          m_lblAdditionalDelay, m_lblFixedLatencyAUDIO, m_lblFixedLatencyMAC}) {
        label->setText(QStringLiteral("-"));
    }
    // The signals are already connected here, so a restored tick that changes the box also runs
    // its handler, which stores the same value again.
    m_chkAutoClear->setChecked(m_context.platform.settings->value(
                                   kAutoClearKey, QStringLiteral("0")) == QLatin1String("1"));
    // "dly" counts slider steps of 100 ns, not nanoseconds: a stored 150 is shown as 15000 ns.
    m_scrlAdditionalDelay->setValue(
        storedPosition(m_link->value("dly"), kDelayMinimum, kDelayMaximum));
    m_chkAutoServo->setChecked(m_link->value("srv") == "1");
    // Needed even after setValue: a slider already at the stored position emits no valueChanged,
    // and the delay label would keep its "-".
    updateDelayDisplay();
}

void AdjustWindow::refresh() {
    m_link->send(bytes(kGetDelRequest), [this] { stopAutoRefresh(); });
}

void AdjustWindow::stopAutoRefresh() {
    m_chkAutoUpdate->setChecked(false);
    // Unticking stops the timer through the toggled handler, but a box that is already clear emits
    // nothing, so the timer is also stopped directly.
    m_Timer2->stop();
}

void AdjustWindow::updateDelayDisplay() {
    // The top position, 25000, gives 2500000 ns, well within 32 bits.
    AdditionalDelayNs = m_scrlAdditionalDelay->value() * 100;
    m_lblAdditionalDelay->setText(nanoseconds(AdditionalDelayNs));
    showDelaySetting();
}

void AdjustWindow::resetCounters() {
    stopAutoRefresh();
    const BoxAnswer answer = m_context.platform.messageBoxes->show(
        this, BoxIcon::Question, BoxButtons::YesNo, QStringLiteral("Reset counters"),
        QStringLiteral("You will reset all counters to zero.\rAre you sure?"));
    if (answer == BoxAnswer::Yes && m_link->send(bytes(kResetStatsRequest))) {
        logEvent(m_context.platform, m_context.section, eventText(kStatisticsResetEvent));
    }
}

void AdjustWindow::setDelay() {
    stopAutoRefresh();
    const auto command = setDelayCommand(AdditionalDelayNs, m_chkAutoServo->isChecked());
    // A command that never left changed nothing on the element: no reset, nothing to remember.
    if (!m_link->send(QByteArray(reinterpret_cast<const char*>(command.data()),
                                 static_cast<qsizetype>(command.size())))) {
        return;
    }
    logEvent(m_context.platform, m_context.section,
             QStringLiteral("SFN delay set: %1, auto servo %2")
                 .arg(m_lblAdditionalDelay->text(),
                      m_chkAutoServo->isChecked() ? QStringLiteral("on") : QStringLiteral("off")));
    if (m_chkAutoClear->isChecked()) {
        // Starting a timer that is still running begins its wait anew, so two quick settings end
        // in a single reset.
        m_Timer1->start();
    }
    // Set only once the command was sent; done() then writes the delay and servo state.
    UnsavedParameters = true;
}

void AdjustWindow::processReply(const QByteArray& datagram) {
    // A datagram of any other length is dropped without a message, before a field is decoded from
    // it.
    if (datagram.size() != static_cast<qsizetype>(kDiagStatsRecordLength)) {
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    const auto length = static_cast<std::size_t>(datagram.size());
    const auto field = [&](DiagField offset) { return decodeDiagField(bytes, length, offset); };

    m_lblFixedLatencyMAC->setText(nanoseconds(kMacInterfaceLatencyNs));
    m_lblFixedLatencyAUDIO->setText(nanoseconds(kAudioInterfaceLatencyNs));

    const std::optional<double> sfn = storedValue(m_link->value("sfn"));
    if (!sfn) {
        showRetrievalError();
        return;
    }
    // Without SFN, or on an element that is not a decoder, the reply fills in just the two fixed
    // latencies; slider, servo box and chart stay as they were.
    if (*sfn != 1 || m_context.role != Role::Decoder) {
        return;
    }

    const std::int32_t additional = field(Additional_Latency);
    // Nanoseconds become slider steps, held within the slider's range: 1250 ns gives 12.5, kept
    // unrounded in the member, while the slider goes to 12 and shows 1200 ns. A value of 3000000
    // ns gives 30000 and is cut to 25000.
    double position = additional / 100.0;
    if (position > kDelayMaximum) {
        position = kDelayMaximum;
    }
    if (position < kDelayMinimum) {
        position = kDelayMinimum;
    }
    UDP_Response_PTP_Additional_Delay = position;
    m_scrlAdditionalDelay->setValue(static_cast<int>(std::nearbyint(position))); // halves to even
    // Called directly because an unchanged slider position emits no signal.
    updateDelayDisplay();

    UDP_Response_PTP_Auto_Servo = decodeAutoServo(bytes, length);
    // Stays 0 unless the servo is on, so the sums below can add it in either case.
    std::int32_t correction = 0;
    if (UDP_Response_PTP_Auto_Servo == 1) {
        m_chkAutoServo->setChecked(true);
        correction = field(PTP_Auto_Servo_Correction);
        m_chkAutoServo->setText(QStringLiteral("Auto servo (%1 nS)").arg(correction));
    } else {
        m_chkAutoServo->setChecked(false);
        m_chkAutoServo->setText(QStringLiteral("Auto servo"));
    }

    struct Latency {
        DiagField offset;
        std::int32_t* compensated;
        QLabel* current;
        QLabel* summary;
    };
    const Latency latencies[] = {
        {PTP_Propagation_Delay_Average, &UDP_Response_PTP_Propagation_Delay_Average,
         m_lblCurrentDelayAVG, m_lblDelaySumAVG},
        {PTP_Propagation_Delay_Minimum, &UDP_Response_PTP_Propagation_Delay_Minimum,
         m_lblCurrentDelayMIN, m_lblDelaySumMIN},
        {PTP_Propagation_Delay_Maximum, &UDP_Response_PTP_Propagation_Delay_Maximum,
         m_lblCurrentDelayMAX, m_lblDelaySumMAX},
    };
    for (const Latency& latency : latencies) {
        // Uses the delay exactly as the element reported it, not the rounded slider value. A
        // measured 1000 ns with 50000 additional and a correction of -200 gives 50800, and the
        // summary below 446898.
        const std::optional<std::int32_t> compensated =
            sum(field(latency.offset), additional, correction);
        // An overflow ends the whole reply: rows already handled keep their new figures, later
        // ones their old, and the chart gets no point.
        if (!compensated) {
            showRetrievalError();
            return;
        }
        *latency.compensated = *compensated;
        const std::optional<std::int32_t> summary =
            sum(*compensated, kMacInterfaceLatencyNs, kAudioInterfaceLatencyNs);
        if (!summary) {
            showRetrievalError();
            return;
        }
        latency.current->setText(nanoseconds(*compensated));
        latency.summary->setText(nanoseconds(*summary));
    }
    // Must follow the loop, since the chart point takes its latency from the average member stored
    // there.
    addReading(field(PTP_Sync_Value));
}

void AdjustWindow::showRetrievalError() {
    // The operator sees the failure before any further request: one box, not one per second.
    m_link->showError(
        BoxIcon::Critical,
        QStringLiteral("Error 4 while retrieving values. Please reset the device and try again."),
        [this] { stopAutoRefresh(); });
}

void AdjustWindow::done(int result) {
    // No more refreshes once the operator closes: nothing may move the slider after "dly" is
    // written.
    m_Timer2->stop();
    if (UnsavedParameters) {
        // Cleared before the write and the box, so a second pass through done() would do neither
        // again.
        UnsavedParameters = false;
        // The division is exact, as AdditionalDelayNs is a slider position times 100; load() reads
        // the same unit back.
        m_link->write({{"dly", std::to_string(AdditionalDelayNs / 100)},
                       {"srv", m_chkAutoServo->isChecked() ? "1" : "0"}});
        m_context.platform.messageBoxes->show(
            this, BoxIcon::Information, BoxButtons::Ok, kApplicationTitle,
            QStringLiteral(
                "There are unsaved parameters. Don't forget to click the 'Save' button."));
    }
    // Both timers are stopped before the link closes, as their ticks send through it.
    m_Timer1->stop();
    m_Timer2->stop();
    m_link->close(); // port 2978 is free for the next diagnostics window
    QDialog::done(result);
}

} // namespace kestrova
