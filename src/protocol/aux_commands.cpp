/*
 * Sends two one-datagram commands to the selected element's control port through sendToSelected
 * and reduces the outcome to sent or not sent.
 */
#include "protocol/aux_commands.h"

#include "protocol/core/element_commands.h"
#include "protocol/nms_endpoint.h"

#include <QByteArray>

namespace kestrova {

bool Send_Attenuation(NmsEndpoint& endpoint, quint8 step) {
    const auto command = attenuationCommand(step);
    // The size is passed because the command may contain zero bytes; without it QByteArray would
    // end the payload at the first one.
    const QByteArray payload(reinterpret_cast<const char*>(command.data()),
                             static_cast<qsizetype>(command.size()));
    return endpoint.sendToSelected(CONTROL_UDP_PORT, payload, NmsEndpoint::fatalText(103)) ==
           NmsEndpoint::Outcome::Sent;
}

bool Request_Level(NmsEndpoint& endpoint, const std::function<void()>& stopMonitoring) {
    const QByteArray payload(kLevelRequest.data(), static_cast<qsizetype>(kLevelRequest.size()));
    return endpoint.sendToSelected(CONTROL_UDP_PORT, payload, NmsEndpoint::fatalText(104),
                                   stopMonitoring) == NmsEndpoint::Outcome::Sent;
}

} // namespace kestrova
