#pragma once

#include "cli/element_target.h"

#include <string_view>

namespace kestrova {
class ElementStore;
}

namespace kestrova::cli {

// One line in the window's event log (the same events.log, through the same writer), its event
// marked as the command line's: about the element as `store` holds it now, or about the address
// alone of an element the database does not hold. Appended at once; a log that cannot be written
// loses the line, not the operation.
void logEvent(const ElementStore& store, const StoredElement& element, std::string_view what);

} // namespace kestrova::cli
