#pragma once

// The INI profile store: sections of key=value entries in an 8-bit text file. Every call opens,
// reads or rewrites and closes the file; nothing is cached. Section and key names match without
// regard to letter case. Writes replace the file atomically (temporary file + rename), so an
// interrupted write never leaves a half-written file.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrova {

// At most 749 characters come back; a missing file, section or key gives strDefault.
std::string ReadFromINI(const std::string& strSection, const std::string& strkey,
                        const std::string& strfullpath, const std::string& strDefault);

// Stores the key in upper case. Returns false when the file could not be written (the old file
// is then left whole); callers that follow the classic contract may ignore it.
bool WriteToINI(const std::string& strSection, const std::string& strkey,
                const std::string& strkeyvalue, const std::string& strfullpath);

// All entries of one record in one rewrite: the file afterwards is the one that WriteToINI of
// each entry in turn would leave, but no reader or crash ever sees part of the record. False
// when the file could not be written or an entry was refused (the others are stored).
bool WriteRecordToINI(const std::string& strSection,
                      const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& strfullpath);

bool DeleteIniSection(const std::string& strSection, const std::string& strfullpath);
bool DeleteIniKey(const std::string& strSection, const std::string& strKeyname,
                  const std::string& strfullpath);
bool CheckIfIniKeyExists(const std::string& strSection, const std::string& strKeyname,
                         const std::string& strfullpath);
bool CheckIfIniSectionExists(const std::string& strSection, const std::string& strfullpath);
std::int32_t GetLongFromINI(const std::string& strSection, const std::string& strKeyname,
                            const std::string& strfullpath, std::int32_t lngDefault);
void RenameIniKey(const std::string& strSection, const std::string& strKeyname,
                  const std::string& strNewKeyname, const std::string& strfullpath);
// Returns false when an entry without "=" stops the copy (the old section is then kept), and
// when the section's entries do not fit the listing (nothing is then changed).
bool RenameIniSection(const std::string& strSection, const std::string& strNewSection,
                      const std::string& strfullpath);
// Appends (never clears) the section names, in file order, within the 750-character listing.
void LoadIniSectionsLB(std::vector<std::string>& lstB, const std::string& strfullpath);
std::vector<std::string> LoadIniSectionsArray(const std::string& strfullpath);
void LoadIniSectionKeysLB(const std::string& strSection, std::vector<std::string>& lstB,
                          const std::string& strfullpath);
std::int16_t GetSectionKeyCount(const std::string& strSection, const std::string& strfullpath);

} // namespace kestrova
