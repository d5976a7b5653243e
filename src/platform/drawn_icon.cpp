/*
 * Runs the drawing callback once per pixmap size and gathers the pixmaps in one icon.
 */
#include "platform/drawn_icon.h"

#include <QPainter>
#include <QPixmap>

namespace kestrova {

QIcon drawnIcon(const std::function<void(QPainter&)>& draw) {
    QIcon icon;
    for (const int size : {24, 36, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // At 36 pixels the factor is 1.5, so 24 drawing units fill the pixmap.
        painter.scale(size / 24.0, size / 24.0);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace kestrova
