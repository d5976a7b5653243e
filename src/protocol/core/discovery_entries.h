#pragma once

#include "protocol/core/feedback_record.h"
#include "session/core/element_store.h"
#include "session/core/record_history.h"

#include <optional>
#include <string>

namespace kestrova {

// The keys an answer to the paging request stores for its element, in the order they are
// written, with the values as reported (no clamping).
RecordEntries discoveryEntries(const FeedbackRecord& record);

// The operation the window's discovery and "kestrova-cli discover --write-db" share: an answer
// to the paging request stored as its element's record (the section of its MAC address), in one
// rewrite, then recorded as a "discovery" version in the store's history, when it keeps one.
// Both empty the database before the request and flush it once after the last answer.
struct StoredAnswer {
    bool stored = false;    // the record was written
    VersionOutcome version; // what the history made of it (changed outside, a fault)
};
StoredAnswer storeDiscoveredRecord(const ElementStore& store, const std::string& section,
                                   const FeedbackRecord& record);

// nms.ini kept whole in the store's history (when it keeps one) before a discovery empties it, so
// that "Bring back elements" can re-add what the discovery does not hear; the history's fault
// when it could not be kept (the discovery goes on all the same).
std::optional<std::string> keepDatabaseBeforeEmptying(const ElementStore& store);

// The records one discovery stored and could not store (a full disk), so that the operator is
// told once, at its end, rather than once per answer.
class DiscoveryStoreTally {
public:
    void count(bool stored) { ++(stored ? m_stored : m_failed); }
    // The one line that tells of records not stored ("2 of 5 answers could not be stored (is
    // the disk full?); the database holds the other 3"), or nothing when every one was stored.
    std::optional<std::string> failure() const;

private:
    int m_stored = 0;
    int m_failed = 0;
};
// The database lists at most 57 elements (its listing holds 750 characters, 13 per element).
constexpr std::size_t kMaxStoredElements = 57;
// Whether an answer of this element can be stored without losing one from the listing: it is
// stored already, or fewer than 57 are. A discovery that keeps the database asks before storing.
bool roomForRecord(const StoredRecords& records, const std::string& section);

} // namespace kestrova
