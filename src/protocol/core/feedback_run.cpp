/*
 * Works out the next state and effect of a feedback run from the current state and an event. It
 * keeps nothing itself, so the caller has to store the returned state and carry out the effect. An
 * event that does not fit the state leaves it unchanged.
 */
#include "protocol/core/feedback_run.h"

namespace kestrova {

FeedbackRunStep feedbackRunStep(FeedbackRunState state, FeedbackRunEvent event) {
    using S = FeedbackRunState;
    using E = FeedbackRunEvent;
    using F = FeedbackRunEffect;
    switch (event) {
    case E::RecordArrived:
        // Only an idle run starts on the queue; otherwise a second run would begin while a record
        // is still in hand.
        return state == S::Idle ? FeedbackRunStep{S::Processing, F::RunQueue}
                                : FeedbackRunStep{state, F::LeaveQueued};
    case E::WaitsForMac:
        return state == S::Processing ? FeedbackRunStep{S::AwaitingMac, F::None}
                                      : FeedbackRunStep{state, F::None};
    case E::MacAnswered:
        return state == S::AwaitingMac ? FeedbackRunStep{S::Processing, F::FinishAndRun}
                                       : FeedbackRunStep{state, F::None};
    case E::QueueEmpty:
        return state == S::Processing ? FeedbackRunStep{S::Idle, F::None}
                                      : FeedbackRunStep{state, F::None};
    }
    return {state, F::None};
}

} // namespace kestrova
