/*
 * Maps a state and an event to the next state and one effect. Nothing is kept here: the caller
 * carries out the effect and passes the returned state in with the next event. An answer that does
 * not fit the current state changes nothing, so a late or repeated one is dropped.
 */
#include "protocol/core/mac_wait.h"

namespace kestrova {

MacWaitStep macWaitStep(MacWaitState state, MacWaitEvent event) {
    using S = MacWaitState;
    using E = MacWaitEvent;
    using F = MacWaitEffect;
    // Once closed, answers still out are dropped and nothing starts again.
    if (state == S::Closed) {
        return {state, F::None};
    }
    switch (event) {
    case E::Shown:
        return {state, F::StartTimer};
    case E::OperatorClosed:
        return {S::Closed, F::Abandon};
    case E::Tick:
        return state == S::Idle ? MacWaitStep{S::Pinging, F::Ping} : MacWaitStep{state, F::None};
    case E::PingDone:
        return state == S::Pinging ? MacWaitStep{S::Resolving, F::Resolve}
                                   : MacWaitStep{state, F::None};
    case E::LastPingDone:
        return state == S::Pinging ? MacWaitStep{S::ResolvingLast, F::StopAndResolve}
                                   : MacWaitStep{state, F::None};
    case E::MacFound:
        return state == S::Resolving || state == S::ResolvingLast
                   ? MacWaitStep{S::Closed, F::Finish}
                   : MacWaitStep{state, F::None};
    case E::MacMissing:
        // The timer still runs here, so the next Tick starts another attempt.
        if (state == S::Resolving) {
            return {S::Idle, F::None};
        }
        // With the timer stopped no Tick would follow, so a missing address ends the wait too.
        return state == S::ResolvingLast ? MacWaitStep{S::Closed, F::Finish}
                                         : MacWaitStep{state, F::None};
    }
    return {state, F::None};
}

} // namespace kestrova
