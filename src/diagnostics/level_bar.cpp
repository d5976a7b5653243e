/*
 * Paints a frame and, inside it, the left part of a fixed picture, as wide as the length last set.
 */
#include "diagnostics/level_bar.h"

#include <QPainter>

namespace kestrova {

namespace {
constexpr int kBarWidth = 140;
constexpr int kBarHeight = 16;
constexpr int kBorder = 1;
constexpr int kTwipsPerPixel = 15;
} // namespace

LevelBar::LevelBar(QWidget* parent)
    : QWidget(parent), m_picture(QStringLiteral(":/kestrova/vumeter.png")) {
    setFixedSize(sizeHint());
}

QSize LevelBar::sizeHint() const {
    return {kBarWidth + 2 * kBorder, kBarHeight + 2 * kBorder};
}

void LevelBar::setBarTwips(int twips) {
    if (twips != m_twips) {
        m_twips = twips;
        update();
    }
}

void LevelBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // An outline drawn with a one-pixel pen reaches one pixel beyond the given size, hence the -
    // 1.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    // Adding 7 before dividing rounds to the nearest pixel: 1000 twips give 67. Lengths outside 0
    // to 2100 show as an empty or a full bar.
    const int pixels = qBound(0, (m_twips + kTwipsPerPixel / 2) / kTwipsPerPixel, kBarWidth);
    if (pixels > 0) {
        painter.drawPixmap(QPoint(kBorder, kBorder), m_picture, QRect(0, 0, pixels, kBarHeight));
    }
}

} // namespace kestrova
