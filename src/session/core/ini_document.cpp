/*
 * Splits INI text into classified lines and keeps them editable, so that a rewrite changes the
 * touched lines and copies the bytes of the others. LineScanner walks a view of the content and
 * fills Line views; Document loads a file through it, keeps the lines in a vector and lets callers
 * find, replace, insert and erase by index before serialize() joins them again. The views point
 * into m_content or the strings of m_added, so both must outlive the lines. An insert or erase
 * shifts the indexes behind it, so a caller looks them up again or works from the back.
 */
#include "session/core/ini_document.h"

#include "platform/core/ini_file.h"

#include <algorithm>
#include <utility>

namespace kestrova::ini {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

LineKind kindOf(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    // The size test has to come first: for an empty or all-blank line i equals the size and
    // text[i] would be out of range.
    if (i == text.size() || text[i] == ';') {
        return LineKind::Other;
    }
    return text[i] == '[' ? LineKind::Header : LineKind::Entry;
}

} // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Needs a header line: after trimming, its first character is the "[" that substr(1) drops, and an
// empty text would make substr throw. Without a "]" find gives npos and the rest of the line is
// the name. "  [ Main ] x" gives "Main".
std::string_view headerName(std::string_view text) {
    const std::string_view inner = trimBlanks(text).substr(1);
    return trimBlanks(inner.substr(0, inner.find(']')));
}

EntryParts splitEntry(std::string_view text) {
    EntryParts parts;
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        parts.key = trimBlanks(text);
    } else {
        parts.key = trimBlanks(text.substr(0, eq));
        parts.hasValue = true;
        parts.value = text.substr(eq + 1);
    }
    return parts;
}

LineScanner::LineScanner(std::string_view content) : m_rest(content) {
    if (m_rest.starts_with(kUtf8Bom)) {
        m_bom = m_rest.substr(0, kUtf8Bom.size());
        m_rest.remove_prefix(kUtf8Bom.size());
    }
    const std::size_t firstLf = m_rest.find('\n');
    // The test for firstLf > 0 keeps the index from wrapping round when the content starts with an
    // LF.
    if (firstLf != std::string_view::npos && firstLf > 0 && m_rest[firstLf - 1] == '\r') {
        m_eol = "\r\n";
    }
}

LineScanner LineScanner::withinSection(std::string_view lines) {
    LineScanner scanner;
    scanner.m_rest = lines;
    // The header itself is not in these lines, so the flag is set by hand; otherwise next() would
    // turn the entries into Other.
    scanner.m_inSection = true;
    return scanner;
}

bool LineScanner::next(Line& line) {
    if (m_rest.empty()) {
        return false;
    }
    const std::size_t lf = m_rest.find('\n');
    // Without an LF, raw and text both take all that is left and the next call ends the walk.
    // Content that ends in an LF gives no extra empty line.
    const std::size_t rawSize = lf == std::string_view::npos ? m_rest.size() : lf + 1;
    line.raw = m_rest.substr(0, rawSize);
    line.text = m_rest.substr(0, lf);
    m_rest.remove_prefix(rawSize);
    if (line.text.ends_with('\r')) {
        line.text.remove_suffix(1);
    }
    line.kind = kindOf(line.text);
    if (line.kind == LineKind::Header) {
        m_inSection = true;
    } else if (line.kind == LineKind::Entry && !m_inSection) {
        line.kind = LineKind::Other; // text before the first section belongs to none
    }
    return true;
}

bool LineScanner::nextHeader(Line& line) {
    // A "[" opens a header only at the start of a line, after blanks; the rest of the content
    // always starts at a line start.
    for (std::size_t from = 0;;) {
        const std::size_t bracket = m_rest.find('[', from);
        if (bracket == std::string_view::npos) {
            m_rest = {};
            return false;
        }
        std::size_t start = bracket;
        while (start > 0 && isBlank(m_rest[start - 1])) {
            --start;
        }
        if (start == 0 || m_rest[start - 1] == '\n') {
            // Cutting at the leading blanks makes raw begin at the true start of the line, which
            // IniSnapshot::index() uses to work out offsets.
            m_rest.remove_prefix(start);
            return next(line);
        }
        // This "[" stands inside a line, as in "a=[1]", so the search goes on behind it.
        from = bracket + 1;
    }
}

