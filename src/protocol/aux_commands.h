#pragma once

#include <QtGlobal>

#include <functional>

namespace kestrova {

class NmsEndpoint;

// The two small commands to the selected element's control port (2977). Neither is confirmed,
// timed or stored. A failure of the endpoint shows the numbered message and ends the program; an
// element that cannot be reached is reported with a warning. Both return true only when sent.

// AttenuationCommand: the step (14..255) and a reserved 0.
bool Send_Attenuation(NmsEndpoint& endpoint, quint8 step);
// LevelRequest: "VOL". An unreachable element runs `stopMonitoring` before the warning, so no
// further tick sends (or warns) again.
bool Request_Level(NmsEndpoint& endpoint, const std::function<void()>& stopMonitoring);

} // namespace kestrova
