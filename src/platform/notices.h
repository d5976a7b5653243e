#pragma once

#include "platform/message_boxes.h"
#include "platform/platform.h"

#include <QString>

class QWidget;

namespace kestrova {

inline const QString kApplicationTitle = QStringLiteral("Tarvolen Kestrova Manager");

// The main window's message boxes, for every part of it that reports to the operator: boxes
// over the main window through the platform's message boxes, and the fatal end of the program.
class Notices {
public:
    Notices(const Platform& platform, QWidget* window) : m_platform(platform), m_window(window) {}

    // An OK box (title defaults to the application title).
    void showMessage(BoxIcon icon, const QString& text,
                     const QString& title = kApplicationTitle) const;
    BoxAnswer askYesNo(const QString& text, const QString& title) const;
    // A fatal failure: critical box with the application title, then the program ends.
    void fatal(const QString& text) const;
    // The window the boxes and modal windows open over.
    QWidget* window() const { return m_window; }

private:
    Platform m_platform;
    QWidget* m_window;
};

} // namespace kestrova
