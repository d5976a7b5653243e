#pragma once

#include <QtGlobal>

namespace kestrova {

class MainWindow;

// The two small commands to the selected element's control port (2977). Neither is confirmed,
// timed or stored. A failure of the endpoint shows the numbered message and ends the program; an
// element that cannot be reached is reported with a warning. Both return true only when sent.

// AttenuationCommand: the step (14..255) and a reserved 0.
bool Send_Attenuation(MainWindow& main, quint8 step);
// LevelRequest: "VOL". An unreachable element ends audio monitoring before the warning, so no
// further tick sends (or warns) again.
bool Request_Level(MainWindow& main);

} // namespace kestrova
