#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Milliseconds of a monotonic clock: the health core never reads a clock itself.
using HealthMillis = std::int64_t;

enum class HealthStatus {
    Unknown,      // not polled yet
    Online,       // seen lately
    NotAnswering, // nothing heard from it for longer than the silence limit
    Alarm,        // answering, but its counters tell of a fault
    Silent,       // an encoder answering with no audio (dead air): an alarm of its own
};

std::string_view healthStatusText(HealthStatus status);
// Whether the status is one the operator must look at (shown in colour as well as in text).
bool abnormal(HealthStatus status);

// How the liveness of an element is judged.
struct HealthTimings {
    static constexpr HealthMillis kEchoInterval = 5000;
    // Two echoes unanswered and a second of grace: polled every 5 s and judged every second, an
    // element that fell silent reads "Not answering" at most 12 s later.
    static constexpr HealthMillis kSilenceLimit = 11000;
    // An element never heard from is "Not answering" once its first echo had time to return.
    static constexpr HealthMillis kFirstEchoLimit = 3000;
    static constexpr std::size_t kLossWindow = 20;
    // Counters are asked for every 15 s: a statistics reply vouches for an element this long, so
    // one that ignores echoes but answers its statistics stays "Online" between two rounds.
    static constexpr HealthMillis kCountersInterval = 15000;
    static constexpr HealthMillis kCountersVouch = kCountersInterval + 3000;
};

// What is known of one element's liveness: its echoes (the last 20 settled), when anything was
// last heard from it, the last round trip and the reason the last echo could not be sent.
class ElementHealth {
public:
    void echoSent(HealthMillis now);
    void echoAnswered(HealthMillis now, double roundTripMs);
    // Any datagram from the element's address.
    void seen(HealthMillis now);
    // A statistics reply of a counters round.
    void counted(HealthMillis now);
    // The echo could not leave (no route, unreachable): it counts as lost, and the reason is
    // shown in place of the round trip until the element is heard again.
    void sendFailed(HealthMillis now, std::string reason);
    // An ICMP error came back for the echo out: lost, with the error's text.
    void unreachable(std::string reason);
    // A fault its counters tell of; nullopt when they tell of none.
    void setAlarm(std::optional<std::string> reason) { m_alarm = std::move(reason); }
    void setSilent(bool silent) { m_silent = silent; }

    HealthStatus status(HealthMillis now) const;
    // Percent of the last settled echoes (at most 20) that were not answered; nullopt before
    // the first settled one.
    std::optional<double> lossPercent() const;
    std::optional<HealthMillis> lastSeen() const { return m_lastSeen; }
    std::optional<double> roundTripMs() const { return m_roundTripMs; }
    const std::string& sendProblem() const { return m_sendProblem; }
    const std::optional<std::string>& alarm() const { return m_alarm; }

private:
    void settle(bool answered);

    std::optional<HealthMillis> m_firstSent;
    std::optional<HealthMillis> m_lastSeen;
    std::optional<HealthMillis> m_lastCounted;
    std::optional<double> m_roundTripMs;
    bool m_echoPending = false;
    std::deque<bool> m_answered; // settled echoes, oldest first
    std::string m_sendProblem;
    std::optional<std::string> m_alarm;
    bool m_silent = false;
};

// The number with that many decimals and a point, whatever the user's locale (which the Qt
// programs set for the C library): the health texts are read across machines.
std::string fixedText(double value, int decimals);
// "4 s ago", "3 min ago", "2 h ago", "never".
std::string ageText(std::optional<HealthMillis> since, HealthMillis now);
// "0.4 ms" (one decimal, a point: the column is read across machines), "" when none.
std::string roundTripText(std::optional<double> roundTripMs);
// "0 %", "15 %", "" before the first settled echo.
std::string lossText(std::optional<double> percent);

} // namespace kestrova
