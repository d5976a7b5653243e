/*
 * Finds where the style draws a group box's title and tells which events can move it.
 */
#include "editor/caption_line.h"

#include <QEvent>
#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace kestrova {

QRect captionRect(const QGroupBox* frame) {
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.lineWidth = 1;
    // The frame is included because a style may place the label relative to it.
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                          frame);
}

bool movesCaption(const QEvent* event) {
    return event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
           event->type() == QEvent::StyleChange;
}

} // namespace kestrova
