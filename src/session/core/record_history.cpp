/*
 * Translates version sources to and from their stored texts through one table, and compares two
 * records field by field. The comparison runs in two passes over the entries, both using the same
 * linear key lookup.
 */
#include "session/core/record_history.h"

#include <algorithm>
#include <array>

namespace kestrova {
namespace {

// Both directions search this table, so a new source needs its row here and a larger array size.
// Without the row its text is empty and cannot be read back.
constexpr std::array<std::pair<VersionSource, const char*>, 4> kSourceTexts{{
    {VersionSource::Discovery, "discovery"},
    {VersionSource::Save, "save"},
    {VersionSource::CommandLine, "command line"},
    {VersionSource::Restore, "restore"},
}};

// Null means the key is absent, which differs from a stored empty value. The pointer leads into
// `entries` and lasts only as long as they stay unchanged.
const std::string* valueOf(const RecordEntries& entries, const std::string& key) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&key](const auto& entry) { return entry.first == key; });
    return found == entries.end() ? nullptr : &found->second;
}

} // namespace

const char* versionSourceText(VersionSource source) {
    for (const auto& [known, text] : kSourceTexts) {
        if (known == source) {
            return text;
        }
    }
    return "";
}

std::optional<VersionSource> versionSourceFromText(const std::string& text) {
    for (const auto& [source, known] : kSourceTexts) {
        if (text == known) {
            return source;
        }
    }
    return std::nullopt;
}

std::vector<FieldChange> recordChanges(const RecordEntries& before, const RecordEntries& after) {
    std::vector<FieldChange> changes;
    for (const auto& [key, value] : after) {
        const std::string* old = valueOf(before, key);
        // A new key counts as a change even when its value is empty; both sides of that
        // FieldChange are then empty.
        if (old == nullptr || *old != value) {
            changes.push_back({key, old == nullptr ? std::string() : *old, value});
        }
    }
    for (const auto& [key, value] : before) {
        if (valueOf(after, key) == nullptr) {
            changes.push_back({key, value, std::string()});
        }
    }
    return changes;
}

} // namespace kestrova
