#pragma once

#include "protocol/core/config_command.h"
#include "session/core/record_history.h"

#include <string>
#include <vector>

namespace kestrova {

// The settings the command of `form` carries whose value differs between the stored element
// (as the view shows it after selection) and the view being sent, in the command's order: each
// its nms.ini key and the value before and after as texts (the name without its padding).
std::vector<FieldChange> configChanges(const ConfigView& stored, const ConfigView& sent,
                                       ConfigForm form);

} // namespace kestrova
