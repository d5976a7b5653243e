/*
 * Reads and changes INI files by path: free functions serve single calls, and IniSnapshot serves
 * several reads of one loaded text. A write loads a Document, changes it in memory through
 * setValue, removeSection, removeKey or direct line edits, and hands the serialized text to
 * writeFileAtomically; when the load fails, nothing is written. Reads scan the text with a
 * LineScanner and cut values and most listings to fixed buffer sizes. Section and key names are
 * trimmed of blanks before they are compared. The free functions keep nothing between calls, so a
 * later call reads the file again.
 */
#include "session/core/ini_store.h"

#include "platform/core/ini_file.h"
#include "session/core/ini_document.h"
#include "session/core/ini_text.h"

#include <optional>

namespace kestrova {

namespace {

using ini::Document;
using ini::LineKind;
using ini::LoadResult;

constexpr std::size_t kValueBuffer = 750;
constexpr std::size_t kListingBuffer = 750;
constexpr std::size_t kArrayBuffer = 1024;
// The largest size_t, passed as a buffer size where the listing limit must not decide the answer.
constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);

// Changes just the letters a-z, so two names give the same result exactly when equalsNoCase
// matches them. The section index of IniSnapshot depends on this.
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

bool hasLineBreakOrNul(std::string_view text) {
    // The length 3 is needed: a view made from the bare literal would stop at the NUL and leave it
    // out of the search.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names and values the file cannot hold as given (they would split a line or read back as
// something else) are refused: the write fails and the file keeps its old content.
bool isStorableSection(std::string_view name) {
    return !name.empty() && !hasLineBreakOrNul(name) && name.find(']') == std::string_view::npos;
}

// Expects a key already trimmed, since a blank in front would hide a leading "[" or ";" from the
// test. Those two would make the line read back as a header or a comment, and a "=" would end the
// key early. The empty test must stay ahead of front().
bool isStorableKey(std::string_view key) {
    return !key.empty() && !hasLineBreakOrNul(key) && key.find('=') == std::string_view::npos &&
           key.front() != '[' && key.front() != ';';
}

// The value buffer holds 749 characters and a terminating NUL, which also ends the text early.
std::string cutValue(std::string_view value) {
    value = value.substr(0, value.find('\0'));
    return std::string(value.substr(0, kValueBuffer - 1));
}

// Keys are written in upper case. Storing 1 under "name" where the file has "name=1" therefore
// gives "NAME=1", which setValue sees as a change.
std::string entryLine(std::string_view key, std::string_view value) {
    std::string line = upperAscii(key);
    line += '=';
    line += value;
    return line;
}

// Unchanged is kept apart from Changed so that callers can report success without rewriting the
// file.
enum class SetResult { Refused, Unchanged, Changed };

// Writes key=value into the document; refused when the names or the value cannot be stored.
SetResult setValue(Document& doc, std::string_view section, std::string_view key,
                   std::string_view value) {
    section = ini::trimBlanks(section);
    key = ini::trimBlanks(key);
    if (!isStorableSection(section) || !isStorableKey(key) || hasLineBreakOrNul(value)) {
        return SetResult::Refused;
    }
    std::string line = entryLine(key, value);
    const std::size_t header = doc.findSection(section);
    if (header == ini::npos) {
        // A new section goes to the end of the file. The line count is read again for the entry
        // because the header has just made it one larger.
        doc.insertLine(doc.lines().size(), "[" + std::string(section) + "]");
        doc.insertLine(doc.lines().size(), std::move(line));
        return SetResult::Changed;
    }
    const std::size_t existing = doc.findKey(header, key);
    if (existing != ini::npos) {
        if (doc.lines()[existing].text == line) {
            return SetResult::Unchanged;
        }
        doc.replaceLine(existing, std::move(line));
        return SetResult::Changed;
    }
    // Starts right behind the header, for a section without entries. With the header at 4, entries
    // at 5 and 6, a blank line at 7 and the next header at 8, the loop ends with 7, and the blank
    // line moves down to 8.
    std::size_t insertAt = header + 1;
    const std::size_t end = doc.sectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (doc.lines()[i].kind == LineKind::Entry) {
            insertAt = i + 1; // after the last entry, before blank lines that part sections
        }
    }
    doc.insertLine(insertAt, std::move(line));
    return SetResult::Changed;
}

// Removes all sections of that name, because a second one left behind would become the one that
// lookups find. The search starts again after each removal, as the indexes have shifted. Comments
// and blank lines up to the next header go with the section.
bool removeSection(Document& doc, std::string_view section) {
    bool changed = false;
    for (std::size_t header = doc.findSection(section); header != ini::npos;
         header = doc.findSection(section)) {
        // Erasing from the back keeps the indexes still to be erased valid; the last one erased is
        // the header itself.
        for (std::size_t end = doc.sectionEnd(header); end > header; --end) {
            doc.eraseLine(end - 1);
        }
        changed = true;
    }
    return changed;
}

// Covers all sections of that name and repeated keys inside them, while setValue works on the
// first match. Bare entries without "=" stay, since findKey passes over them.
bool removeKey(Document& doc, std::string_view section, std::string_view key) {
    bool changed = false;
    // A reference to the document's own vector, so size() follows the erasures. The index i stays
    // right because the erased lines lie behind the header at i.
    const auto& lines = doc.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Header ||
            !ini::equalsNoCase(ini::headerName(lines[i].text), section)) {
            continue;
        }
        for (std::size_t k = doc.findKey(i, key); k != ini::npos; k = doc.findKey(i, key)) {
            doc.eraseLine(k);
            changed = true;
        }
    }
    return changed;
}

