/*
 * Switches monitoring through the main window's chkGetVolume check box and keeps no on/off state
 * of its own.
 */
#include "editor/level_monitor.h"

#include "shell/main_window.h"

#include <QCheckBox>

namespace kestrova {

LevelMonitor::LevelMonitor(MainWindow& main) : m_main(main) {}

void LevelMonitor::setMonitoring(bool on) { m_main.controls().chkGetVolume->setChecked(on); }

void LevelMonitor::processLevelReport(const QByteArray&) {}

} // namespace kestrova
