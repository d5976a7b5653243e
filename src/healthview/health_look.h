#pragma once

#include "health/core/element_health.h"

#include <QColor>
#include <QIcon>

namespace kestrova {

// Grey for a normal status, a colour only for one that needs the operator; the status text is
// always there too, so nothing is told by colour alone.
QColor statusColour(HealthStatus status);
// A round mark in the status colour; abnormal ones carry a "!" as well.
QIcon statusIcon(HealthStatus status);
// The element list's node picture with the status mark in its lower right corner.
QIcon withStatusMark(const QIcon& picture, HealthStatus status);
// The toolbar's health button: a heart beat over a panel.
QIcon healthButtonIcon();

} // namespace kestrova