// Rewrites the file when the document changed. A missing file stays missing when nothing is
// written into it.
bool save(const Document& doc, const std::string& path, bool changed) {
    return !changed || ini::writeFileAtomically(path, doc.serialize());
}

// An entry as a listing shows it: "key=value", or the bare text of an entry without "=".
std::string listingPiece(std::string_view text) {
    // Blanks around the key are dropped and those in the value are kept: " a = b" is listed as "a=
    // b".
    const ini::EntryParts parts = ini::splitEntry(text);
    std::string piece(parts.key);
    if (parts.hasValue) {
        piece += '=';
        piece += parts.value;
    }
    return piece;
}

// The entries of the first section of that name, whole.
std::vector<std::string> sectionPieces(const Document& doc, std::string_view section) {
    std::vector<std::string> pieces;
    const std::size_t header = doc.findSection(ini::trimBlanks(section));
    if (header != ini::npos) {
        const std::size_t end = doc.sectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            if (doc.lines()[i].kind == LineKind::Entry) {
                pieces.push_back(listingPiece(doc.lines()[i].text));
            }
        }
    }
    return pieces;
}

// Whether the pieces, each with its NUL, and the closing NUL fit the buffer.
bool fitsListing(const std::vector<std::string>& pieces, std::size_t bufferSize) {
    // Starts at 1 for the closing NUL. "a=1" and "b=2" need 1 + 4 + 4 = 9.
    std::size_t used = 1;
    for (const std::string& piece : pieces) {
        used += piece.size() + 1;
    }
    return used <= bufferSize;
}

// The file's text for the readers below; nothing when it cannot be read (a missing or unreadable
// file reads as an empty one).
std::optional<std::string> fileText(const std::string& path) {
    std::string content;
    if (ini::readWholeFile(path, content) != ini::ReadStatus::Ok) {
        return std::nullopt;
    }
    return content;
}

std::vector<std::string> sectionEntriesIn(std::string_view content, const std::string& section,
                                          std::size_t buffer = kListingBuffer) {
    std::vector<std::string> pieces;
    ini::LineScanner scanner(content);
    if (scanner.seekSection(ini::trimBlanks(section))) {
        // seekSection has left the scanner just behind the header, and the loop stops at the
        // following one, so a later section of the same name is not read.
        for (ini::Line line; scanner.next(line) && line.kind != LineKind::Header;) {
            if (line.kind == LineKind::Entry) {
                pieces.push_back(listingPiece(line.text));
            }
        }
    }
    return ini::cutListing(pieces, buffer);
}

