/*
 * Parses the listening address given as text into a host and a port, rejecting it with a reason
 * for the user. The port is checked first, then the host by its form, and accepted addresses are
 * rewritten in one normal spelling. The reason is written only on failure and is otherwise left as
 * it was.
 */
#include "exporter/core/listen_address.h"

#include "protocol/core/sender_check.h"

#include <arpa/inet.h>

#include <charconv>

namespace kestrova {

namespace {

// The normal text of an IPv6 address, or nullopt when `text` is none.
std::optional<std::string> ipv6Text(std::string_view text) {
    in6_addr address{};
    // inet_pton needs a terminated string, which a view does not promise, hence the copy. Reading
    // and writing back shortens the text: "0:0:0:0:0:0:0:1" becomes "::1".
    if (inet_pton(AF_INET6, std::string(text).c_str(), &address) != 1) {
        return std::nullopt;
    }
    char normal[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &address, normal, sizeof(normal));
    return std::string(normal);
}

} // namespace

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& reason) {
    // The last colon separates the port because an IPv6 address has its own: "[::1]:9978" gives
    // "[::1]" and "9978".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        reason = "expected ADDR:PORT, e.g. 127.0.0.1:9978, [::1]:9978 or :9978 for every address";
        return std::nullopt;
    }
    const std::string_view host = text.substr(0, colon);
    const std::string_view portText = text.substr(colon + 1);
    int port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The end test refuses trailing characters such as "80a"; a number too large for an int fails
    // through the error code.
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
        port < 1 || port > 65535) {
        reason = "the port must be a number from 1 to 65535";
        return std::nullopt;
    }
    ListenAddress address;
    address.port = port;
    if (host.empty()) {
        return address;
    }
    if (host == "localhost") {
        address.host = "127.0.0.1";
        return address;
    }
    // Brackets holding no IPv6 address fall through to the reason below and are not tried as IPv4.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        if (const std::optional<std::string> v6 = ipv6Text(host.substr(1, host.size() - 2))) {
            address.host = *v6;
            return address;
        }
    } else if (const std::optional<std::uint32_t> value = addressValue(host)) {
        // The plain dotted form: the address test allows blanks and leading zeros.
        address.host = std::to_string(*value >> 24) + "." + std::to_string((*value >> 16) & 0xFF) +
                       "." + std::to_string((*value >> 8) & 0xFF) + "." +
                       std::to_string(*value & 0xFF);
        return address;
    }
    reason = "'" + std::string(host) +
             "' is no IPv4 address, [IPv6] address or localhost (leave it empty for every "
             "address)";
    return std::nullopt;
}

} // namespace kestrova
