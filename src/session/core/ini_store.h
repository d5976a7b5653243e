#pragma once

// The INI profile store: sections of key=value entries in an 8-bit text file. Every call opens,
// reads or rewrites and closes the file; nothing is cached (IniSnapshot, at the end, is one read
// for many lookups). Section and key names match without regard to letter case. Writes replace the
// file atomically (temporary file + rename), so an interrupted write never leaves a half-written
// file.

#include "platform/core/ini_file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrova {

// At most 749 characters come back; a missing file, section or key gives the default.
std::string ReadFromINI(const std::string& section, const std::string& key, const std::string& path,
                        const std::string& defaultValue);

// Stores the key in upper case. Returns false when the file could not be written (the old file
// is then left whole); callers that follow the classic contract may ignore it.
bool WriteToINI(const std::string& section, const std::string& key, const std::string& value,
                const std::string& path);

// All entries of one record in one rewrite: the file afterwards is the one that WriteToINI of
// each entry in turn would leave, but no reader or crash ever sees part of the record. False
// when the file could not be written or an entry was refused (the others are stored).
bool WriteRecordToINI(const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& path);

bool DeleteIniSection(const std::string& section, const std::string& path);
bool DeleteIniKey(const std::string& section, const std::string& key, const std::string& path);
bool CheckIfIniKeyExists(const std::string& section, const std::string& key,
                         const std::string& path);
bool CheckIfIniSectionExists(const std::string& section, const std::string& path);
std::int32_t GetLongFromINI(const std::string& section, const std::string& key,
                            const std::string& path, std::int32_t defaultValue);
void RenameIniKey(const std::string& section, const std::string& key, const std::string& newKey,
                  const std::string& path);
// Returns false when an entry without "=" stops the copy (the old section is then kept), and
// when the section's entries do not fit the listing (nothing is then changed).
bool RenameIniSection(const std::string& section, const std::string& newSection,
                      const std::string& path);
// Appends (never clears) the section names, in file order, within the 750-character listing.
void LoadIniSectionsLB(std::vector<std::string>& list, const std::string& path);
std::vector<std::string> LoadIniSectionsArray(const std::string& path);
void LoadIniSectionKeysLB(const std::string& section, std::vector<std::string>& list,
                          const std::string& path);
std::int16_t GetSectionKeyCount(const std::string& section, const std::string& path);

// The file read once for many lookups (a whole listing, a record read key by key): each answer is
// the one ReadFromINI, LoadIniSectionsLB or LoadIniSectionKeysLB would have given at the time of
// the read. A missing, unreadable or refused file (see ini::readWholeFile) reads as an empty one,
// as it does for those calls; status() tells which it was.
class IniSnapshot {
public:
    explicit IniSnapshot(const std::string& path);
    // The same answers for text in memory as for a file holding it.
    static IniSnapshot ofText(std::string content);

    ini::ReadStatus status() const { return m_status; }
    std::string read(const std::string& section, const std::string& key,
                     const std::string& defaultValue) const;
    // The section names within the 750-character listing.
    std::vector<std::string> sections() const;
    // Every section name in file order, with no listing buffer (a header without a name aside).
    std::vector<std::string> allSections() const;
    std::vector<std::string> keys(const std::string& section) const;

private:
    // Where each section's lines lie in the content, found once for all lookups: a listing of
    // every record then reads the file once, not once per record.
    struct SectionSpan {
        std::string name;
        std::size_t begin = 0; // after the header line
        std::size_t end = 0;   // at the next header line
    };
    struct Index {
        std::vector<SectionSpan> spans;
        std::unordered_map<std::string, std::size_t> first; // upper-case name -> span
    };
    IniSnapshot(std::string content, ini::ReadStatus status);
    const Index& index() const;
    // The lines of the first section of that name; nothing when there is none.
    std::optional<std::string_view> body(const std::string& section) const;

    std::string m_content;
    ini::ReadStatus m_status;
    mutable std::optional<Index> m_index;
};

} // namespace kestrova
