#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Where the exporter's HTTP server listens.
struct ListenAddress {
    std::string host; // "127.0.0.1", "::1" (no brackets), or empty for every address
    int port = 0;
};

// ADDR:PORT with ADDR an IPv4 address, "[IPv6]", "localhost" or empty (every address, IPv4 and
// IPv6) and PORT 1..65535. nullopt with the reason otherwise.
std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& reason);

} // namespace kestrova
