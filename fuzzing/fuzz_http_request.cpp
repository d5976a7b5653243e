// The exporter's HTTP request heads as any client may send them, and what is read from them:
// query parameters and basic-auth credentials. Beyond not crashing: a head refused stays refused
// whatever follows it, so no prefix of a head that is taken (or still awaited) is refused; a
// complete head reads the same without the bytes after it; and what is taken keeps the limits.

#include "fuzz_check.h"

#include "exporter/core/basic_auth.h"
#include "exporter/core/http_request.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace kestrova;

namespace {

bool refused(std::string_view bytes) {
    return readRequestHead(bytes).kind == HeadOutcome::Kind::Refused;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const HeadOutcome outcome = readRequestHead(bytes);
    switch (outcome.kind) {
    case HeadOutcome::Kind::Refused:
        FUZZ_CHECK(outcome.status == 400 || outcome.status == 414 || outcome.status == 431 ||
                   outcome.status == 505);
        FUZZ_CHECK(!outcome.reason.empty());
        FUZZ_CHECK(outcome.reason.find_first_of("\r\n") == std::string_view::npos);
        return 0;
    case HeadOutcome::Kind::Incomplete:
        FUZZ_CHECK(!refused(bytes.substr(0, size / 2)));
        return 0;
    case HeadOutcome::Kind::Complete:
        break;
    }
    const HttpRequest& request = outcome.request;
    FUZZ_CHECK(outcome.length <= size);
    FUZZ_CHECK(!request.method.empty() && request.method.size() <= kMaxMethod);
    FUZZ_CHECK(!request.path.empty() && request.path.front() == '/');
    FUZZ_CHECK(request.path.size() + request.query.size() <= kMaxRequestTarget);
    FUZZ_CHECK(request.minorVersion == 0 || request.minorVersion == 1);
    for (const std::size_t cut : {outcome.length / 2, outcome.length - 1}) {
        FUZZ_CHECK(!refused(bytes.substr(0, cut)));
    }
    const HeadOutcome alone = readRequestHead(bytes.substr(0, outcome.length));
    FUZZ_CHECK(alone.kind == HeadOutcome::Kind::Complete && alone.length == outcome.length);
    FUZZ_CHECK(alone.request.path == request.path && alone.request.fields == request.fields);

    queryValue(request.query, "target");
    if (const auto authorization = request.field("authorization")) {
        if (const auto credentials = basicCredentials(*authorization)) {
            FUZZ_CHECK(credentials->user.find(':') == std::string::npos);
        }
    }
    return 0;
}
