/*
 * Polls an audio level and shows the replies, with the check box as the one switch. Toggling it
 * starts or stops the timer, each tick sends a request, and the reply comes back separately
 * through the endpoint's signal to be decoded and displayed. Whether the timer is active is the
 * only record of monitoring being on.
 */
#include "diagnostics/level_monitor.h"

#include "diagnostics/diagnostics_controls.h"
#include "diagnostics/level_bar.h"
#include "protocol/aux_commands.h"
#include "protocol/core/level_report.h"
#include "protocol/nms_endpoint.h"
#include "text/number_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <utility>

namespace kestrova {

LevelMonitor::LevelMonitor(DiagnosticsControls& controls, NmsEndpoint& endpoint,
                           std::function<void()> unreachable)
    : m_controls(controls) {
    DiagnosticsControls& c = controls;
    connect(c.chkGetVolume, &QCheckBox::toggled, this, &LevelMonitor::switchReaction);
    // The endpoint is captured by reference and has to outlive this object, whose end also ends
    // the connection.
    connect(c.tmrVolume, &QTimer::timeout, this, [&endpoint, unreachable = std::move(unreachable)] {
        Request_Level(endpoint, unreachable);
    });
    // On a running timer a new interval takes effect at once, without switching monitoring off and
    // on.
    connect(c.Slider1, &QSlider::valueChanged, c.tmrVolume,
            [timer = c.tmrVolume](int milliseconds) { timer->setInterval(milliseconds); });
    connect(&endpoint, &NmsEndpoint::levelReportArrived, this,
            [this](const QByteArray& datagram) { processLevelReport(datagram); });
}

void LevelMonitor::setMonitoring(bool on) {
    // toggled is emitted only when the state changes, so repeating the current state does not
    // restart the timer.
    m_controls.chkGetVolume->setChecked(on);
}

void LevelMonitor::switchReaction(bool checked) {
    if (checked) {
        m_controls.tmrVolume->start();
        return;
    }
    m_controls.tmrVolume->stop();
    showSilence();
}

void LevelMonitor::showSilence() {
    m_controls.lblVolume->setText(QStringLiteral("-oodBFS"));
    m_controls.VUMeter->setBarTwips(0);
}

void LevelMonitor::processLevelReport(const QByteArray& datagram) {
    // The namespace is needed: inside the class the plain name finds the member function, which
    // hides the free one.
    const LevelReading reading =
        kestrova::processLevelReport(reinterpret_cast<const std::uint8_t*>(datagram.constData()),
                                     static_cast<std::size_t>(datagram.size()));
    // A report that arrives after monitoring stopped shows the stopped state.
    if (!m_controls.tmrVolume->isActive()) {
        showSilence();
        return;
    }
    if (!reading.dbfs) {
        showSilence();
    } else {
        m_controls.VUMeter->setBarTwips(reading.barTwips);
        m_controls.lblVolume->setText(numberText(*reading.dbfs) + QStringLiteral("dBFS"));
    }
    Q_EMIT reportShown(reading.dbfs);
}

} // namespace kestrova
