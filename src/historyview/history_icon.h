#pragma once

#include <QIcon>

namespace kestrova {

// The toolbar's history button: a clock with a backward arrow, drawn as the health button is.
QIcon historyButtonIcon();

} // namespace kestrova
