// frmMain's size and position, kept per user in the program's settings store.
#include "platform/opening_size.h"
#include "platform/user_settings.h"
#include "shell/core/window_placement.h"
#include "shell/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

namespace kestrova {

namespace {
const QString kPlacementKey = QStringLiteral("Window Placement");
} // namespace

void MainWindow::restorePlacement() {
    const auto stored =
        parsePlacement(m_platform.settings->value(kPlacementKey, QString()).toStdString());
    if (!stored) {
        return;
    }
    std::vector<PlacementRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect free = screen->availableGeometry();
        screens.push_back({free.x(), free.y(), free.width(), free.height()});
    }
    const QSize minimum = minimumSizeHint();
    if (!placementFits(stored->rect, screens, minimum.width(), minimum.height())) {
        return;
    }
    const PlacementRect& r = stored->rect;
    setGeometry(r.x, r.y, r.width, r.height);
    if (stored->maximized) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    // The first time, unless a kept placement or the caller sized it: its natural size (the
    // element list as wide as its names) as far as the screen allows.
    if (!m_shownOnce && !event->spontaneous()) {
        m_shownOnce = true;
        if (!testAttribute(Qt::WA_Resized)) {
            resize(openingSize(*this, sizeHint()));
        }
    }
    QMainWindow::showEvent(event);
}

void MainWindow::savePlacement() {
    if (!isVisible()) {
        return;
    }
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const WindowPlacement placement{{normal.x(), normal.y(), normal.width(), normal.height()},
                                    isMaximized()};
    m_platform.settings->setValue(kPlacementKey,
                                  QString::fromStdString(formatPlacement(placement)));
}

} // namespace kestrova
