/*
 * Shows one modal Qt box per call and reduces its result to a BoxAnswer; the box lives on the
 * stack, so nothing remains after the answer.
 */
#include "platform/message_boxes.h"

#include <QMessageBox>

namespace kestrova {

BoxAnswer QtMessageBoxes::show(QWidget* parent, BoxIcon icon, BoxButtons buttons,
                               const QString& title, const QString& text) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("messageBox"));
    box.setWindowTitle(title);
    QString shown = text;
    // Replaced one for one, so "a\rb" shows as two lines, but "a\r\nb" would gain an empty line
    // between them.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(shown);
    switch (icon) {
    case BoxIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case BoxIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case BoxIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case BoxIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    if (buttons == BoxButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        // Escape or closing the window counts as No, so only a deliberate Yes returns
        // BoxAnswer::Yes.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes ? BoxAnswer::Yes : BoxAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return BoxAnswer::Ok;
}

} // namespace kestrova
