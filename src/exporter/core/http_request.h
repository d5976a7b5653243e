#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

// The head of one HTTP/1.x request: request line and header fields. The exporter reads no
// request body.
struct HttpRequest {
    std::string method;
    std::string path;  // the target's path as sent ("/metrics"), not decoded
    std::string query; // what follows '?', without it
    int minorVersion = 1;
    std::vector<std::pair<std::string, std::string>> fields; // names in lower case, values trimmed

    // The field's value (lowerName in lower case), the first when repeated.
    std::optional<std::string_view> field(std::string_view lowerName) const;
    // Whether the connection may carry another request after this one's answer.
    bool keepAlive() const;
    // Whether a body follows the head: it is never read, so the connection closes after the
    // answer.
    bool announcesBody() const;
};

// What the bytes received so far hold.
struct HeadOutcome {
    enum class Kind { Incomplete, Complete, Refused };
    Kind kind = Kind::Incomplete;
    HttpRequest request;    // Complete
    std::size_t length = 0; // Complete: the head's bytes, the blank line after it included
    int status = 0;         // Refused: 400, 414, 431 or 505
    std::string reason;     // Refused: one line for the answer
};

constexpr std::size_t kMaxMethod = 32;
constexpr std::size_t kMaxRequestTarget = 2048;
constexpr std::size_t kMaxRequestHead = 8192;

// Reads the request head at the start of `received` (empty lines before it are skipped). A head
// is refused as soon as it cannot become valid, without waiting for its end; what a head that is
// refused becomes when more bytes come is refused as well.
HeadOutcome readRequestHead(std::string_view received);

// The value of the query parameter `name`, percent-decoded with '+' as a blank; the first when
// repeated. nullopt when absent or badly encoded.
std::optional<std::string> queryValue(std::string_view query, std::string_view name);

// What the exporter serves, by exact path.
enum class HttpEndpoint { None, Home, Metrics, Probe, Discovery, Healthy, Ready };
HttpEndpoint endpointOf(std::string_view path);

} // namespace kestrova
