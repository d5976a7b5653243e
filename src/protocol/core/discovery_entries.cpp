/*
 * Turns a decoded feedback record into the keys and values stored for an element and writes them
 * through the element store. The write comes first and the version history follows, so a version
 * is recorded only for a record that was stored. The other functions keep the database before a
 * discovery empties it, word the count of failed writes and tell whether the listing has room for
 * one more element. The history is fetched from the store on each use and may be null.
 */
#include "protocol/core/discovery_entries.h"

#include "protocol/core/name_text.h"

#include <algorithm>
#include <cctype>

namespace kestrova {

RecordEntries discoveryEntries(const FeedbackRecord& r) {
    const auto number = [](int value) { return std::to_string(value); };
    // The role decides two things below: the key of the remote address and the extra decoder
    // entries. TX type 0 with role 1 stores the address under "remote"; TX type 1, or role 2 with
    // any TX type, stores it under "multi".
    const bool decoder = r.UDP_Response_Role == 2;
    RecordEntries entries = {
        {"name", Pad_Name(r.UDP_Response_Name)},
        {"ip", r.UDP_Response_IP},
        {"mask", r.UDP_Response_Mask},
        {"gw", r.UDP_Response_GW},
        {"input", number(r.UDP_Response_Audio_Input)},
        {"type", number(r.UDP_Response_Audio_Type)},
        {"tx", number(r.UDP_Response_TX_Type)},
        {r.UDP_Response_TX_Type > 0 || decoder ? "multi" : "remote", r.UDP_Response_Remote_IP},
        {"role", number(r.UDP_Response_Role)},
        {"sn", number(r.UDP_Response_Serial)},
        {"ver", versionText(r)},
        {"sfn", number(r.UDP_Response_SFN)},
        {"buf", number(r.UDP_Response_Buffer)},
    };
    if (decoder) {
        entries.insert(entries.end(), {{"att", number(r.UDP_Response_Atten)},
                                       {"sdm", number(r.UDP_Response_SilDet_Mode)},
                                       {"sdl", number(r.UDP_Response_SilDet_Level)},
                                       {"sdt", number(r.UDP_Response_SilDet_Time)}});
    }
    entries.emplace_back("llo", number(r.UDP_Response_Low_Latency));
    return entries;
}

StoredAnswer storeDiscoveredRecord(const ElementStore& store, const std::string& section,
                                   const FeedbackRecord& record) {
    StoredAnswer out;
    out.stored = store.writeRecord(section, discoveryEntries(record));
    // After a failed write out.version keeps its default. The entries are read back from the
    // store, so the version holds what the store returns for this section.
    if (RecordHistory* history = store.history(); out.stored && history != nullptr) {
        out.version = history->recordStored(section, store.record(section).entries(),
                                            VersionSource::Discovery);
    }
    return out;
}

std::optional<std::string> keepDatabaseBeforeEmptying(const ElementStore& store) {
    RecordHistory* history = store.history();
    // Without a history the result is nullopt, the same as when no fault is reported.
    return history != nullptr ? history->keepDatabase(store.path()) : std::nullopt;
}

std::optional<std::string> DiscoveryStoreTally::failure() const {
    if (m_failed == 0) {
        return std::nullopt;
    }
    // The total is the sum of both counts: 4 failed and none stored read "4 of 4" and "the other
    // 0".
    return std::to_string(m_failed) + " of " + std::to_string(m_stored + m_failed) +
           " answers could not be stored (is the disk full?); the database holds the other " +
           std::to_string(m_stored);
}

bool roomForRecord(const StoredRecords& records, const std::string& section) {
    const std::vector<std::string> sections = records.sections();
    const auto sameName = [&](const std::string& stored) {
        // Section names match without regard to case, and names of different length never match.
        // The casts are needed because std::toupper is undefined for a negative char.
        return std::equal(stored.begin(), stored.end(), section.begin(), section.end(),
                          [](char a, char b) {
                              return std::toupper(static_cast<unsigned char>(a)) ==
                                     std::toupper(static_cast<unsigned char>(b));
                          });
    };
    // With 56 sections a new one still fits as the 57th. With 57 only a section already stored
    // passes, since storing it again adds none.
    return sections.size() < kMaxStoredElements ||
           std::any_of(sections.begin(), sections.end(), sameName);
}

} // namespace kestrova
