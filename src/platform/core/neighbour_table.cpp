/*
 * Parses the text form of the neighbour table and looks up one address in it. The search cuts the
 * table into lines, each line is split into fields, and strict parsers turn the fields into
 * numbers. A parser that meets anything unexpected returns nullopt, which drops the whole line,
 * and the search goes on with the next. The fields are views into the caller's text; only the
 * device name is copied.
 */
#include "platform/core/neighbour_table.h"

#include <charconv>
#include <vector>

namespace kestrova {

namespace {

// A run of blanks counts as one separator, so the column padding yields no empty fields.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", position);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = line.find_first_of(" \t\r", start);
        fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
        position = end == std::string_view::npos ? line.size() : end;
    }
    return fields;
}

std::optional<std::uint32_t> parseNumber(std::string_view text, int base) {
    // from_chars does not accept a "0x" prefix itself. A bare "0x" keeps it and then fails, as
    // parsing stops at the x.
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed: "12a" is refused, as are an empty text and a value beyond
    // 32 bits.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> parseDotted(std::string_view text) {
    std::uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        // The fourth part takes all that is left, so in "1.2.3.4.5" it is "4.5", which parseNumber
        // refuses.
        const std::string_view piece = part < 3 ? text.substr(0, dot) : text;
        if ((part < 3 && dot == std::string_view::npos) || piece.size() > 3) {
            return std::nullopt;
        }
        const auto octet = parseNumber(piece, 10);
        if (!octet || *octet > 255) {
            return std::nullopt;
        }
        address = (address << 8) | *octet;
        if (part < 3) {
            text.remove_prefix(dot + 1);
        }
    }
    return address;
}

std::optional<std::array<std::uint8_t, 6>> parseHardware(std::string_view text) {
    std::array<std::uint8_t, 6> bytes{};
    // Six pairs and five colons make 17 characters; pair i starts at i * 3, with its colon just
    // before it. The fixed size keeps every index below in range.
    if (text.size() != 17) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && text[i * 3 - 1] != ':') {
            return std::nullopt;
        }
        const auto value = parseNumber(text.substr(i * 3, 2), 16);
        if (!value) {
            return std::nullopt;
        }
        bytes[i] = static_cast<std::uint8_t>(*value);
    }
    return bytes;
}

} // namespace

std::optional<NeighbourEntry> parseNeighbourLine(std::string_view line) {
    const std::vector<std::string_view> fields = splitFields(line);
    // The header line splits into more than six words, since some column titles have two, and is
    // dropped here.
    if (fields.size() != 6) {
        return std::nullopt;
    }
    const auto address = parseDotted(fields[0]);
    const auto flags = parseNumber(fields[2], 16);
    const auto hardware = parseHardware(fields[3]);
    // The second field must be a hexadecimal number, but its value is not kept.
    if (!address || !flags || !hardware || !parseNumber(fields[1], 16)) {
        return std::nullopt;
    }
    NeighbourEntry entry;
    entry.address = *address;
    entry.flags = *flags;
    entry.hardware = *hardware;
    entry.device = std::string(fields[5]);
    return entry;
}

std::optional<std::array<std::uint8_t, 6>> findCompleteNeighbour(std::string_view table,
                                                                 std::uint32_t addressHostOrder) {
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        // The line is cut off before it is parsed, so a refused line cannot stall the loop; a last
        // line without a newline empties the table.
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
        const auto entry = parseNeighbourLine(line);
        if (entry && entry->address == addressHostOrder && entry->complete()) {
            return entry->hardware;
        }
    }
    return std::nullopt;
}

} // namespace kestrova
