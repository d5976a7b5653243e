/*
 * Maps state and event to the next state and effect, touching nothing itself; the caller keeps the
 * state. answersInHand counts only when the wait ends or a retry is due.
 */
#include "database/core/paging_run.h"

namespace kestrova {

PagingStep pagingStep(PagingState state, PagingEvent event, bool answersInHand) {
    using S = PagingState;
    using E = PagingEvent;
    using F = PagingEffect;
    switch (state) {
    case S::Idle:
        return event == E::Started ? PagingStep{S::Waiting, F::StartWait}
                                   : PagingStep{state, F::None};
    case S::Waiting:
        if (event != E::TimeUp && event != E::OperatorClosed) {
            return {state, F::None};
        }
        // TimeUp while busy gives Draining; a Retry still busy stays there, and the first idle one
        // gives Done with End.
        return answersInHand ? PagingStep{S::Draining, F::StopAndRetry}
                             : PagingStep{S::Done, F::StopAndEnd};
    case S::Draining:
        // A close while draining changes nothing: the check is already due.
        if (event != E::Retry) {
            return {state, F::None};
        }
        return answersInHand ? PagingStep{S::Draining, F::RetryLater} : PagingStep{S::Done, F::End};
    // Late events change nothing, so the end is issued once.
    case S::Done:
        break;
    }
    return {state, F::None};
}

} // namespace kestrova
