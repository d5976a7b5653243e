#pragma once

#include "exporter/core/element_reading.h"
#include "health/core/element_health.h"
#include "protocol/core/silence_detector.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// One stored element and what is known of its health.
struct HealthEntry {
    ElementIdentity element;
    std::optional<std::uint32_t> address; // the stored address, when it is one
    ElementHealth health;
    HealthStatus reported = HealthStatus::Unknown; // the status the last settle() reported
    std::string frames;                            // counters' texts, when they are watched
    std::string ptp;
    std::optional<std::vector<std::uint8_t>> statistics; // the last round's statistics reply
    SilenceDetector silence;                             // an encoder's level reports
};

// A change of an element's status.
struct HealthChange {
    std::string mac;
    std::string name;
    HealthStatus from = HealthStatus::Unknown;
    HealthStatus to = HealthStatus::Unknown;
};

// The texts of a row, in the order of the health table's columns.
struct HealthRowText {
    std::string status;
    std::string name;
    std::string mac;
    std::string address;
    std::string role;
    std::string lastSeen;
    std::string roundTrip;
    std::string loss;
    std::string frames;
    std::string ptp;
};

// Every stored element with its health, kept by MAC across reads of the database.
class HealthTable {
public:
    // The elements of the database now: an element read before keeps its health, a new one starts
    // "Unknown", one no longer stored goes.
    void sync(std::vector<ElementIdentity> elements);
    std::vector<HealthEntry>& entries() { return m_entries; }
    const std::vector<HealthEntry>& entries() const { return m_entries; }
    HealthEntry* find(const std::string& mac);
    // Anything received from the address: every element stored with it was seen.
    bool seenFrom(std::uint32_t address, HealthMillis now);
    // The statuses at `now` that differ from those reported last; they are reported from now.
    std::vector<HealthChange> settle(HealthMillis now);
    // The silence rule of the level reports of elements read from now on.
    void setSilenceRule(const SilenceRule& rule) { m_silenceRule = rule; }
    // Elements not answering at `now`.
    std::size_t notAnswering(HealthMillis now) const;

private:
    std::vector<HealthEntry> m_entries;
    SilenceRule m_silenceRule;
};

HealthRowText rowText(const HealthEntry& entry, HealthMillis now);
// The element list's tool tip: "Online — seen 3 s ago, 0.4 ms".
std::string nodeToolTip(const HealthEntry& entry, HealthMillis now);

// Whether a change is one the operator is told of: into "Not answering", "Alarm" or "Silent",
// and back to "Online" from one of them.
bool announced(const HealthChange& change);

// At most one notification a minute per element, so a flapping element does not flood the
// desktop; the event log still gets every change.
class NotificationGate {
public:
    static constexpr HealthMillis kInterval = 60000;
    bool allow(const std::string& mac, HealthMillis now);

private:
    std::vector<std::pair<std::string, HealthMillis>> m_last;
};

} // namespace kestrova
