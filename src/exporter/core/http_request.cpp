/*
 * Parses the head of an HTTP request from a growing buffer and answers questions about the result.
 * The reader keeps no state between calls: it starts again from the first byte each time, so the
 * caller has to pass all bytes received so far, not just the new ones. Lines are checked in order,
 * the request line first, then each field, and the checks across fields wait for the blank line.
 * Helpers report a problem by returning an outcome and success by returning nullopt, and the first
 * problem ends the reading. The parsed path and query are then meant for the endpoint lookup and
 * the parameter lookup.
 */
#include "exporter/core/http_request.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace kestrova {

namespace {

// The punctuation in kSeparators is what a token may contain besides letters and digits; a blank,
// a colon or a slash ends its validity.
bool isTokenChar(char c) {
    constexpr std::string_view kSeparators = "!#$%&'*+-.^_`|~";
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           kSeparators.find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

// The cast matters where char is signed: a byte from 0x80 up would be negative there and count as
// a control character.
bool isControl(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && lower(a) == lower(b);
}

// The result is a view into the caller's text, so it lives only as long as that text does.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

HeadOutcome refused(int status, std::string reason) {
    HeadOutcome outcome;
    outcome.kind = HeadOutcome::Kind::Refused;
    outcome.status = status;
    outcome.reason = std::move(reason);
    return outcome;
}

std::string tooLongTarget() {
    return "the request target is longer than " + std::to_string(kMaxRequestTarget) + " bytes";
}

// The path and query of an origin-form ("/p?q") or absolute-form ("http://host/p?q") target.
std::optional<std::pair<std::string, std::string>> splitTarget(std::string_view target) {
    if (target.empty()) {
        return std::nullopt;
    }
    if (target.front() != '/') {
        const std::size_t scheme = target.find("://");
        // Without a leading slash only an http or https URI is left, so forms such as "*" or
        // "host:443" give nullopt.
        if (scheme == std::string_view::npos ||
            (!equalsNoCase(target.substr(0, scheme), "http") &&
             !equalsNoCase(target.substr(0, scheme), "https"))) {
            return std::nullopt;
        }
        const std::string_view rest = target.substr(scheme + 3);
        const std::size_t pathStart = rest.find_first_of("/?");
        if (pathStart == 0) {
            return std::nullopt; // no host
        }
        target =
            pathStart == std::string_view::npos ? std::string_view("/") : rest.substr(pathStart);
        if (target.front() == '?') {
            return std::make_pair(std::string("/"), std::string(target.substr(1)));
        }
    }
    // Only the first question mark splits; later ones belong to the query.
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return std::make_pair(std::string(target), std::string());
    }
    return std::make_pair(std::string(target.substr(0, question)),
                          std::string(target.substr(question + 1)));
}

// The request line, complete (without its line end).
std::optional<HeadOutcome> readRequestLine(std::string_view line, HttpRequest& request) {
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    // Two different blanks are needed to have three parts. Cutting at the first and the last one
    // leaves surplus blanks inside the target, where the check below refuses them: "GET /a b
    // HTTP/1.1" has the target "/a b".
    if (first == std::string_view::npos || first == last) {
        return refused(400, "malformed request line: expected METHOD TARGET HTTP/1.1");
    }
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, last - first - 1);
    const std::string_view version = line.substr(last + 1);
    if (!isToken(method) || method.size() > kMaxMethod) {
        return refused(400, "malformed request line: the method is no token of at most " +
                                std::to_string(kMaxMethod) + " bytes");
    }
    // Length is tested before content, so an overlong target gets 414 whatever characters it
    // holds.
    if (target.size() > kMaxRequestTarget) {
        return refused(414, tooLongTarget());
    }
    if (target.empty() || std::any_of(target.begin(), target.end(),
                                      [](char c) { return c == ' ' || isControl(c); })) {
        return refused(400, "malformed request line: blank or control character in the target");
    }
    // A well-formed version other than 1.0 and 1.1 gets 505, anything else 400: "HTTP/2.0" and
    // "HTTP/1.2" are 505, "HTTP/2" is 400 because it is not eight characters long.
    if (version.size() == 8 && version.substr(0, 7) == "HTTP/1." &&
        (version[7] == '0' || version[7] == '1')) {
        request.minorVersion = version[7] - '0';
    } else if (version.size() == 8 && version.substr(0, 5) == "HTTP/" &&
               std::isdigit(static_cast<unsigned char>(version[5])) != 0 && version[6] == '.' &&
               std::isdigit(static_cast<unsigned char>(version[7])) != 0) {
        return refused(505, "only HTTP/1.0 and HTTP/1.1 are served");
    } else {
        return refused(400, "malformed request line: the version is not HTTP/1.x");
    }
    std::optional<std::pair<std::string, std::string>> parts = splitTarget(target);
    if (!parts) {
        return refused(400, "the request target must be a path (/metrics) or an absolute "
                            "http:// URI");
    }
    request.method = std::string(method);
    request.path = std::move(parts->first);
    request.query = std::move(parts->second);
    return std::nullopt;
}

