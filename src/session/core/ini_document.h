#pragma once

// The lines of an INI file for one call of the store, classified as section headers, entries and
// other lines (blank lines, ";" comments, text before the first section).
//
// File rules:
// - Lines end in LF or CRLF (a CR before the LF is not part of the line). Lines a rewrite does
//   not touch keep their bytes; new and changed lines end in the style of the file's first line
//   end (a file without one, new or empty, gets LF), and so does a last line that had no end.
// - A header is a line whose first non-blank character is "["; its name runs to the first "]"
//   (or the end of the line) with blanks around it removed.
// - An entry is any other non-blank, non-comment line after a header. Its key is the text before
//   its first "=" with blanks around it removed; its value is everything after that "=", exactly
//   as written (a name padded with blanks must come back padded). A line without "=" is an entry
//   without a value: it is listed, but no key lookup finds it.
// - Names match without regard to the case of the letters A-Z; other bytes match exactly.
// - Where a name repeats, lookups and writes use the first section or entry of that name.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ini {

enum class LineKind { Other, Header, Entry };

struct Line {
    std::string_view text; // without its line end
    std::string_view raw;  // the line as in the file with its line end; empty for a new line
    LineKind kind = LineKind::Other;
};

struct EntryParts {
    std::string_view key;
    bool hasValue = false; // the entry has "="
    std::string_view value;
};

// Names are worked out only where needed: most lines of a scan are merely passed over.
std::string_view headerName(std::string_view text);
EntryParts splitEntry(std::string_view text);

bool equalsNoCase(std::string_view a, std::string_view b);
std::string_view trimBlanks(std::string_view text);

// Walks the lines of a file's content in order.
class LineScanner {
public:
    explicit LineScanner(std::string_view content);
    // The lines of one section, after its header line (no byte-order mark looked for).
    static LineScanner withinSection(std::string_view lines);
    bool next(Line& line);
    // Skips to the next header line, looking only at the "[" characters of the content.
    bool nextHeader(Line& line);
    // Skips past the header of the first section of that name; next() then gives its lines,
    // up to the following header.
    bool seekSection(std::string_view name);
    std::string_view bom() const { return m_bom; }
    // "\r\n" when the first line ends so, otherwise "\n".
    std::string_view eol() const { return m_eol; }

private:
    LineScanner() = default;

    std::string_view m_rest;
    std::string_view m_bom;
    std::string_view m_eol = "\n";
    bool m_inSection = false;
};

enum class LoadResult { Loaded, Missing, Failed };

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

// A file loaded for a rewrite. Not copyable or movable: the lines point into its own buffers.
class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    LoadResult load(const std::string& path);
    // The same for a file's content already in memory.
    void loadText(std::string content);

    const std::vector<Line>& lines() const { return m_lines; }

    std::size_t findSection(std::string_view name) const;
    // One past the last line of the section whose header is at headerIndex.
    std::size_t sectionEnd(std::size_t headerIndex) const;
    // An entry with "=" whose key matches, in the section whose header is at headerIndex.
    std::size_t findKey(std::size_t headerIndex, std::string_view key) const;

    void replaceLine(std::size_t index, std::string text);
    void insertLine(std::size_t index, std::string text);
    void eraseLine(std::size_t index);

    // The whole file as it is to be written.
    std::string serialize() const;

private:
    Line newLine(std::string text);

    std::string m_content;
    std::deque<std::string> m_added; // texts of new or changed lines; a deque keeps them in place
    std::vector<Line> m_lines;
    std::string_view m_bom;
    std::string_view m_eol = "\n";
};

} // namespace kestrova::ini
