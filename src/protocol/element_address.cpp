#include "protocol/element_address.h"

#include "platform/eight_bit_text.h"
#include "platform/local_addresses.h"
#include "protocol/core/element_destination.h"

#include <variant>

namespace kestrova {

std::optional<QString> refusedDestination(const QString& storedIp) {
    const auto destination =
        elementDestination(toEightBit(storedIp), readHostAddresses(), LoopbackScope::HostAddresses);
    const auto* fault = std::get_if<DestinationFault>(&destination);
    if (fault == nullptr || *fault == DestinationFault::NoAddress) {
        return std::nullopt;
    }
    return QStringLiteral("The stored address of this Network Element (\"%1\") %2.\rNothing was "
                          "sent to it. Please discover the element again.")
        .arg(storedIp, fromEightBit(std::string(destinationFaultText(*fault))));
}

} // namespace kestrova
