#pragma once

namespace kestrova {

// A rebuild of the element list from nms.ini. A pass lets queued events run between its steps;
// a rebuild asked for meanwhile cuts the running pass short at its next step and starts it again
// from empty, so no element is listed twice.
enum class RebuildState {
    Idle,
    Rebuilding,   // a pass runs
    RestartAsked, // a pass runs, and another rebuild was asked for during it
};

enum class RebuildEvent {
    Requested,   // Load_Config
    StepReached, // the pass is between two elements
    PassEnded,   // the pass got to its end (or was cut short)
};

enum class RebuildEffect {
    None,
    StartPass,   // empty the list and read the database
    StopPass,    // leave the pass at this step
    RestartPass, // empty the list and read the database again
    Finish,      // the caption shows the elements listed
};

struct RebuildStep {
    RebuildState state;
    RebuildEffect effect;
};

RebuildStep rebuildStep(RebuildState state, RebuildEvent event);

} // namespace kestrova
