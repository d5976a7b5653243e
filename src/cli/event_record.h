#pragma once

#include "cli/element_target.h"

#include <string>
#include <string_view>

namespace kestrova {
class ElementStore;
struct VersionOutcome;
} // namespace kestrova

namespace kestrova::cli {

// One line in the window's event log (the same events.log, through the same writer), its event
// marked as the command line's: about the element as `store` holds it now, or about the address
// alone of an element the database does not hold. Appended at once; a log that cannot be written
// loses the line, not the operation.
void logEvent(const ElementStore& store, const StoredElement& element, std::string_view what);
// The same about section `section` as `store` holds it now.
void logEvent(const ElementStore& store, const std::string& section, std::string_view what);

// What the history made of a record `store` now holds under `section`, as the window tells it:
// "Changed outside the program: …" in the log, a history that could not be written as one line
// in the log and one on stderr.
void logVersionOutcome(const ElementStore& store, const std::string& section,
                       const VersionOutcome& outcome);
// A history fault alone: one line in the log, one on stderr.
void logHistoryFault(const std::string& fault);

} // namespace kestrova::cli