// The line must not be empty, since front() is read at once; the caller takes an empty line as the
// end of the head before it gets here.
std::optional<HeadOutcome> readField(std::string_view line, HttpRequest& request) {
    if (line.front() == ' ' || line.front() == '\t') {
        return refused(400, "folded header lines are not accepted");
    }
    const std::size_t colon = line.find(':');
    // The name has to be a token right up to the colon, so "Host : a" is refused for its blank and
    // ": a" for its empty name.
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) {
        return refused(400, "malformed header line");
    }
    const std::string name = lower(line.substr(0, colon));
    const std::string_view value = trimmed(line.substr(colon + 1));
    // A tab inside the value is allowed; those at its ends are already gone.
    if (std::any_of(value.begin(), value.end(), [](char c) { return c != '\t' && isControl(c); })) {
        return refused(400, "control character in header " + name);
    }
    // Names are stored in lower case, which lets later lookups compare them exactly. Repeated
    // fields are all kept, in the order received.
    request.fields.emplace_back(name, std::string(value));
    return std::nullopt;
}

// The checks that need every field.
std::optional<HeadOutcome> checkFields(const HttpRequest& request) {
    std::size_t hosts = 0;
    // Holds the previous Content-Length as a view into the request's fields, which do not change
    // during the loop.
    std::optional<std::string_view> length;
    for (const auto& [name, value] : request.fields) {
        if (name == "host") {
            ++hosts;
        } else if (name == "content-length") {
            std::uint64_t number = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // The whole value has to be an unsigned number that fits 64 bits, so "", "-1", "5x"
            // and "5, 5" are refused. Repeats are compared as text: "5" twice passes, "5" and "05"
            // do not.
            if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
                (length && *length != value)) {
                return refused(400, "malformed Content-Length");
            }
            length = value;
        }
    }
    if (hosts > 1) {
        return refused(400, "more than one Host header");
    }
    // HTTP/1.0 requests may come without a Host field, so the version decides here.
    if (hosts == 0 && request.minorVersion == 1) {
        return refused(400, "missing Host header (required by HTTP/1.1)");
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string_view> HttpRequest::field(std::string_view lowerName) const {
    for (const auto& [name, value] : fields) {
        if (name == lowerName) {
            return std::string_view(value);
        }
    }
    return std::nullopt;
}

bool HttpRequest::keepAlive() const {
    const std::string connection = lower(field("connection").value_or(""));
    const auto has = [&](std::string_view option) {
        std::size_t start = 0;
        while (start <= connection.size()) {
            // The minimum turns "no further comma" into the end of the text, so the last option is
            // read like the others; start then becomes size + 1 and ends the loop. "keep-alive,
            // close" is tested as "keep-alive" and "close".
            const std::size_t comma = std::min(connection.find(',', start), connection.size());
            if (trimmed(std::string_view(connection).substr(start, comma - start)) == option) {
                return true;
            }
            start = comma + 1;
        }
        return false;
    };
    return minorVersion == 1 ? !has("close") : has("keep-alive");
}

// Errs towards a body: any Transfer-Encoding counts, and so does a Content-Length with any text
// but "0", even "00".
bool HttpRequest::announcesBody() const {
    return field("transfer-encoding").has_value() || field("content-length").value_or("0") != "0";
}

HeadOutcome readRequestHead(std::string_view received) {
    std::size_t start = 0;
    // The size limit is measured from start, so skipped line ends do not count towards it.
    while (start < received.size() && (received[start] == '\r' || received[start] == '\n')) {
        ++start;
    }
    HttpRequest request;
    bool haveRequestLine = false;
    std::size_t position = start;
    while (true) {
        const std::size_t end = received.find('\n', position);
        // No line end yet: the rest is a partial line, which can only be refused for its size or
        // left to wait for more bytes.
        if (end == std::string_view::npos) {
            const std::string_view partial = received.substr(position);
            if (!haveRequestLine) {
                // A request line that can no longer end in time: say why without waiting.
                const std::size_t blank = partial.find(' ');
                // With no second blank, everything after the first one is target so far. If a
                // second blank is there, the target has ended and is judged once the line is
                // complete.
                if (blank != std::string_view::npos &&
                    partial.size() - blank - 1 > kMaxRequestTarget &&
                    partial.find(' ', blank + 1) == std::string_view::npos) {
                    return refused(414, tooLongTarget());
                }
                // When there is no blank yet, the whole partial line is method so far, and the
                // minimum picks its size instead of npos.
                if (std::min(blank, partial.size()) > kMaxMethod) {
                    return refused(400, "malformed request line: the method is no token of at "
                                        "most " +
                                            std::to_string(kMaxMethod) + " bytes");
                }
            }
            if (received.size() - start > kMaxRequestHead) {
                return refused(431, "the request head is longer than " +
                                        std::to_string(kMaxRequestHead) + " bytes");
            }
            // A default outcome means Incomplete: the caller reads on and asks again with the
            // longer buffer.
            return {};
        }
        std::string_view line = received.substr(position, end - position);
        // Both "\r\n" and a bare "\n" end a line.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // The position moves past the line end before the size check, so line ends count: a head
        // of exactly 8192 bytes with its blank line passes, one more byte gives 431.
        position = end + 1;
        if (position - start > kMaxRequestHead) {
            return refused(431, "the request head is longer than " +
                                    std::to_string(kMaxRequestHead) + " bytes");
        }
        if (!haveRequestLine) {
            if (std::optional<HeadOutcome> problem = readRequestLine(line, request)) {
                return *problem;
            }
            haveRequestLine = true;
            continue;
        }
        // This cannot be the request line, because empty lines before it were skipped; it is the
        // blank line that ends the fields.
        if (line.empty()) {
            break;
        }
        if (std::optional<HeadOutcome> problem = readField(line, request)) {
            return *problem;
        }
    }
    if (std::optional<HeadOutcome> problem = checkFields(request)) {
        return *problem;
    }
    HeadOutcome outcome;
    outcome.kind = HeadOutcome::Kind::Complete;
    outcome.request = std::move(request);
    // The position counts from the start of the received bytes, skipped line ends included, so it
    // is the offset of the first byte after the head.
    outcome.length = position;
    return outcome;
}

std::optional<std::string> queryValue(std::string_view query, std::string_view name) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    };
    const auto decode = [&](std::string_view text) -> std::optional<std::string> {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+') {
                out += ' ';
            } else if (text[i] == '%') {
                // Two digits must follow the percent sign, so "%4" and "%zz" spoil the text, while
                // "%41" gives 4 * 16 + 1 = 65, the letter A.
                if (i + 2 >= text.size() || hex(text[i + 1]) < 0 || hex(text[i + 2]) < 0) {
                    return std::nullopt;
                }
                out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    };
    // Pairs are split before decoding, so an encoded "%26" or "%3D" stays part of a name or value
    // instead of separating.
    std::size_t start = 0;
    while (start <= query.size()) {
        const std::size_t amp = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, amp - start);
        const std::size_t equals = pair.find('=');
        const std::optional<std::string> key = decode(pair.substr(0, equals));
        // A pair whose name is badly encoded is passed over. The first matching name settles the
        // result, even if its value is badly encoded and a good one follows.
        if (key && *key == name) {
            // A name without an equals sign is present with an empty value, which differs from an
            // absent one.
            return equals == std::string_view::npos ? std::optional<std::string>(std::string())
                                                    : decode(pair.substr(equals + 1));
        }
        start = amp + 1;
    }
    return std::nullopt;
}

// The path is compared as sent, case and trailing slash included: "/metrics/" and "/Metrics" give
// None.
HttpEndpoint endpointOf(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, HttpEndpoint>, 6> kPaths = {{
        {"/", HttpEndpoint::Home},
        {"/metrics", HttpEndpoint::Metrics},
        {"/probe", HttpEndpoint::Probe},
        {"/sd", HttpEndpoint::Discovery},
        {"/-/healthy", HttpEndpoint::Healthy},
        {"/-/ready", HttpEndpoint::Ready},
    }};
    for (const auto& [known, endpoint] : kPaths) {
        if (path == known) {
            return endpoint;
        }
    }
    return HttpEndpoint::None;
}

} // namespace kestrova
