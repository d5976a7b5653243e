#pragma once

#include <QString>

#include <optional>

namespace kestrova::cli {

// The one place where kestrova-cli reaches the ICMP and ARP layers of the platform, so that a
// change of those layers is adapted here only.
//
// The MAC text ("02:4B:56:00:00:0B") of a neighbour on the local segment, tried about once a
// second until it is known or the time is over; nullopt when it never is.
std::optional<QString> neighbourMac(const QString& address, int timeoutMs);

} // namespace kestrova::cli
