#include "historyview/history_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrova {

QIcon historyButtonIcon() {
    QIcon icon;
    for (const int size : {24, 36, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 24.0, size / 24.0);
        // The toolbar's navy outline on a light face.
        painter.setPen(QPen(QColor(0x1D, 0x3D, 0x63), 2));
        painter.setBrush(QColor(0xE8, 0xEE, 0xF5));
        painter.drawEllipse(QPointF(13, 12), 8.5, 8.5);
        painter.setPen(
            QPen(QColor(0x1D, 0x3D, 0x63), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF hands[] = {{13, 7}, {13, 12}, {16.5, 14.5}};
        painter.drawPolyline(hands, 3);
        // The arrow back in time, on the left of the face.
        painter.setPen(
            QPen(QColor(0xC0, 0x39, 0x2B), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath arrow;
        arrow.moveTo(1.5, 8.5);
        arrow.lineTo(4.5, 12.5);
        arrow.lineTo(7.5, 8.5);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arrow);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace kestrova