bool LineScanner::seekSection(std::string_view name) {
    for (Line line; nextHeader(line);) {
        if (equalsNoCase(headerName(line.text), name)) {
            return true;
        }
    }
    return false;
}

LoadResult Document::load(const std::string& path) {
    std::string content;
    switch (readWholeFile(path, content)) {
    case ReadStatus::Missing:
        loadText({});
        return LoadResult::Missing;
    case ReadStatus::Failed:
    case ReadStatus::NotRegular:
    case ReadStatus::TooLarge:
        // Not replaced by a rewrite: what is there is no database this store wrote.
        loadText({});
        return LoadResult::Failed;
    case ReadStatus::Ok:
        break;
    }
    loadText(std::move(content));
    return LoadResult::Loaded;
}

// The scanner must run over m_content and not over the parameter, because the stored lines are
// views into what it scans. Lines and added texts of an earlier load go first, as their views end
// with the old content.
void Document::loadText(std::string content) {
    m_lines.clear();
    m_added.clear();
    m_content = std::move(content);
    LineScanner scanner(m_content);
    m_bom = scanner.bom();
    m_eol = scanner.eol();
    // One allocation for all lines: growing by doubling costs more than the scan itself.
    m_lines.reserve(static_cast<std::size_t>(std::count(m_content.begin(), m_content.end(), '\n')) +
                    2);
    for (Line line; scanner.next(line);) {
        m_lines.push_back(line);
    }
}

std::size_t Document::findSection(std::string_view name) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == LineKind::Header &&
            equalsNoCase(headerName(m_lines[i].text), name)) {
            return i;
        }
    }
    return npos;
}

// For the last section this is the line count, which is still a valid position for insertLine.
std::size_t Document::sectionEnd(std::size_t headerIndex) const {
    std::size_t i = headerIndex + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Header) {
        ++i;
    }
    return i;
}

std::size_t Document::findKey(std::size_t headerIndex, std::string_view key) const {
    const std::size_t end = sectionEnd(headerIndex);
    for (std::size_t i = headerIndex + 1; i < end; ++i) {
        if (m_lines[i].kind != LineKind::Entry) {
            continue;
        }
        const EntryParts parts = splitEntry(m_lines[i].text);
        if (parts.hasValue && equalsNoCase(parts.key, key)) {
            return i;
        }
    }
    return npos;
}

// Leaves raw empty, which is how serialize() tells a new line from a loaded one. The view into
// m_added stays valid because push_back on a deque does not move its elements.
Line Document::newLine(std::string text) {
    m_added.push_back(std::move(text));
    Line line;
    line.text = m_added.back();
    line.kind = kindOf(line.text);
    return line;
}

void Document::replaceLine(std::size_t index, std::string text) {
    m_lines[index] = newLine(std::move(text));
}

void Document::insertLine(std::size_t index, std::string text) {
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index), newLine(std::move(text)));
}

void Document::eraseLine(std::size_t index) {
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string Document::serialize() const {
    std::string out;
    out.reserve(m_content.size() + 64 * (m_added.size() + 1));
    out += m_bom;
    // Untouched lines that stand together in the file are copied as one run.
    const char* runStart = nullptr;
    const char* runEnd = nullptr;
    const auto flushRun = [&] {
        if (runStart != nullptr) {
            out.append(runStart, static_cast<std::size_t>(runEnd - runStart));
            runStart = runEnd = nullptr;
        }
    };
    for (const Line& line : m_lines) {
        if (!line.raw.empty() && line.raw.back() == '\n') {
            // A run goes on while the next line starts where the last one stopped in m_content.
            // After an erased line the addresses no longer meet, so the run is written out and a
            // new one starts.
            if (runStart == nullptr || line.raw.data() != runEnd) {
                flushRun();
                runStart = line.raw.data();
            }
            runEnd = line.raw.data() + line.raw.size();
            continue;
        }
        flushRun();
        if (!line.raw.empty()) {
            // An old last line without its line end keeps its bytes: a CR it ends with was part
            // of its value, and only the LF that now follows it is added.
            out += line.raw;
            out += line.raw.back() == '\r' ? std::string_view("\n") : std::string_view(m_eol);
            continue;
        }
        out += line.text; // a new line
        out += m_eol;
    }
    flushRun();
    return out;
}

} // namespace kestrova::ini
