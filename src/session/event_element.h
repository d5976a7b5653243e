#pragma once

#include "platform/event_log.h"
#include "session/core/element_store.h"

#include <string>

namespace kestrova {

// The element an event log line is about, as section `section` of the store holds it now: its
// name (without padding) and address as stored, its MAC from the section's name. The window and
// kestrova-cli name an element the same way in the log.
EventElement storedEventElement(const ElementStore& store, const std::string& section);

} // namespace kestrova
