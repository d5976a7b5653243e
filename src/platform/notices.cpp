/*
 * Forwards to the platform's message boxes, with the main window as parent.
 */
#include "platform/notices.h"

#include "platform/program_exit.h"

namespace kestrova {

void Notices::showMessage(BoxIcon icon, const QString& text, const QString& title) const {
    m_platform.messageBoxes->show(m_window, icon, BoxButtons::Ok, title, text);
}

BoxAnswer Notices::askYesNo(const QString& text, const QString& title) const {
    return m_platform.messageBoxes->show(m_window, BoxIcon::Question, BoxButtons::YesNo, title,
                                         text);
}

// The box is modal, so the operator has dismissed it before terminate() ends the process with exit
// code 1.
void Notices::fatal(const QString& text) const {
    showMessage(BoxIcon::Critical, text);
    m_platform.programExit->terminate(1);
}

} // namespace kestrova
