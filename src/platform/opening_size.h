#pragma once

#include <QSize>

class QWidget;

namespace kestrova {

// The size a top-level window opens at: `wanted` (its natural size), but no larger than the free
// area of its screen less room for the desktop's title bar and borders, and never below the
// window's own minimum. Qt alone would open it at its natural size even where the screen is
// smaller (or at two thirds of the screen, never more, where it sizes the window itself).
QSize openingSize(const QWidget& window, const QSize& wanted);

} // namespace kestrova
