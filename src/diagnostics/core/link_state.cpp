/*
 * Holds the rules of the link as one function without side effects: from a state and an event it
 * gives the next state and the action. The caller must store the state and carry out the effect.
 */
#include "diagnostics/core/link_state.h"

namespace kestrova {

LinkStep linkStep(LinkState state, LinkEvent event) {
    using S = LinkState;
    using E = LinkEvent;
    using F = LinkEffect;
    const bool handling =
        state == S::Handling || state == S::HandlingQuiet || state == S::HandlingWithBox;
    const bool boxOpen = state == S::BoxOpen || state == S::HandlingWithBox;
    switch (event) {
    case E::ReplyArrived:
        if (handling) {
            return {state, F::Queue};
        }
        return {boxOpen ? S::HandlingWithBox : S::Handling, F::Handle};
    case E::RepliesDone:
        if (!handling) {
            return {state, F::None};
        }
        return {boxOpen ? S::BoxOpen : S::Idle, F::None};
    case E::BoxRequested:
        if (state == S::Idle) {
            return {S::BoxOpen, F::ShowBox};
        }
        if (state == S::Handling) {
            return {S::HandlingWithBox, F::ShowBox};
        }
        return {state, F::SkipBox};
    case E::BoxClosed:
        if (state == S::BoxOpen) {
            return {S::Idle, F::None};
        }
        if (state == S::HandlingWithBox) {
            // Does not return to Handling, because there a new error would open another box. In
            // HandlingQuiet a BoxRequested ends in SkipBox until RepliesDone leads back to Idle.
            return {S::HandlingQuiet, F::None};
        }
        return {state, F::None};
    case E::SendRequested:
        return {state, boxOpen ? F::RefuseSend : F::Send};
    }
    return {state, F::None};
}

} // namespace kestrova
