#include "historyview/history_icon.h"

#include "platform/drawn_icon.h"

#include <QPainter>

namespace kestrova {

QIcon historyButtonIcon() {
    return drawnIcon([](QPainter& painter) {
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
        const QPointF arrow[] = {{1.5, 8.5}, {4.5, 12.5}, {7.5, 8.5}};
        painter.drawPolyline(arrow, 3);
    });
}

} // namespace kestrova
