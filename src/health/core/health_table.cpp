/*
 * Holds the health entries of the stored elements and derives table rows, tool tips and status
 * changes from them. sync() matches entries to a freshly read element list by MAC, seenFrom()
 * passes on received traffic by address, and settle() compares each current status with the one
 * last reported. Statuses are worked out anew for the time passed in; only the reported one is
 * stored. announced() and NotificationGate then narrow the changes down to those worth telling the
 * operator.
 */
#include "health/core/health_table.h"

#include "protocol/core/sender_check.h"

#include <algorithm>
#include <utility>

namespace kestrova {

void HealthTable::sync(std::vector<ElementIdentity> elements) {
    std::vector<HealthEntry> next;
    next.reserve(elements.size());
    for (ElementIdentity& element : elements) {
        HealthEntry entry;
        entry.silence = SilenceDetector(m_silenceRule);
        // A known entry is moved over whole, with its own silence detector, so the current silence
        // rule reaches new elements only. Pointers from find() do not outlive a sync(), because
        // the vector is replaced.
        if (HealthEntry* known = find(element.mac)) {
            entry = std::move(*known);
        }
        // Set for known elements too, since the stored address may have changed. It must be read
        // before `element` is moved away.
        entry.address = addressValue(element.ip);
        entry.element = std::move(element);
        next.push_back(std::move(entry));
    }
    m_entries = std::move(next);
}

HealthEntry* HealthTable::find(const std::string& mac) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const HealthEntry& e) { return e.element.mac == mac; });
    return it == m_entries.end() ? nullptr : &*it;
}

bool HealthTable::seenFrom(std::uint32_t address, HealthMillis now) {
    bool any = false;
    for (HealthEntry& entry : m_entries) {
        if (entry.address == address) {
            entry.health.seen(now);
            any = true;
        }
    }
    return any;
}

std::vector<HealthChange> HealthTable::settle(HealthMillis now) {
    std::vector<HealthChange> changes;
    for (HealthEntry& entry : m_entries) {
        const HealthStatus status = entry.health.status(now);
        if (status != entry.reported) {
            changes.push_back({entry.element.mac, entry.element.name, entry.reported, status});
            // Remembered at once, so a second call with the same time returns no changes.
            entry.reported = status;
        }
    }
    return changes;
}

std::size_t HealthTable::notAnswering(HealthMillis now) const {
    return static_cast<std::size_t>(
        std::count_if(m_entries.begin(), m_entries.end(), [now](const HealthEntry& e) {
            return e.health.status(now) == HealthStatus::NotAnswering;
        }));
}

HealthRowText rowText(const HealthEntry& entry, HealthMillis now) {
    const ElementHealth& health = entry.health;
    HealthRowText row;
    row.status = healthStatusText(health.status(now));
    row.name = entry.element.name;
    row.mac = entry.element.mac;
    row.address = entry.element.ip;
    row.role = entry.element.role;
    row.lastSeen = ageText(health.lastSeen(), now);
    // Why the echo could not leave, in place of a round trip it could not have.
    row.roundTrip =
        health.sendProblem().empty() ? roundTripText(health.roundTripMs()) : health.sendProblem();
    row.loss = lossText(health.lossPercent());
    row.frames = entry.frames;
    row.ptp = entry.ptp;
    return row;
}

std::string nodeToolTip(const HealthEntry& entry, HealthMillis now) {
    const ElementHealth& health = entry.health;
    std::string text(healthStatusText(health.status(now)));
    if (!health.lastSeen()) {
        // Without a sighting there is no age to give, so the reason the echo could not leave is
        // shown instead, if there is one.
        return health.sendProblem().empty() ? text : text + " — " + health.sendProblem();
    }
    text += " — seen " + ageText(health.lastSeen(), now);
    if (health.roundTripMs()) {
        text += ", " + roundTripText(health.roundTripMs());
    }
    if (health.alarm()) {
        text += ", " + *health.alarm();
    }
    return text;
}

bool announced(const HealthChange& change) {
    if (abnormal(change.to)) {
        return true;
    }
    // Unknown to Online stays quiet, so elements answering for the first time are not announced;
    // Alarm to Online is.
    return change.to == HealthStatus::Online && abnormal(change.from);
}

bool NotificationGate::allow(const std::string& mac, HealthMillis now) {
    const auto it = std::find_if(m_last.begin(), m_last.end(),
                                 [&](const auto& last) { return last.first == mac; });
    if (it == m_last.end()) {
        m_last.emplace_back(mac, now);
        return true;
    }
    // A refusal leaves the stored time alone, so the minute runs from the last notification
    // allowed: after one at 0, a request at 30000 is refused and one at 60000 passes.
    if (now - it->second < kInterval) {
        return false;
    }
    it->second = now;
    return true;
}

} // namespace kestrova
