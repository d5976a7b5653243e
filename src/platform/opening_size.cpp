#include "platform/opening_size.h"

#include <QScreen>
#include <QWidget>

namespace kestrova {

namespace {

// A title bar, the borders, and a panel that a screen's free area may not leave out (a bare X
// server reports the whole screen as free), in the window's own pixels.
constexpr QSize kDesktopAround(16, 72);

} // namespace

QSize openingSize(const QWidget& window, const QSize& wanted) {
    QSize size = wanted;
    if (const QScreen* screen = window.screen()) {
        size = size.boundedTo(screen->availableGeometry().size() - kDesktopAround);
    }
    return size.expandedTo(window.minimumSizeHint()).expandedTo(window.minimumSize());
}

} // namespace kestrova
