#include "diagnostics/level_monitor.h"

#include "editor/core/level_report.h"
#include "diagnostics/level_bar.h"
#include "text/number_text.h"
#include "protocol/aux_commands.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>

namespace kestrova {

LevelMonitor::LevelMonitor(MainWindow& main) : m_main(main) {
    MainControls& c = m_main.controls();
    connect(c.chkGetVolume, &QCheckBox::toggled, this, &LevelMonitor::switchReaction);
    connect(c.tmrVolume, &QTimer::timeout, this, [this] { Request_Level(m_main); });
    connect(c.Slider1, &QSlider::valueChanged, c.tmrVolume,
            [timer = c.tmrVolume](int milliseconds) { timer->setInterval(milliseconds); });
    connect(&m_main.endpoint(), &NmsEndpoint::levelReportArrived, this,
            [this](const QByteArray& datagram) { processLevelReport(datagram); });
}

void LevelMonitor::setMonitoring(bool on) {
    m_main.controls().chkGetVolume->setChecked(on);
}

void LevelMonitor::switchReaction(bool checked) {
    if (checked) {
        m_main.controls().tmrVolume->start();
        return;
    }
    m_main.controls().tmrVolume->stop();
    showSilence();
}

void LevelMonitor::showSilence() {
    m_main.controls().lblVolume->setText(QStringLiteral("-oodBFS"));
    m_main.controls().VUMeter->setBarTwips(0);
}

void LevelMonitor::processLevelReport(const QByteArray& datagram) {
    const LevelReading reading =
        kestrova::processLevelReport(reinterpret_cast<const std::uint8_t*>(datagram.constData()),
                                     static_cast<std::size_t>(datagram.size()));
    // A report that arrives after monitoring stopped shows the stopped state.
    if (!m_main.controls().tmrVolume->isActive() || !reading.dbfs) {
        showSilence();
        return;
    }
    m_main.controls().VUMeter->setBarTwips(reading.barTwips);
    m_main.controls().lblVolume->setText(numberText(*reading.dbfs) + QStringLiteral("dBFS"));
}

} // namespace kestrova
