#pragma once

#include <QIcon>

#include <functional>

class QPainter;

namespace kestrova {

// A toolbar picture drawn in code on a 24-unit square, at 24, 36 and 48 pixels so it stays
// sharp at larger scales.
QIcon drawnIcon(const std::function<void(QPainter&)>& draw);

} // namespace kestrova
