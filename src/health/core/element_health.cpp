/*
 * Keeps the liveness record of one element and words it for display. Sent echoes, replies and
 * errors arrive as events with the caller's time; settle() turns each finished echo into an
 * answered or lost mark in a sliding window. status() works out the state from the stored times at
 * the moment it is asked, so it can change without a new event.
 */
#include "health/core/element_health.h"

#include <algorithm>
#include <charconv>

namespace kestrova {

std::string fixedText(double value, int decimals) {
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    return std::string(text, result.ptr);
}

std::string_view healthStatusText(HealthStatus status) {
    switch (status) {
    case HealthStatus::Online:
        return "Online";
    case HealthStatus::NotAnswering:
        return "Not answering";
    case HealthStatus::Alarm:
        return "Alarm";
    case HealthStatus::Silent:
        return "Silent";
    case HealthStatus::Unknown:
        break;
    }
    return "Unknown";
}

bool abnormal(HealthStatus status) {
    return status == HealthStatus::NotAnswering || status == HealthStatus::Alarm ||
           status == HealthStatus::Silent;
}

void ElementHealth::echoSent(HealthMillis now) {
    if (!m_firstSent) {
        m_firstSent = now;
    }
    // At most one echo is pending: one still open when the next goes out is settled as lost.
    if (m_echoPending) {
        settle(false);
    }
    m_echoPending = true;
}

void ElementHealth::echoAnswered(HealthMillis now, double roundTripMs) {
    // A reply with nothing pending leaves the loss figures alone but still updates the round trip
    // and the last sighting.
    if (m_echoPending) {
        m_echoPending = false;
        settle(true);
    }
    m_roundTripMs = roundTripMs;
    seen(now);
}

void ElementHealth::seen(HealthMillis now) {
    m_lastSeen = std::max(now, m_lastSeen.value_or(now));
    m_sendProblem.clear();
}

void ElementHealth::counted(HealthMillis now) {
    m_lastCounted = now;
    seen(now);
}

void ElementHealth::sendFailed(HealthMillis now, std::string reason) {
    // Going through echoSent() settles an older pending echo and starts the first-echo clock;
    // unreachable() then settles this one. With an echo still open, one failed sending therefore
    // adds two losses.
    echoSent(now);
    unreachable(std::move(reason));
}

void ElementHealth::unreachable(std::string reason) {
    if (m_echoPending) {
        m_echoPending = false;
        settle(false);
    }
    m_sendProblem = std::move(reason);
}

void ElementHealth::settle(bool answered) {
    m_answered.push_back(answered);
    while (m_answered.size() > HealthTimings::kLossWindow) {
        m_answered.pop_front();
    }
}

HealthStatus ElementHealth::status(HealthMillis now) const {
    if (!m_firstSent && !m_lastSeen) {
        return HealthStatus::Unknown;
    }
    // The send problem belongs to the second branch alone, so it speeds up the verdict just for an
    // element not heard from yet. There m_firstSent is set, since the test above returned when
    // both times were missing.
    const bool silentTooLong =
        m_lastSeen ? now - *m_lastSeen >= HealthTimings::kSilenceLimit
                   : now - *m_firstSent >= HealthTimings::kFirstEchoLimit || !m_sendProblem.empty();
    // Last heard through a statistics reply at 0, an element passes the silence limit at 11000 but
    // is vouched for until 18000.
    const bool vouched = m_lastCounted && now - *m_lastCounted < HealthTimings::kCountersVouch;
    if (silentTooLong && !vouched) {
        return HealthStatus::NotAnswering;
    }
    if (!m_lastSeen) {
        return HealthStatus::Unknown;
    }
    // Silence goes before a counter alarm when both hold.
    if (m_silent) {
        return HealthStatus::Silent;
    }
    if (m_alarm) {
        return HealthStatus::Alarm;
    }
    return HealthStatus::Online;
}

std::optional<double> ElementHealth::lossPercent() const {
    if (m_answered.empty()) {
        return std::nullopt;
    }
    const auto lost = std::count(m_answered.begin(), m_answered.end(), false);
    return 100.0 * static_cast<double>(lost) / static_cast<double>(m_answered.size());
}

std::string ageText(std::optional<HealthMillis> since, HealthMillis now) {
    if (!since) {
        return "never";
    }
    // A time later than `now` counts as 0 s. 119 s stays in seconds, 120 s reads "2 min ago", 7199
    // s "119 min ago" and 7200 s "2 h ago".
    const HealthMillis seconds = std::max<HealthMillis>(0, now - *since) / 1000;
    if (seconds < 120) {
        return std::to_string(seconds) + " s ago";
    }
    if (seconds < 2 * 3600) {
        return std::to_string(seconds / 60) + " min ago";
    }
    return std::to_string(seconds / 3600) + " h ago";
}

std::string roundTripText(std::optional<double> roundTripMs) {
    if (!roundTripMs) {
        return {};
    }
    return fixedText(*roundTripMs, 1) + " ms";
}

std::string lossText(std::optional<double> percent) {
    if (!percent) {
        return {};
    }
    return fixedText(*percent, 0) + " %";
}

} // namespace kestrova
