/*
 * Holds the rules for how a connection moves between states and how long it may stay in each. The
 * functions are pure: the caller keeps the state, feeds in events and runs the timer. A kept
 * connection circles from ReadingHead through Answering and Writing to Idle and back.
 */
#include "exporter/core/connection_state.h"

namespace kestrova {

ConnectionState nextState(ConnectionState state, ConnectionEvent event) {
    using S = ConnectionState;
    using E = ConnectionEvent;
    if (state == S::Closed) {
        return S::Closed;
    }
    // Tested before the switch, so these two end a connection in whichever state it is, Answering
    // included.
    if (event == E::Deadline || event == E::PeerGone) {
        return S::Closed;
    }
    switch (state) {
    case S::Handshaking:
        return event == E::Encrypted     ? S::ReadingHead
               : event == E::AnswerReady ? S::Writing // a plain request to the TLS port is told so
                                         : state;
    case S::Idle:
        if (event == E::RequestBytes) {
            return S::ReadingHead;
        }
        [[fallthrough]]; // a request already received whole (pipelined) is taken at once
    case S::ReadingHead:
        return event == E::HeadComplete  ? S::Answering
               : event == E::AnswerReady ? S::Writing // the head is refused
                                         : state;
    case S::Answering:
        return event == E::AnswerReady ? S::Writing : state;
    case S::Writing:
        return event == E::WrittenKeepOpen ? S::Idle
               : event == E::WrittenClose  ? S::Draining
                                           : state;
    // Draining has no event of its own: only the deadline or the peer's leaving ends it.
    case S::Draining:
    case S::Closed:
        break;
    }
    return state;
}

int stateDeadlineMs(ConnectionState state) {
    switch (state) {
    case ConnectionState::Handshaking:
    case ConnectionState::ReadingHead:
        return kRequestHeadMs;
    case ConnectionState::Writing:
        return kWritingMs;
    case ConnectionState::Idle:
        return kIdleMs;
    case ConnectionState::Draining:
        return kDrainingMs;
    case ConnectionState::Answering:
    case ConnectionState::Closed:
        break;
    }
    // Zero means no timer, not one that fires at once.
    return 0;
}

bool waitsOnClient(ConnectionState state) {
    return state != ConnectionState::Answering && state != ConnectionState::Closed;
}

} // namespace kestrova
