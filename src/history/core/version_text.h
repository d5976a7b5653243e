#pragma once

#include "session/core/record_history.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

// An element's file in the history: its record as an INI section ("[MAC]", then KEY=value
// lines), so that "git log -p" there reads like nms.ini.
std::string recordFileText(const std::string& section, const RecordEntries& record);
RecordEntries recordFromFileText(const std::string& text);

// What a version's commit says besides the file: kept in trailers at the end of its message.
struct VersionMark {
    std::string section;
    VersionSource source = VersionSource::Discovery;
    std::string user;
    bool changedOutside = false;
    bool liveSetting = false;  // a setting changed without a Save; a run of them is one
    std::string previous;      // the element's version before this one (a commit id)
    bool keptDatabase = false; // the commit keeps nms.ini before a discovery emptied it
};

// The commit message: a subject naming the element, the source and the changed keys, one line
// per change (old -> new), then the trailers.
std::string versionMessage(const VersionMark& mark, const std::vector<FieldChange>& changes);
// The mark of a message versionMessage wrote; nothing for any other message.
std::optional<VersionMark> versionMarkOf(const std::string& message);

// One change as a line: "NAME: OLD → NEW", an empty side shown as "(none)".
std::string changeLine(const FieldChange& change);

} // namespace kestrova
