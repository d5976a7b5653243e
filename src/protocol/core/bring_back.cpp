/*
 * Writes kept records back one section at a time where the store has none, counting those written
 * and those left out.
 */
#include "protocol/core/bring_back.h"

#include "protocol/core/discovery_entries.h"

namespace kestrova {

BroughtBack bringBackElements(const ElementStore& store, const KeptDatabase& kept) {
    BroughtBack out;
    for (const auto& [section, entries] : kept) {
        // Read anew in each round, so that the room check counts the records this loop has just
        // written.
        const StoredRecords records = store.records();
        if (!records.record(section).keys().empty()) {
            continue; // stored by the discovery, or brought back already
        }
        if (!roomForRecord(records, section) || !store.writeRecord(section, entries)) {
            ++out.leftOut;
            continue;
        }
        ++out.brought;
        if (RecordHistory* history = store.history()) {
            // The history gets the entries as read back from the store, not as kept.
            history->recordStored(section, store.record(section).entries(), VersionSource::Restore);
        }
    }
    if (out.brought > 0) {
        out.flushed = store.flush();
    }
    return out;
}

} // namespace kestrova
