#include "platform/core/receive_scope.h"

namespace kestrova {

bool takesDatagram(const ReceiveScope& scope, std::uint32_t destination, int arrivingInterface) {
    if (destination == scope.address) {
        return true;
    }
    const bool broadcast = destination == kLimitedBroadcast ||
                           (scope.subnetBroadcast != 0 && destination == scope.subnetBroadcast);
    // A broadcast on another interface belongs to another network, even on the same port.
    return broadcast && scope.interfaceIndex != 0 && arrivingInterface == scope.interfaceIndex;
}

} // namespace kestrova
