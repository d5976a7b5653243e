#include "exporter/core/listen_address.h"

#include "protocol/core/sender_check.h"

#include <algorithm>
#include <charconv>

namespace kestrova {

namespace {

bool isIpv6Text(std::string_view text) {
    return !text.empty() && text.find(':') != std::string_view::npos &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return c == ':' || c == '.' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                      (c >= 'A' && c <= 'F');
           });
}

} // namespace

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& reason) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        reason = "expected ADDR:PORT, e.g. 127.0.0.1:9978 or :9978 for every address";
        return std::nullopt;
    }
    const std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    int port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
        port < 1 || port > 65535) {
        reason = "the port must be a number from 1 to 65535";
        return std::nullopt;
    }
    ListenAddress address;
    address.port = port;
    const std::string portPart = std::to_string(port);
    if (host.empty()) {
        address.serverForm = portPart;
    } else if (host == "localhost") {
        address.serverForm = "127.0.0.1:" + portPart;
    } else if (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
               isIpv6Text(host.substr(1, host.size() - 2))) {
        address.serverForm = std::string(host) + ":" + portPart;
    } else if (const std::optional<std::uint32_t> value = addressValue(host)) {
        // The plain dotted form: the address test allows blanks and leading zeros.
        address.serverForm = std::to_string(*value >> 24) + "." +
                             std::to_string((*value >> 16) & 0xFF) + "." +
                             std::to_string((*value >> 8) & 0xFF) + "." +
                             std::to_string(*value & 0xFF) + ":" + portPart;
    } else {
        reason = "'" + std::string(host) +
                 "' is no IPv4 address, [IPv6] address or localhost (leave it empty for every "
                 "address)";
        return std::nullopt;
    }
    return address;
}

} // namespace kestrova
