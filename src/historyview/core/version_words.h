#pragma once

#include "session/core/record_history.h"

#include <string>
#include <vector>

namespace kestrova {

// A stored key as the properties panel captions it ("ip" is "Device IP"); a key the panel does
// not show keeps its own name.
std::string fieldCaption(const std::string& key);

// One field's change as the history shows it: "Device IP: 10.0.0.5 → 10.0.0.7", with list
// entries and switches in the panel's words and "(none)" for a side that lacks the key.
std::string changeInWords(const FieldChange& change);

// One line for the version list: the changed fields' captions with their new values, the first
// few only ("Device name → MAIN ENC, Device IP → 10.0.0.7 and 2 more"); the first version of a
// record says so.
std::string versionSummary(const RecordVersion& version, bool first);

// The fields that differ from `before` to `after`, one changeInWords each. Keys are compared
// without regard to case: nms.ini holds them in upper case.
std::vector<std::string> diffLines(const RecordEntries& before, const RecordEntries& after);

} // namespace kestrova
