#pragma once

#include "session/core/record_history.h"

#include <memory>
#include <string>

namespace kestrova {

// Where the history is kept: $XDG_STATE_HOME/Tarvolen/kestrova-nms/history, with
// ~/.local/state for a missing or relative XDG_STATE_HOME (as XDG asks), beside the event log.
std::string historyDirectory();

// The name of the user running the program, as each version records it.
std::string localUserName();

// The history the window and kestrova-cli keep: a git repository in historyDirectory(),
// opened on first use.
std::shared_ptr<RecordHistory> openRecordHistory();

} // namespace kestrova
