#pragma once

#include <QRect>

class QEvent;
class QGroupBox;

namespace kestrova {

// Where the frame draws its caption: the signs on the caption line sit level with it.
QRect captionRect(const QGroupBox* frame);
// An event of the frame after which its caption may sit elsewhere (size, font, style).
bool movesCaption(const QEvent* event);

} // namespace kestrova
