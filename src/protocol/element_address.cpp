/*
 * Judges whether requests may go to an element's stored address: the host's addresses are narrowed
 * to the program's own end, the destination is tested against those, and a resulting fault can be
 * worded for the operator.
 */
#include "protocol/element_address.h"

#include "platform/eight_bit_text.h"
#include "platform/local_addresses.h"
#include "protocol/core/element_destination.h"
#include "protocol/core/sender_check.h"

#include <cstdint>
#include <variant>
#include <vector>

namespace kestrova {

std::optional<DestinationFault> refusedDestinationFault(const QString& storedIp,
                                                        const QString& nmsAddress) {
    return refusedDestinationFault(storedIp, nmsAddress, readHostAddresses());
}

std::optional<DestinationFault> refusedDestinationFault(const QString& storedIp,
                                                        const QString& nmsAddress,
                                                        const std::vector<HostAddress>& host) {
    const std::optional<std::uint32_t> nms = addressValue(toEightBit(nmsAddress));
    std::vector<HostAddress> ownEnd;
    for (const HostAddress& own : host) {
        if ((own.address >> 24) == 127 || own.address == nms) {
            ownEnd.push_back(own);
        }
    }
    const auto destination =
        elementDestination(toEightBit(storedIp), ownEnd, LoopbackScope::HostAddresses);
    const auto* fault = std::get_if<DestinationFault>(&destination);
    // An unreadable address gives the same empty result as an acceptable one, so callers must test
    // for it themselves.
    if (fault == nullptr || *fault == DestinationFault::NoAddress) {
        return std::nullopt;
    }
    return *fault;
}

std::optional<QString> refusedDestination(const QString& storedIp, const QString& nmsAddress) {
    const std::optional<DestinationFault> fault = refusedDestinationFault(storedIp, nmsAddress);
    if (!fault) {
        return std::nullopt;
    }
    // Both texts go into one arg() call, so a "%2" inside storedIp is not itself replaced.
    return QStringLiteral("The stored address of this Network Element (\"%1\") %2.\rNothing was "
                          "sent to it. Please discover the element again.")
        .arg(storedIp, fromEightBit(std::string(destinationFaultText(*fault))));
}

} // namespace kestrova
