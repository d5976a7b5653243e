/*
 * Works out the next state and effect of a rebuild without acting on either; the caller stores the
 * state and carries out the effect. Several requests during one pass collapse into a single
 * restart.
 */
#include "database/core/list_rebuild.h"

namespace kestrova {

RebuildStep rebuildStep(RebuildState state, RebuildEvent event) {
    using S = RebuildState;
    using E = RebuildEvent;
    using F = RebuildEffect;
    switch (event) {
    case E::Requested:
        return state == S::Idle ? RebuildStep{S::Rebuilding, F::StartPass}
                                : RebuildStep{S::RestartAsked, F::None};
    // The state stays RestartAsked, so the PassEnded that follows yields RestartPass.
    case E::StepReached:
        return {state, state == S::RestartAsked ? F::StopPass : F::None};
    case E::PassEnded:
        if (state == S::RestartAsked) {
            return {S::Rebuilding, F::RestartPass};
        }
        return state == S::Rebuilding ? RebuildStep{S::Idle, F::Finish}
                                      : RebuildStep{state, F::None};
    }
    return {state, F::None};
}

} // namespace kestrova
