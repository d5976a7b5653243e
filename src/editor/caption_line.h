#pragma once

#include <QRect>

class QGroupBox;

namespace kestrova {

// Where the frame draws its caption: the signs on the caption line sit level with it.
QRect captionRect(const QGroupBox* frame);

} // namespace kestrova
