#include "editor/caption_line.h"

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace kestrova {

QRect captionRect(const QGroupBox* frame) {
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                          frame);
}

} // namespace kestrova
