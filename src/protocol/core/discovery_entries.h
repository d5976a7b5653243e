#pragma once

#include "protocol/core/feedback_record.h"
#include "session/core/element_store.h"

#include <string>

namespace kestrova {

// The keys an answer to the paging request stores for its element, in the order they are
// written, with the values as reported (no clamping).
RecordEntries discoveryEntries(const FeedbackRecord& record);

// The operation the window's discovery and "kestrova-cli discover --write-db" share: an answer
// to the paging request stored as its element's record (the section of its MAC address), in one
// rewrite. Both empty the database before the request and flush it once after the last answer.
bool storeDiscoveredRecord(const ElementStore& store, const std::string& section,
                           const FeedbackRecord& record);

// The database lists at most 57 elements (its listing holds 750 characters, 13 per element).
constexpr std::size_t kMaxStoredElements = 57;
// Whether an answer of this element can be stored without losing one from the listing: it is
// stored already, or fewer than 57 are. A discovery that keeps the database asks before storing.
bool roomForRecord(const StoredRecords& records, const std::string& section);

} // namespace kestrova
