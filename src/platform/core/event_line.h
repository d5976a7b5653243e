#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// One line of events.log: when, which element (each part empty when not known) and what
// happened. Texts are UTF-8.
struct EventLine {
    std::string time; // ISO 8601 with the UTC offset
    std::string name, mac, address;
    std::string what;
    bool operator==(const EventLine&) const = default;
};

// The start of the event of every line kestrova-cli writes, so the log tells the command line's
// operations from the window's; the rest of such a line is as the window writes it.
inline constexpr std::string_view kCommandLineMark = "kestrova-cli: ";

// A field as it goes into a line: backslash, tab, every control character and the Unicode line
// and paragraph separators are written as escapes, so no text can break or split a line.
std::string escapeEventField(std::string_view text);
// The reverse of escapeEventField; nullopt for a malformed escape.
std::optional<std::string> unescapeEventField(std::string_view text);

// The fields joined by tabs, an empty element part written as "-"; no line end.
std::string formatEventLine(const EventLine& line);
// A line as formatEventLine wrote it (without its line end); nullopt for anything else.
std::optional<EventLine> parseEventLine(std::string_view text);

} // namespace kestrova
