/*
 * Puts stored records into the operator's words. One table maps a stored key to its caption and,
 * for fields stored as a small number, to the text of each number; fieldCaption and valueText both
 * look keys up there without regard to ASCII case. The lines for a change, a version and a
 * comparison are all built from those two, so a field reads the same in each.
 */
#include "historyview/core/version_words.h"

#include <array>
#include <string_view>

namespace kestrova {
namespace {

// Keys in the table must be lower case: wordsOf lowers only the key it is asked for, so a capital
// here would never match.
struct FieldWords {
    std::string_view key;
    std::string_view caption;
    // The panel's words for the stored numbers 0, 1, 2, ... (empty: the value is shown as is).
    std::array<std::string_view, 3> entries;
};

// The captions and list entries of the properties panel.
constexpr FieldWords kFields[] = {
    {"name", "Device name", {}},
    {"ip", "Device IP", {}},
    {"gw", "Gateway IP", {}},
    {"mask", "Network mask", {}},
    {"role", "Device type", {"UNKNOWN", "ENCODER", "DECODER"}},
    {"ver", "DSP version", {}},
    {"sn", "Serial number", {}},
    {"input", "Audio source", {"Digital", "Analog"}},
    {"type", "Audio type", {"Left/Right", "MPX"}},
    {"tx", "TX type", {"Unicast", "Multicast"}},
    {"remote", "Decoder IP", {}},
    {"multi", "Multicast IP", {}},
    {"att", "Audio atten (step)", {}},
    {"buf", "Buffer size (step)", {}},
    {"sdm", "Audio routing", {"Auto detect", "Force internal", "Force external"}},
    {"sdl", "Threshold (step)", {}},
    {"sdt", "Timeout (step)", {}},
    {"sfn", "SFN option", {"Off", "On"}},
    {"llo", "Low latency", {"Off", "Enabled"}},
    {"dly", "SFN delay (100 ns)", {}},
    {"srv", "Auto servo", {"Off", "On"}},
    {"bound", "Bound encoder", {}},
};

// Only A to Z change, whatever the locale; bytes of 8-bit or UTF-8 text pass through as they are.
std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The result points into the constant table, so it stays valid; nullptr means the table has no
// such key.
const FieldWords* wordsOf(const std::string& key) {
    const std::string lowered = lowerAscii(key);
    for (const FieldWords& field : kFields) {
        if (field.key == lowered) {
            return &field;
        }
    }
    return nullptr;
}

// Only a single digit with a non-empty entry is translated: for "role", "1" gives "ENCODER", while
// "01" or "7" is shown as stored. "input" has two entries, so its "2" finds an empty third one and
// stays "2".
std::string valueText(const std::string& key, const std::string& value) {
    if (value.empty()) {
        return "(none)";
    }
    const FieldWords* words = wordsOf(key);
    if (words != nullptr && value.size() == 1 && value[0] >= '0' && value[0] <= '9') {
        const auto index = static_cast<std::size_t>(value[0] - '0');
        if (index < words->entries.size() && !words->entries[index].empty()) {
            return std::string(words->entries[index]);
        }
    }
    return value;
}

// Order and values are kept; only the keys of the copy change.
RecordEntries lowerKeys(const RecordEntries& entries) {
    RecordEntries lowered;
    lowered.reserve(entries.size());
    for (const auto& [key, value] : entries) {
        lowered.emplace_back(lowerAscii(key), value);
    }
    return lowered;
}

// How many changes the list's one line names before it counts the rest.
constexpr std::size_t kSummaryFields = 3;

} // namespace

std::string fieldCaption(const std::string& key) {
    const FieldWords* words = wordsOf(key);
    return words != nullptr ? std::string(words->caption) : key;
}

std::string changeInWords(const FieldChange& change) {
    return fieldCaption(change.key) + ": " + valueText(change.key, change.before) + " \u2192 " +
           valueText(change.key, change.after);
}

// `first` is tested before the changes, so the oldest version gives its field count whatever its
// change list holds.
std::string versionSummary(const RecordVersion& version, bool first) {
    if (first) {
        return "First stored version (" + std::to_string(version.entries.size()) + " fields)";
    }
    if (version.changes.empty()) {
        return "No field changed";
    }
    std::string line;
    for (std::size_t i = 0; i < version.changes.size() && i < kSummaryFields; ++i) {
        const FieldChange& change = version.changes[i];
        line += (i == 0 ? "" : ", ") + fieldCaption(change.key) + " \u2192 " +
                valueText(change.key, change.after);
    }
    // With five changes the loop names three and this adds " and 2 more"; with exactly three
    // nothing is added.
    if (version.changes.size() > kSummaryFields) {
        line += " and " + std::to_string(version.changes.size() - kSummaryFields) + " more";
    }
    return line;
}

// Both sides are lowered before recordChanges sees them, so "IP" in one record and "ip" in the
// other count as the same field.
std::vector<std::string> diffLines(const RecordEntries& before, const RecordEntries& after) {
    std::vector<std::string> lines;
    for (const FieldChange& change : recordChanges(lowerKeys(before), lowerKeys(after))) {
        lines.push_back(changeInWords(change));
    }
    return lines;
}

} // namespace kestrova
