#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Where the exporter's HTTP server listens, in the form the server takes ("127.0.0.1:9978",
// "[::1]:9978", or "9978" for every address).
struct ListenAddress {
    std::string serverForm;
    int port = 0;
};

// ADDR:PORT with ADDR an IPv4 address, "[IPv6]", "localhost" or empty (every address) and PORT
// 1..65535. nullopt with the reason otherwise.
std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& reason);

} // namespace kestrova
