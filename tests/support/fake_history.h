#pragma once

// An in-memory history of stored records for the tests of what shows it: versions are added by
// the test (newest last), a fault can be set, and recording a stored record makes a version when
// a value changed, as the real history does.

#include "session/core/record_history.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::testing {

class FakeHistory : public RecordHistory {
public:
    // A version of `section` holding `entries`, made by `source` at `time`; its changes are
    // taken against the version before it.
    RecordVersion& add(const std::string& section, RecordEntries entries, VersionSource source,
                       std::int64_t time, bool changedOutside = false) {
        std::vector<RecordVersion>& list = m_versions[section];
        RecordVersion version;
        version.id = section + "-" + std::to_string(list.size() + 1);
        version.time = time;
        version.source = source;
        version.user = "tester";
        version.changedOutside = changedOutside;
        version.changes =
            recordChanges(list.empty() ? RecordEntries{} : list.back().entries, entries);
        version.entries = std::move(entries);
        list.push_back(std::move(version));
        return list.back();
    }
    void setFault(std::optional<std::string> fault) { m_fault = std::move(fault); }
    void setKept(KeptDatabase kept) { m_kept = std::move(kept); }

    VersionOutcome recordStored(const std::string& section, const RecordEntries& record,
                                VersionSource source) override {
        VersionOutcome outcome;
        const auto found = m_versions.find(section);
        if (found != m_versions.end() && !found->second.empty() &&
            recordChanges(found->second.back().entries, record).empty()) {
            return outcome;
        }
        const std::int64_t time =
            found == m_versions.end() || found->second.empty() ? 0 : found->second.back().time + 1;
        add(section, record, source, time);
        outcome.written = true;
        return outcome;
    }
    std::optional<std::string> keepDatabase(const std::string&) override { return std::nullopt; }
    std::vector<RecordVersion> newestVersions(const std::string& section,
                                              std::size_t most) const override {
        if (m_fault) {
            return {};
        }
        const auto found = m_versions.find(section);
        if (found == m_versions.end()) {
            return {};
        }
        std::vector<RecordVersion> newest(found->second.rbegin(), found->second.rend());
        newest.resize(std::min(newest.size(), most));
        return newest;
    }
    KeptDatabase keptDatabase() const override { return m_kept; }
    std::optional<std::string> fault() const override { return m_fault; }

private:
    std::map<std::string, std::vector<RecordVersion>> m_versions; // oldest first
    std::optional<std::string> m_fault;
    KeptDatabase m_kept;
};

} // namespace kestrova::testing
