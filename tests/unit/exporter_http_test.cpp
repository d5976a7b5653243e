// The exporter's HTTP side without a socket: request heads as they arrive (complete, partial,
// refused with the status and reason), query parameters, paths, the answer's head, the states of
// a connection and basic-auth credentials.
#include "exporter/core/basic_auth.h"
#include "exporter/core/connection_state.h"
#include "exporter/core/http_request.h"
#include "exporter/core/http_response.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestrova;

namespace {

// One request head and what readRequestHead must make of it; for heads that are not refused,
// status and reason are just filled with 0 and "".
struct HeadCase {
    const char* name;
    std::string bytes;
    HeadOutcome::Kind kind;
    int status;         // when refused
    const char* reason; // part of it, when refused
};

} // namespace

// A refusal must not wait for the blank line: forty bytes without a space already exceed the 32 a
// method may have, while "GET /metr" can still become valid and stays Incomplete. The order of the
// checks shows too: the overlong target comes without a Host, yet the answer is 414 and not the
// 400 for a missing Host.
TEST(RequestHeadTest, ReadsOrRefusesAsSoonAsItCan) {
    using K = HeadOutcome::Kind;
    // The leading slash makes this one byte longer than the limit. The case at the limit cuts that
    // last byte off and must pass, which pins the comparison to the exact boundary.
    const std::string longTarget = "/" + std::string(kMaxRequestTarget, 'a');
    const HeadCase cases[] = {
        {"whole", "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n", K::Complete, 0, ""},
        {"bare line ends", "GET /metrics HTTP/1.1\nHost: x\n\n", K::Complete, 0, ""},
        {"empty lines before", "\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\n\r\n", K::Complete, 0, ""},
        {"HTTP/1.0 needs no Host", "GET / HTTP/1.0\r\n\r\n", K::Complete, 0, ""},
        {"part of a line", "GET /metr", K::Incomplete, 0, ""},
        {"no blank line yet", "GET /metrics HTTP/1.1\r\nHost: x\r\n", K::Incomplete, 0, ""},
        {"nothing", "", K::Incomplete, 0, ""},
        {"one word", "HELLO\r\n\r\n", K::Refused, 400, "malformed request line"},
        {"four words", "GET / x HTTP/1.1\r\n\r\n", K::Refused, 400, "blank"},
        {"no line end, long", std::string(40, 'x'), K::Refused, 400, "at most 32 bytes"},
        {"long method", std::string(33, 'X') + " / HTTP/1.1\r\n\r\n", K::Refused, 400,
         "at most 32"},
        {"method no token", "G(T / HTTP/1.1\r\n\r\n", K::Refused, 400, "method"},
        {"HTTP/2", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", K::Refused, 505, "HTTP/1.1"},
        {"not HTTP", "GET / FTP/1.1\r\n\r\n", K::Refused, 400, "version"},
        {"control in target", "GET /a\x01 HTTP/1.1\r\nHost: x\r\n\r\n", K::Refused, 400, "control"},
        {"authority form", "CONNECT x:80 HTTP/1.1\r\nHost: x\r\n\r\n", K::Refused, 400, "absolute"},
        {"target too long", "GET " + longTarget + " HTTP/1.1\r\n\r\n", K::Refused, 414, "2048"},
        // Said before the line ends: a client need not finish a hopeless request.
        {"target too long, line unfinished", "GET " + longTarget, K::Refused, 414, "2048"},
        {"target at the limit",
         "GET " + longTarget.substr(0, kMaxRequestTarget) + " HTTP/1.1\r\nHost: x\r\n\r\n",
         K::Complete, 0, ""},
        {"head too long", "GET / HTTP/1.1\r\n" + std::string(kMaxRequestHead, 'x'), K::Refused, 431,
         "8192"},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", K::Refused, 400, "Host"},
        {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", K::Refused, 400, "Host"},
        {"folded", "GET / HTTP/1.1\r\nHost: x\r\nA: 1\r\n 2\r\n\r\n", K::Refused, 400, "folded"},
        {"no colon", "GET / HTTP/1.1\r\nHost x\r\n\r\n", K::Refused, 400, "header"},
        {"blank before colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", K::Refused, 400, "header"},
        {"control in value", "GET / HTTP/1.1\r\nHost: x\x7f\r\n\r\n", K::Refused, 400, "control"},
        {"bad length", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", K::Refused, 400,
         "Content-Length"},
        {"two lengths",
         "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", K::Refused,
         400, "Content-Length"},
    };
    for (const HeadCase& c : cases) {
        const HeadOutcome outcome = readRequestHead(c.bytes);
        EXPECT_EQ(outcome.kind, c.kind) << c.name << ": " << outcome.reason;
        if (c.kind == K::Refused) {
            EXPECT_EQ(outcome.status, c.status) << c.name;
            // A part of the reason is enough, so its wording may change as long as it still names
            // the limit or the field concerned.
            EXPECT_NE(outcome.reason.find(c.reason), std::string::npos)
                << c.name << ": " << outcome.reason;
        }
    }
}

// Absolute URLs are taken apart as well as plain paths: scheme and host are dropped, and a missing
// path becomes "/", even when a query follows the host directly. The scheme may be in capitals,
// while the path keeps its letters as sent.
TEST(RequestHeadTest, SplitsTheTargetAndKeepsWhatFollows) {
    const struct {
        const char* line;
        const char* path;
        const char* query;
    } cases[] = {
        {"GET /probe?target=a&b=c HTTP/1.1", "/probe", "target=a&b=c"},
        {"GET /metrics HTTP/1.1", "/metrics", ""},
        {"GET http://exporter:9978/metrics?x HTTP/1.1", "/metrics", "x"},
        {"GET HTTPS://exporter HTTP/1.1", "/", ""},
        {"GET http://exporter?x=1 HTTP/1.1", "/", "x=1"},
        {"HEAD /METRICS HTTP/1.1", "/METRICS", ""},
    };
    for (const auto& c : cases) {
        // A second request follows: the first one's length says where it starts.
        const std::string first = std::string(c.line) + "\r\nHost: x\r\n\r\n";
        // For the /metrics line the first head has 21 bytes of request line, 2 of line end, 7 of
        // Host and 4 of closing line ends, so the length must be 34. Counting the whole buffer
        // instead would swallow the start of the next request.
        const HeadOutcome outcome = readRequestHead(first + "GET /next HTTP/1.1\r\n");
        // Ends the test at once, since path, query and length mean something for a complete head
        // alone.
        ASSERT_EQ(outcome.kind, HeadOutcome::Kind::Complete) << c.line << ": " << outcome.reason;
        EXPECT_EQ(outcome.request.path, c.path) << c.line;
        EXPECT_EQ(outcome.request.query, c.query) << c.line;
        EXPECT_EQ(outcome.length, first.size()) << c.line;
    }
}

// HTTP/1.1 stays open unless told to close, HTTP/1.0 closes unless told to keep alive, and close
// wins when both are listed; letter case does not matter. A Content-Length of 0 announces no body,
// 12 does even with blanks around it, and chunked encoding does without any length.
TEST(RequestHeadTest, FieldsSayWhetherTheConnectionStaysAndABodyFollows) {
    const struct {
        const char* head;
        bool keepAlive;
        bool body;
    } cases[] = {
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", true, false},
        {"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", false, false},
        {"GET / HTTP/1.1\r\nHost: x\r\nconnection: Keep-Alive, CLOSE\r\n\r\n", false, false},
        {"GET / HTTP/1.0\r\n\r\n", false, false},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true, false},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n", true, false},
        {"GET / HTTP/1.1\r\nHost: x\r\nContent-Length:  12 \r\n\r\n", true, true},
        {"GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", true, true},
    };
    for (const auto& c : cases) {
        const HeadOutcome outcome = readRequestHead(c.head);
        ASSERT_EQ(outcome.kind, HeadOutcome::Kind::Complete) << c.head << outcome.reason;
        EXPECT_EQ(outcome.request.keepAlive(), c.keepAlive) << c.head;
        EXPECT_EQ(outcome.request.announcesBody(), c.body) << c.head;
    }
}

// An empty value and no value are different results: "target" and "target=" give an empty string,
// while a missing name or a broken escape such as %4 or %zz gives nullopt. Names are decoded
// before they are compared, so %74arget counts as target, but targets does not. A plus sign
// becomes a space.
TEST(QueryValueTest, DecodesTheFirstOfItsName) {
    const struct {
        const char* query;
        std::optional<std::string> target;
    } cases[] = {
        {"target=02:4B:56:00:00:0B", "02:4B:56:00:00:0B"},
        {"a=1&target=10.77.0.11&target=x", "10.77.0.11"},
        {"target=02%3A4b%3a56", "02:4b:56"},
        {"target=TX+SITE", "TX SITE"},
        {"%74arget=x", "x"},
        {"target", ""},
        {"target=", ""},
        {"targets=x", std::nullopt},
        {"", std::nullopt},
        {"target=%4", std::nullopt},
        {"target=%zz", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(queryValue(c.query, "target"), c.target) << c.query;
    }
}

TEST(EndpointTest, PathsAreExact) {
    EXPECT_EQ(endpointOf("/metrics"), HttpEndpoint::Metrics);
    EXPECT_EQ(endpointOf("/probe"), HttpEndpoint::Probe);
    EXPECT_EQ(endpointOf("/-/ready"), HttpEndpoint::Ready);
    // Letter case, a trailing slash, a doubled slash or a suffix each make the path unknown. %6D
    // is the letter m, so the path is compared as sent, without the decoding that query names get.
    for (const char* path : {"/METRICS", "/metricsX", "/metrics;x", "/metrics/", "//metrics",
                             "/%6Detrics", "", "*", "/-/healthy/"}) {
        EXPECT_EQ(endpointOf(path), HttpEndpoint::None) << path;
    }
}

// The fourth argument says whether the connection stays open. When false, a Connection: close line
// is written; when true there is none, because HTTP/1.1 keeps connections open by default. Extra
// fields follow the fixed ones, and the blank line comes last. A length of 0 is still stated, so
// the client does not wait for a body.
TEST(AnswerHeadTest, SaysTheLengthAndWhetherTheConnectionCloses) {
    EXPECT_EQ(answerHead(405, "text/plain", 12, false, {{"Allow", "GET, HEAD"}}),
              "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain\r\nContent-Length: "
              "12\r\nConnection: close\r\nAllow: GET, HEAD\r\n\r\n");
    EXPECT_EQ(answerHead(200, "text/plain", 0, true, {}),
              "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n\r\n");
}

// Each row is a state, an event and the state that must follow. The usual round is ReadingHead,
// Answering, Writing, Idle and back; a connection to be closed goes from Writing to Draining
// instead. An event that does not fit leaves the state alone, as HeadComplete during the handshake
// does, and Closed is not left again.
TEST(ConnectionStateTest, EveryWaitOnTheClientEnds) {
    using S = ConnectionState;
    using E = ConnectionEvent;
    const struct {
        S from;
        E event;
        S to;
    } cases[] = {
        {S::Handshaking, E::Encrypted, S::ReadingHead},
        {S::Handshaking, E::AnswerReady, S::Writing}, // plain HTTP told so
        {S::Handshaking, E::HeadComplete, S::Handshaking},
        {S::ReadingHead, E::HeadComplete, S::Answering},
        {S::ReadingHead, E::AnswerReady, S::Writing}, // a refused head
        {S::Answering, E::AnswerReady, S::Writing},
        {S::Answering, E::RequestBytes, S::Answering},
        {S::Writing, E::WrittenKeepOpen, S::Idle},
        {S::Writing, E::WrittenClose, S::Draining},
        {S::Idle, E::RequestBytes, S::ReadingHead},
        {S::Idle, E::HeadComplete, S::Answering}, // pipelined
        {S::Draining, E::RequestBytes, S::Draining},
        {S::Closed, E::Encrypted, S::Closed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextState(c.from, c.event), c.to)
            << static_cast<int>(c.from) << " " << static_cast<int>(c.event);
    }
    // Closed is not in this list because nothing is waited for there. From the six others, a
    // passed deadline or a vanished peer must lead straight to Closed, or the connection would
    // linger.
    for (const S state :
         {S::Handshaking, S::ReadingHead, S::Answering, S::Writing, S::Idle, S::Draining}) {
        EXPECT_EQ(nextState(state, E::Deadline), S::Closed);
        EXPECT_EQ(nextState(state, E::PeerGone), S::Closed);
        // Every state that waits on the client has a limit; the answer's wait is the scrape's.
        EXPECT_EQ(waitsOnClient(state), state != S::Answering);
        // Ties the two functions together: a new state that waits on the client but has no
        // positive deadline fails here, and so does a deadline given to Answering.
        EXPECT_EQ(stateDeadlineMs(state) > 0, waitsOnClient(state));
    }
    // An upper bound in milliseconds, not the exact value, so the limit may be tightened without
    // touching the test.
    EXPECT_LE(stateDeadlineMs(S::ReadingHead), 2000);
}

// The scheme's letter case, extra blanks after it and missing padding at the end are tolerated. An
// empty user is a valid result, while another scheme, a bare "Basic" or text that is not base64
// gives nullopt.
TEST(BasicCredentialsTest, DecodesUserAndPassword) {
    const struct {
        const char* field;
        std::optional<std::pair<std::string, std::string>> expected;
    } cases[] = {
        {"Basic cHJvbWV0aGV1czpzZWNyZXQ=", std::make_pair("prometheus", "secret")},
        {"basic  cHJvbWV0aGV1czpzZWNyZXQ", std::make_pair("prometheus", "secret")},
        {"Basic YTpiOmM=", std::make_pair("a", "b:c")}, // the first colon splits
        {"Basic OnNlY3JldA==", std::make_pair("", "secret")},
        {"Basic bm9jb2xvbg==", std::nullopt},
        {"Basic !!!", std::nullopt},
        {"Bearer cHJvbWV0aGV1czpzZWNyZXQ=", std::nullopt},
        {"Basic", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<BasicCredentials> credentials = basicCredentials(c.field);
        // Both sides must agree on having a value before either is dereferenced: once this holds,
        // the check of credentials below covers the expected pair as well.
        ASSERT_EQ(credentials.has_value(), c.expected.has_value()) << c.field;
        if (credentials) {
            EXPECT_EQ(credentials->user, c.expected->first) << c.field;
            EXPECT_EQ(credentials->password, c.expected->second) << c.field;
        }
    }
}
