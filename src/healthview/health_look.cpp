/*
 * Paints the marks and icons that show an element's health, and picks their colours.
 * `statusColour` is the one source of colour, and `paintMark` uses it for the round mark. Both
 * `statusIcon` and `withStatusMark` go through `paintMark`, so a mark alone and a mark over a
 * picture look alike. Each builds one pixmap per entry in `kSizes` and returns them together in a
 * single icon.
 */
#include "healthview/health_look.h"

#include "platform/drawn_icon.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace kestrova {

namespace {

// Drawn at these sizes, so the marks stay sharp at 1x, 1.5x and 2x.
constexpr int kSizes[] = {16, 24, 32};

// The mark scales with `area`: at 16 px the white outline is 1.6 wide and the "!" is 12 px high.
// The one pixel inset keeps the outline from being cut off at the edge.
void paintMark(QPainter& painter, const QRectF& area, HealthStatus status) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, area.width() / 10.0));
    painter.setBrush(statusColour(status));
    painter.drawEllipse(area.adjusted(1, 1, -1, -1));
    if (abnormal(status)) {
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(static_cast<int>(area.height() * 0.75));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("!"));
    }
}

} // namespace

QColor statusColour(HealthStatus status) {
    switch (status) {
    case HealthStatus::NotAnswering:
        return QColor(0xB0, 0x00, 0x20);
    case HealthStatus::Alarm:
    case HealthStatus::Silent:
        return QColor(0xB3, 0x59, 0x00);
    // Both leave the switch for the grey below, so a status that is not yet known looks the same
    // as a normal one.
    case HealthStatus::Online:
    case HealthStatus::Unknown:
        break;
    }
    return QColor(0x70, 0x70, 0x70);
}

QIcon statusIcon(HealthStatus status) {
    QIcon icon;
    for (const int size : kSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintMark(painter, QRectF(0, 0, size, size), status);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon withStatusMark(const QIcon& picture, HealthStatus status) {
    QIcon icon;
    for (const int size : kSizes) {
        // The picture may come smaller than asked (a 16 px file): it fills the whole square.
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.drawPixmap(QRect(0, 0, size, size), picture.pixmap(size, size));
        // At 16 px the mark is 8.8 wide and starts at 7.2, which puts its far corner exactly on
        // the picture's.
        const qreal mark = size * 0.55;
        paintMark(painter, QRectF(size - mark, size - mark, mark, mark), status);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon healthButtonIcon() {
    return drawnIcon([](QPainter& painter) {
        painter.setPen(QPen(QColor(0x1D, 0x3D, 0x63), 2));
        painter.setBrush(QColor(0xE8, 0xEE, 0xF5));
        painter.drawRoundedRect(QRectF(2, 4, 20, 16), 2, 2);
        painter.setPen(
            QPen(QColor(0xC0, 0x39, 0x2B), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF beat[] = {{4, 13}, {8, 13}, {10, 8}, {13, 17}, {15, 11}, {20, 11}};
        // The count must match the number of points in `beat`.
        painter.drawPolyline(beat, 6);
    });
}

} // namespace kestrova
