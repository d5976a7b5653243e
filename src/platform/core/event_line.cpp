/*
 * Turns an event into one tab-separated line and back. formatEventLine escapes the fields before
 * joining them, so a raw tab in a line is a separator, and parseEventLine can split first and
 * unescape afterwards. The three middle fields pass through elementPart and readElementPart, which
 * map an empty text to a lone dash and back. Writer and reader must therefore change together.
 */
#include "platform/core/event_line.h"

#include <array>
#include <cstdint>

namespace kestrova {

namespace {

constexpr char kSeparator = '\t';
constexpr std::string_view kNone = "-";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// U+0085 (next line), U+2028 and U+2029 (line and paragraph separators) as UTF-8: some viewers
// break a line at them.
std::size_t unicodeBreakLength(std::string_view text, std::size_t at) {
    // char may be signed, so the bytes are compared as unsigned; otherwise 0xC2 could be negative
    // and never match.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    if (at + 1 < text.size() && byte(0) == 0xC2 && byte(1) == 0x85) {
        return 2;
    }
    if (at + 2 < text.size() && byte(0) == 0xE2 && byte(1) == 0x80 &&
        (byte(2) == 0xA8 || byte(2) == 0xA9)) {
        return 3;
    }
    return 0;
}

void appendHexEscape(std::string& out, std::uint8_t byte) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string elementPart(const std::string& text) {
    return text.empty() ? std::string(kNone) : escapeEventField(text);
}

std::optional<std::string> readElementPart(std::string_view text) {
    // This is tested on the raw field, before unescaping: a bare dash means empty, while the
    // escaped form \x2D decodes to a real dash.
    if (text == kNone) {
        return std::string();
    }
    return unescapeEventField(text);
}

} // namespace

std::string escapeEventField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        // This test comes first because the bytes of these separators are all above 0x7F and would
        // otherwise reach the last branch unchanged. U+2028 becomes \xE2\x80\xA8.
        if (const std::size_t length = unicodeBreakLength(text, i)) {
            for (std::size_t k = 0; k < length; ++k) {
                appendHexEscape(out, static_cast<std::uint8_t>(text[i + k]));
            }
            // The loop's own increment steps over the last byte of the sequence.
            i += length - 1;
        } else if (byte == '\\') {
            // Doubling keeps a backslash followed by the letter t in the source text from being
            // read back as a tab.
            out += "\\\\";
        } else if (byte == '\t') {
            out += "\\t";
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            appendHexEscape(out, byte);
        } else {
            out += static_cast<char>(byte);
        }
    }
    // "-" alone stands for an empty element part; a text that is just "-" keeps its meaning.
    if (out == kNone) {
        return "\\x2D";
    }
    return out;
}

std::optional<std::string> unescapeEventField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // escapeEventField leaves none of these raw, so a field holding one was not written by it.
        if (c == kSeparator || c == '\n' || c == '\r') {
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            // Both digits must lie inside the text, so a cut-off \x4 is rejected rather than read
            // past the end.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // For \x1B the digits are 1 and 11, giving 16 + 11 = 27, the escape character.
            out += static_cast<char>((high << 4) | low);
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::string formatEventLine(const EventLine& line) {
    std::string out = escapeEventField(line.time);
    for (const std::string* part : {&line.name, &line.mac, &line.address}) {
        out += kSeparator;
        out += elementPart(*part);
    }
    out += kSeparator;
    out += escapeEventField(line.what);
    return out;
}

std::optional<EventLine> parseEventLine(std::string_view text) {
    std::array<std::string_view, 5> fields;
    std::size_t field = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the last character so that the final field, which has no
        // separator after it, is closed as well.
        if (i == text.size() || text[i] == kSeparator) {
            // A sixth field is refused here, before it could be written beyond the array; too few
            // fields are caught after the loop.
            if (field >= fields.size()) {
                return std::nullopt;
            }
            fields[field++] = text.substr(start, i - start);
            start = i + 1;
        }
    }
    if (field != fields.size()) {
        return std::nullopt;
    }
    EventLine line;
    const auto time = unescapeEventField(fields[0]);
    const auto name = readElementPart(fields[1]);
    const auto mac = readElementPart(fields[2]);
    const auto address = readElementPart(fields[3]);
    const auto what = unescapeEventField(fields[4]);
    if (!time || !name || !mac || !address || !what) {
        return std::nullopt;
    }
    return EventLine{*time, *name, *mac, *address, *what};
}

} // namespace kestrova
