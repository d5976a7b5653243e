#pragma once

#include "session/core/element_store.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova {

// Who changed an element's stored record.
enum class VersionSource { Discovery, Save, CommandLine, Restore };

// "discovery", "save", "command line", "restore": as the history shows and stores the source.
const char* versionSourceText(VersionSource source);
std::optional<VersionSource> versionSourceFromText(const std::string& text);

// One field that differs between two records; an empty side is a key that record lacks.
struct FieldChange {
    std::string key;
    std::string before;
    std::string after;
    bool operator==(const FieldChange&) const = default;
};

// The fields that differ from `before` to `after`: `after`'s keys in its order, then the keys
// only `before` has, in its order.
std::vector<FieldChange> recordChanges(const RecordEntries& before, const RecordEntries& after);

// One version of one element's record.
struct RecordVersion {
    std::string id;        // names the version for "kestrova-cli diff" and "restore"
    std::int64_t time = 0; // seconds since the epoch
    VersionSource source = VersionSource::Discovery;
    std::string user;                 // the local user who made it
    bool changedOutside = false;      // a discovery answer that no Save of this program explains
    RecordEntries entries;            // the record as stored
    std::vector<FieldChange> changes; // against the version before it (every field for the first)
};

// What recording a stored record did.
struct VersionOutcome {
    bool written = false;             // a new version was made (a stored value changed)
    std::vector<FieldChange> outside; // not empty: changed outside the program (discovery only)
    std::optional<std::string> fault; // the history could not be written, and why
};

// The records of nms.ini as a discovery found them before it emptied the database.
using KeptDatabase = std::vector<std::pair<std::string, RecordEntries>>;

// Every version of every element's stored record. The element store calls it after each write
// that the shared operations make (a discovery answer, a confirmed reply); a failing history
// never stops the write it records.
class RecordHistory {
public:
    virtual ~RecordHistory() = default;
    // `record` is now stored under `section`: a version when a stored value changed.
    virtual VersionOutcome recordStored(const std::string& section, const RecordEntries& record,
                                        VersionSource source) = 0;
    // `record` is now stored after a setting the program changed without a Save (the live
    // attenuation, the SFN window's delay): a "save" version, where a history may fold a run
    // of them (every step of a scroll bar) into one.
    virtual VersionOutcome recordLiveSetting(const std::string& section,
                                             const RecordEntries& record) {
        return recordStored(section, record, VersionSource::Save);
    }
    // nms.ini as it is, kept before a discovery empties it; the fault when it could not be kept.
    virtual std::optional<std::string> keepDatabase(const std::string& databasePath) = 0;
    // The versions of one element's record, newest first (empty when there are none or the
    // history cannot be read: fault() says which).
    std::vector<RecordVersion> versions(const std::string& section) const {
        return newestVersions(section, std::numeric_limits<std::size_t>::max());
    }
    // The newest `most` of them, each with its changes: what a caption showing the newest reads
    // without reading an element's whole history.
    virtual std::vector<RecordVersion> newestVersions(const std::string& section,
                                                      std::size_t most) const = 0;
    // The database kept before the last discovery that emptied it.
    virtual KeptDatabase keptDatabase() const = 0;
    // Why the history cannot be read or written, when the last attempt failed.
    virtual std::optional<std::string> fault() const = 0;
};

} // namespace kestrova
