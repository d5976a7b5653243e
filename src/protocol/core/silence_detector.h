#pragma once

#include <optional>

namespace kestrova {

// Dead air: an encoder's level below a threshold for a time. The time is measured over the
// reports received, from the first quiet one to the latest, so a gap in the reports neither
// makes nor ends silence.
struct SilenceRule {
    static constexpr double kDefaultThresholdDbfs = -50.0;
    static constexpr double kDefaultHoldSeconds = 10.0;
    double thresholdDbfs = kDefaultThresholdDbfs;
    // 0: one quiet report is silence (the exporter's scrape; its alert rule adds the time).
    double holdSeconds = kDefaultHoldSeconds;
};

// A report's peak (dBFS; minus infinity for a report without a positive sample) below the
// threshold.
bool belowSilenceThreshold(double peakDbfs, double thresholdDbfs);

// What the reports so far say about the audio.
enum class AudioPresence {
    Unknown, // no report yet
    Sound,   // the latest report reached the threshold
    Quiet,   // below the threshold, not yet for the rule's time
    Silent,  // below the threshold for at least the rule's time
};

class SilenceDetector {
public:
    explicit SilenceDetector(SilenceRule rule = {}) : m_rule(rule) {}

    // One report's peak, received at `now` (seconds of a monotonic clock): the state after it.
    AudioPresence report(double peakDbfs, double now);
    AudioPresence state() const { return m_state; }
    // When the quiet run that is Quiet or Silent now began.
    std::optional<double> quietSince() const { return m_quietSince; }
    const SilenceRule& rule() const { return m_rule; }

private:
    SilenceRule m_rule;
    AudioPresence m_state = AudioPresence::Unknown;
    std::optional<double> m_quietSince;
};

} // namespace kestrova
