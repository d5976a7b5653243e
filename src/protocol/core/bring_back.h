#pragma once

#include "session/core/element_store.h"
#include "session/core/record_history.h"

namespace kestrova {

// What bringing back the elements of the kept database did.
struct BroughtBack {
    int brought = 0; // records re-added
    int leftOut = 0; // records that found no room among the 57 (or could not be written)
    bool flushed = true;
};

// The records of the database kept before the last discovery that emptied it, re-added where
// that discovery stored none for their element: a record stored since is never overwritten,
// and none goes beyond the 57 elements the listing holds. The database is flushed once after.
BroughtBack bringBackElements(const ElementStore& store, const KeptDatabase& kept);

} // namespace kestrova
