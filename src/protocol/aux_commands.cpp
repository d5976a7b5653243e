#include "protocol/aux_commands.h"

#include "protocol/core/element_commands.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QByteArray>

namespace kestrova {

bool Send_Attenuation(MainWindow& main, quint8 step) {
    const auto command = attenuationCommand(step);
    const QByteArray payload(reinterpret_cast<const char*>(command.data()),
                             static_cast<qsizetype>(command.size()));
    return main.endpoint().sendToSelected(CONTROL_UDP_PORT, payload, NmsEndpoint::fatalText(103)) ==
           NmsEndpoint::Outcome::Sent;
}

bool Request_Level(MainWindow& main) {
    const QByteArray payload(kLevelRequest.data(), static_cast<qsizetype>(kLevelRequest.size()));
    return main.endpoint().sendToSelected(CONTROL_UDP_PORT, payload, NmsEndpoint::fatalText(104),
                                          [&main] { main.stopMonitoring(); }) ==
           NmsEndpoint::Outcome::Sent;
}

} // namespace kestrova
