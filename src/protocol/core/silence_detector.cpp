/*
 * Tracks how long the reported peaks have stayed below the threshold; one report at or above it
 * ends the run.
 */
#include "protocol/core/silence_detector.h"

namespace kestrova {

bool belowSilenceThreshold(double peakDbfs, double thresholdDbfs) {
    return peakDbfs < thresholdDbfs;
}

AudioPresence SilenceDetector::report(double peakDbfs, double now) {
    if (!belowSilenceThreshold(peakDbfs, m_rule.thresholdDbfs)) {
        m_quietSince.reset();
        m_state = AudioPresence::Sound;
        return m_state;
    }
    if (!m_quietSince) {
        m_quietSince = now;
    }
    // With a 10 s hold, quiet since 5 turns Silent at 15.
    m_state =
        now - *m_quietSince >= m_rule.holdSeconds ? AudioPresence::Silent : AudioPresence::Quiet;
    return m_state;
}

} // namespace kestrova