std::vector<std::string> sectionEntries(const std::string& section, const std::string& path,
                                        std::size_t buffer = kListingBuffer) {
    const std::optional<std::string> content = fileText(path);
    return content ? sectionEntriesIn(*content, section, buffer) : std::vector<std::string>{};
}

// Names are taken in file order, with repeated and empty ones included, and then cut to the
// buffer.
std::vector<std::string> sectionNamesIn(std::string_view content, std::size_t buffer) {
    std::vector<std::string> names;
    ini::LineScanner scanner(content);
    for (ini::Line line; scanner.nextHeader(line);) {
        names.emplace_back(ini::headerName(line.text));
    }
    return ini::cutListing(names, buffer);
}

// The stored value, cut to the value buffer; nothing when the section or key is missing.
std::optional<std::string> lookupIn(std::string_view content, const std::string& section,
                                    const std::string& key) {
    const std::string_view wanted = ini::trimBlanks(key);
    ini::LineScanner scanner(content);
    if (!scanner.seekSection(ini::trimBlanks(section))) {
        return std::nullopt;
    }
    for (ini::Line line; scanner.next(line) && line.kind != LineKind::Header;) {
        if (line.kind == LineKind::Entry) {
            const ini::EntryParts parts = ini::splitEntry(line.text);
            if (parts.hasValue && ini::equalsNoCase(parts.key, wanted)) {
                // The result is a copy; a view would point into the text that lookup() frees when
                // it returns.
                return cutValue(parts.value);
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> lookup(const std::string& section, const std::string& key,
                                  const std::string& path) {
    const std::optional<std::string> content = fileText(path);
    return content ? lookupIn(*content, section, key) : std::nullopt;
}

} // namespace

// Loads the whole file for this one value. A file that cannot be read gives an empty snapshot, so
// the default comes back, cut to the value buffer like a stored value.
std::string ReadFromINI(const std::string& section, const std::string& key, const std::string& path,
                        const std::string& defaultValue) {
    return IniSnapshot(path).read(section, key, defaultValue);
}

bool WriteToINI(const std::string& section, const std::string& key, const std::string& value,
                const std::string& path) {
    Document doc;
    // A missing file is not a failure here: the document is then empty, and the write below
    // creates the file.
    if (doc.load(path) == LoadResult::Failed) {
        return false; // an unreadable file must not be replaced by one holding only this entry
    }
    switch (setValue(doc, section, key, value)) {
    case SetResult::Refused:
        return false;
    case SetResult::Unchanged:
        return true;
    case SetResult::Changed:
        break;
    }
    return ini::writeFileAtomically(path, doc.serialize());
}

bool WriteRecordToINI(const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& entries,
                      const std::string& path) {
    Document doc;
    if (doc.load(path) == LoadResult::Failed) {
        return false;
    }
    // Key by key as WriteToINI would store them: a refused key is skipped, the others stored.
    bool changed = false;
    bool allStored = true;
    // One load and one write serve all entries. A key given twice ends with its later value,
    // because the second setValue finds the line stored by the first.
    for (const auto& [key, value] : entries) {
        switch (setValue(doc, section, key, value)) {
        case SetResult::Refused:
            allStored = false;
            break;
        case SetResult::Unchanged:
            break;
        case SetResult::Changed:
            changed = true;
            break;
        }
    }
    // save() stands first so that the accepted entries are written even when another was refused.
    // A result of false can therefore mean that part of the record was stored.
    return save(doc, path, changed) && allStored;
}

bool DeleteIniSection(const std::string& section, const std::string& path) {
    Document doc;
    const LoadResult loaded = doc.load(path);
    if (loaded != LoadResult::Loaded) {
        // With no file there is nothing to delete, which counts as success; a file that could not
        // be read does not.
        return loaded == LoadResult::Missing;
    }
    // removeSection has finished before the body of save() runs, so the text written is the one
    // without the section.
    return save(doc, path, removeSection(doc, ini::trimBlanks(section)));
}

bool DeleteIniKey(const std::string& section, const std::string& key, const std::string& path) {
    Document doc;
    const LoadResult loaded = doc.load(path);
    if (loaded != LoadResult::Loaded) {
        return loaded == LoadResult::Missing;
    }
    const bool changed = removeKey(doc, ini::trimBlanks(section), ini::trimBlanks(key));
    return save(doc, path, changed);
}

bool CheckIfIniKeyExists(const std::string& section, const std::string& key,
                         const std::string& path) {
    // The two reads differ in their defaults. A missing key gives "A" and "B", which are unequal;
    // a stored value comes back the same both times, even if it is "A" itself. The file is loaded
    // twice.
    return ReadFromINI(section, key, path, "A") == ReadFromINI(section, key, path, "B");
}

bool CheckIfIniSectionExists(const std::string& section, const std::string& path) {
    // Any entry makes the store return characters, even one too long for the listing.
    return !sectionEntries(section, path, kUnlimited).empty();
}

std::int32_t GetLongFromINI(const std::string& section, const std::string& key,
                            const std::string& path, std::int32_t defaultValue) {
    // The default stands in for a missing file, section or key. A key that is there with an empty
    // value goes to parseDecimal instead.
    const std::optional<std::string> value = lookup(section, key, path);
    return value ? ini::parseDecimal(*value) : defaultValue;
}

void RenameIniKey(const std::string& section, const std::string& key, const std::string& newKey,
                  const std::string& path) {
    Document doc;
    if (doc.load(path) != LoadResult::Loaded) {
        return;
    }
    const std::string_view name = ini::trimBlanks(section);
    const std::string_view oldKey = ini::trimBlanks(key);
    const std::size_t header = doc.findSection(name);
    const std::size_t entry = header == ini::npos ? ini::npos : doc.findKey(header, oldKey);
    if (entry == ini::npos) {
        return;
    }
    // A value longer than 749 characters is written back shortened by this cut. Text behind a NUL
    // is dropped too, so setValue does not refuse the value because of it.
    const std::string value = cutValue(ini::splitEntry(doc.lines()[entry].text).value);
    // A new name equal to the old one apart from case is renamed in place: copy-then-delete
    // would remove the entry it had just written.
    if (ini::equalsNoCase(oldKey, ini::trimBlanks(newKey))) {
        // setValue finds the old line, as the names match without case, and replaces it. The key
        // is written in upper case whatever the case of newKey.
        save(doc, path, setValue(doc, name, newKey, value) == SetResult::Changed);
        return;
    }
    // The copy comes before the delete, so a refused new name returns with the file untouched. If
    // the new key already exists in the section, its value is overwritten.
    if (setValue(doc, name, newKey, value) == SetResult::Refused) {
        return;
    }
    removeKey(doc, name, oldKey);
    // Written without a check for changes: the old entry was found above, so removeKey has taken
    // out at least one line.
    ini::writeFileAtomically(path, doc.serialize());
}

// Works in two ways: a change of case alone rewrites the header lines, and any other new name
// copies the entries with setValue and then removes the old section. An existing section of the
// new name receives the copies and keeps its other entries. If the old section does not exist,
// nothing is written and the result is true.
bool RenameIniSection(const std::string& section, const std::string& newSection,
                      const std::string& path) {
    Document doc;
    const LoadResult loaded = doc.load(path);
    if (loaded != LoadResult::Loaded) {
        return loaded == LoadResult::Missing;
    }
    const std::string_view oldName = ini::trimBlanks(section);
    const std::string_view newName = ini::trimBlanks(newSection);
    // A new name equal to the old one apart from case renames the headers in place: copying the
    // entries and then deleting the old section would delete the copies too.
    if (ini::equalsNoCase(oldName, newName)) {
        if (!isStorableSection(newName)) {
            return false;
        }
        // Headers already spelled like the new name fail the exact comparison and are left alone,
        // so a rename to the same spelling does not rewrite the file. Replacing a line shifts no
        // index, so the loop can simply go on.
        bool changed = false;
        for (std::size_t i = 0; i < doc.lines().size(); ++i) {
            const ini::Line& line = doc.lines()[i];
            if (line.kind == LineKind::Header &&
                ini::equalsNoCase(ini::headerName(line.text), oldName) &&
                ini::headerName(line.text) != newName) {
                doc.replaceLine(i, "[" + std::string(newName) + "]");
                changed = true;
            }
        }
        return save(doc, path, changed);
    }

    // A listing cut by its buffer would move only part of the section and delete the rest.
    const std::vector<std::string> pieces = sectionPieces(doc, oldName);
    // Checked before the first edit. Entries that need more than 750 characters with their NULs
    // make the call fail with the file as it was.
    if (!fitsListing(pieces, kListingBuffer)) {
        return false;
    }
    bool complete = true;
    bool changed = false;
    // The pieces are strings of their own, so the edits that setValue makes to the document do not
    // disturb the loop.
    for (const std::string& piece : ini::cutListing(pieces, kListingBuffer)) {
        // A key holds no "=", so the first one parts key and value even when the value has more. A
        // bare entry stops the move, because setValue can write just lines with "=".
        const std::size_t eq = piece.find('=');
        if (eq == std::string::npos ||
            setValue(doc, newName, std::string_view(piece).substr(0, eq),
                     std::string_view(piece).substr(eq + 1)) == SetResult::Refused) {
            complete = false;
            break;
        }
        changed = true;
    }
    // The copies made before a stop are kept, and so is the old section.
    if (complete) {
        // removeSection stands left of the "||" so that it runs even when changed is already true.
        changed = removeSection(doc, oldName) || changed;
    }
    return save(doc, path, changed) && complete;
}

void LoadIniSectionsLB(std::vector<std::string>& list, const std::string& path) {
    // sections() returns its names by value, so the loop does not depend on the temporary
    // snapshot. They are appended to what the list already holds.
    for (std::string& name : IniSnapshot(path).sections()) {
        list.push_back(std::move(name));
    }
}

// Uses the larger array buffer of 1024, so it can return names that the 750 of LoadIniSectionsLB
// cuts off.
std::vector<std::string> LoadIniSectionsArray(const std::string& path) {
    const std::optional<std::string> content = fileText(path);
    return content ? sectionNamesIn(*content, kArrayBuffer) : std::vector<std::string>{};
}

void LoadIniSectionKeysLB(const std::string& section, std::vector<std::string>& list,
                          const std::string& path) {
    for (std::string& key : IniSnapshot(path).keys(section)) {
        list.push_back(std::move(key));
    }
}

std::int16_t GetSectionKeyCount(const std::string& section, const std::string& path) {
    // Counts the entries of the cut listing, not those in the file, so a long section can give a
    // smaller number. Bare entries without "=" are counted too.
    return static_cast<std::int16_t>(sectionEntries(section, path).size());
}

namespace {

// Clears the content on failure, so a snapshot of an unreadable file behaves like an empty one
// while its status keeps the reason.
ini::ReadStatus readInto(const std::string& path, std::string& content) {
    const ini::ReadStatus status = ini::readWholeFile(path, content);
    if (status != ini::ReadStatus::Ok) {
        content.clear();
    }
    return status;
}

// The entries of a section's lines as a listing gives them.
std::vector<std::string> entriesOf(std::string_view lines) {
    // No test for a header is needed, since the lines handed in end before the next one.
    std::vector<std::string> pieces;
    ini::LineScanner scanner = ini::LineScanner::withinSection(lines);
    for (ini::Line line; scanner.next(line);) {
        if (line.kind == LineKind::Entry) {
            pieces.push_back(listingPiece(line.text));
        }
    }
    return pieces;
}

} // namespace

// m_content has to be declared before m_status in the class: members are initialised in that
// order, and readInto fills the string while m_status is being set.
IniSnapshot::IniSnapshot(const std::string& path) : m_status(readInto(path, m_content)) {}

IniSnapshot::IniSnapshot(std::string content, ini::ReadStatus status)
    : m_content(std::move(content)), m_status(status) {}

IniSnapshot IniSnapshot::ofText(std::string content) {
    return {std::move(content), ini::ReadStatus::Ok};
}

// Built on the first call and kept in m_index for later ones. It makes a single pass that stops at
// header lines alone; entries are scanned when a section is read.
const IniSnapshot::Index& IniSnapshot::index() const {
    if (m_index) {
        return *m_index;
    }
    Index& index = m_index.emplace();
    const std::string_view content = m_content;
    ini::LineScanner scanner(content);
    for (ini::Line line; scanner.nextHeader(line);) {
        // Spans hold offsets into the content, not views. For "[A]\nx=1\n[B]\n" section A first
        // gets begin 4 and end 12; when B is met at 8, the end of A is set to 8, and B gets begin
        // 12 and end 12.
        const auto lineStart = static_cast<std::size_t>(line.raw.data() - content.data());
        if (!index.spans.empty()) {
            index.spans.back().end = lineStart;
        }
        SectionSpan span;
        span.name = std::string(ini::headerName(line.text));
        span.begin = lineStart + line.raw.size();
        span.end = content.size();
        // emplace does not replace a name already there, so lookups reach the first section of a
        // repeated name. The size is taken before push_back and so is the index of the new span.
        index.first.emplace(upperAscii(span.name), index.spans.size());
        index.spans.push_back(std::move(span));
    }
    return index;
}

// The view points into m_content and is valid as long as the snapshot keeps that text. A section
// without lines gives an empty view, while nullopt means there is no such section.
std::optional<std::string_view> IniSnapshot::body(const std::string& section) const {
    const Index& all = index();
    const auto found = all.first.find(upperAscii(ini::trimBlanks(section)));
    if (found == all.first.end()) {
        return std::nullopt;
    }
    const SectionSpan& span = all.spans[found->second];
    return std::string_view(m_content).substr(span.begin, span.end - span.begin);
}

std::string IniSnapshot::read(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const {
    if (const std::optional<std::string_view> lines = body(section)) {
        const std::string_view wanted = ini::trimBlanks(key);
        ini::LineScanner scanner = ini::LineScanner::withinSection(*lines);
        for (ini::Line line; scanner.next(line);) {
            if (line.kind == LineKind::Entry) {
                const ini::EntryParts parts = ini::splitEntry(line.text);
                if (parts.hasValue && ini::equalsNoCase(parts.key, wanted)) {
                    return cutValue(parts.value);
                }
            }
        }
    }
    // Reached when the section or the key is missing, or when the key stands there without "=".
    return cutValue(defaultValue);
}

std::vector<std::string> IniSnapshot::sections() const {
    std::vector<std::string> names;
    for (const SectionSpan& span : index().spans) {
        names.push_back(span.name);
    }
    return ini::cutListing(names, kListingBuffer);
}

// Unlike sections(), this applies no buffer limit and leaves out headers with an empty name.
// Repeated names stay in both.
std::vector<std::string> IniSnapshot::allSections() const {
    std::vector<std::string> names;
    for (const SectionSpan& span : index().spans) {
        if (!span.name.empty()) {
            names.push_back(span.name);
        }
    }
    return names;
}

std::vector<std::string> IniSnapshot::keys(const std::string& section) const {
    std::vector<std::string> keys;
    const std::optional<std::string_view> lines = body(section);
    if (lines) {
        // The cut is made on whole "key=value" pieces before the values are dropped, so long
        // values lower the number of keys returned. For a bare entry find gives npos and the whole
        // piece is the key.
        for (const std::string& piece : ini::cutListing(entriesOf(*lines), kListingBuffer)) {
            keys.push_back(piece.substr(0, piece.find('=')));
        }
    }
    return keys;
}

} // namespace kestrova
