#pragma once

namespace kestrova {

// Where one HTTP connection of the exporter stands. A connection waits on its client in every
// state but Answering (the exporter works on the answer) and Closed; those waits are short and
// the connections in them are bounded apart from the scrapes being answered, so that slow or
// idle clients can hold neither the scrapes nor the server.
enum class ConnectionState {
    Handshaking, // TLS: the client's hello and the handshake
    ReadingHead, // the request line and header fields
    Answering,   // the request is with the exporter (a scrape, a password check)
    Writing,     // the answer goes out
    Idle,        // kept alive between requests
    Draining,    // after the last answer: what the client still sends is read and dropped, so
                 // that closing does not reset the connection before the answer is read
    Closed,
};

enum class ConnectionEvent {
    Encrypted,       // the TLS handshake is done
    RequestBytes,    // the first byte of the next request arrived on an idle connection
    HeadComplete,    // a whole request head is there
    AnswerReady,     // the answer (or a refusal of the request) starts going out
    WrittenKeepOpen, // the answer is out, the connection stays open for the next request
    WrittenClose,    // the answer is out, the exporter's side of the connection is shut
    Deadline,        // the state's time ran out
    PeerGone,
};

// The state after `event`; an event that does not belong to the state leaves it as it is.
ConnectionState nextState(ConnectionState state, ConnectionEvent event);

// How long a connection may stay in the state, in ms; 0 where the state has no limit of its own
// (Answering: the scrape's own deadline ends it). The TLS handshake and the first request's head
// share one limit from the connection's start.
constexpr int kRequestHeadMs = 2000;
constexpr int kIdleMs = 30000;
constexpr int kWritingMs = 10000;
constexpr int kDrainingMs = 1000;
int stateDeadlineMs(ConnectionState state);

// Whether the connection waits on its client (counted against the bound of such connections).
bool waitsOnClient(ConnectionState state);

} // namespace kestrova
