#pragma once

#include <QtGlobal>

namespace kestrova {

class MainWindow;

// The two small commands to the selected element's control port (2977). Neither is confirmed,
// timed or stored. A send failure shows the numbered message and ends the program (false).

// AttenuationCommand: the step (14..255) and a reserved 0.
bool Send_Attenuation(MainWindow& main, quint8 step);
// LevelRequest: "VOL".
bool Request_Level(MainWindow& main);

} // namespace kestrova
