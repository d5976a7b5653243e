// The collector's counters: a statistics round every 15 s through the exporter's collection,
// alarms from the counters and silence from the encoders' level reports.
#include "health/health_collector.h"

namespace kestrova {

namespace {

constexpr int kCountersIntervalMs = static_cast<int>(HealthTimings::kCountersInterval);

} // namespace

void HealthCollector::setCountersWatched(bool watched) {
    if (watched == m_countersWatched) {
        return;
    }
    // With no `collectCounters` source the request ends in the off branch, so `countersWatched()`
    // stays false whatever was asked.
    m_countersWatched = watched && m_sources.collectCounters;
    if (m_countersWatched) {
        m_countersTimer.start(kCountersIntervalMs);
        countNow();
    } else {
        // A round already under way is not called back; its result is dropped in `onCounters`.
        m_countersTimer.stop();
        clearCounters({});
        judge();
        Q_EMIT updated();
    }
}

void HealthCollector::setThresholds(const CounterThresholds& counters, const SilenceRule& silence) {
    m_counterThresholds = counters;
    // The detectors are restarted only when the silence rule really differs. Otherwise an
    // unrelated change in the window would throw away the quiet time an encoder has already
    // gathered.
    if (silence.thresholdDbfs != m_silenceRule.thresholdDbfs ||
        silence.holdSeconds != m_silenceRule.holdSeconds) {
        m_silenceRule = silence;
        m_table.setSilenceRule(silence);
        for (HealthEntry& entry : m_table.entries()) {
            entry.silence = SilenceDetector(silence);
            entry.health.setSilent(false);
        }
    }
}

// Dropping the stored statistics means the next round has no earlier reading to be compared with.
void HealthCollector::clearCounters(const std::string& text) {
    for (HealthEntry& entry : m_table.entries()) {
        entry.frames = text;
        entry.ptp.clear();
        entry.statistics.reset();
        entry.silence = SilenceDetector(m_silenceRule);
        entry.health.setAlarm(std::nullopt);
        entry.health.setSilent(false);
    }
}

void HealthCollector::countNow() {
    if (!m_countersWatched || m_countersOut || paused()) {
        return;
    }
    const QString blocked = m_sources.countersBlocked ? m_sources.countersBlocked() : QString();
    if (!blocked.isEmpty()) {
        // The window has the port: nothing is known of the counters this round, and the rows say
        // why rather than keep an alarm they can no longer check.
        for (HealthEntry& entry : m_table.entries()) {
            entry.frames = "skipped: " + blocked.toStdString();
        }
        Q_EMIT updated();
        return;
    }
    std::vector<ElementIdentity> elements;
    for (const HealthEntry& entry : m_table.entries()) {
        elements.push_back(entry.element);
    }
    // Set before the call and cleared by the callback. Until then a further timer tick or
    // `countNow()` returns at the guard above, so two rounds never overlap.
    m_countersOut = true;
    m_sources.collectCounters(std::move(elements),
                              [this](const std::vector<ElementReading>& readings, bool portBusy) {
                                  m_countersOut = false;
                                  onCounters(readings, portBusy);
                              });
}

void HealthCollector::onCounters(const std::vector<ElementReading>& readings, bool portBusy) {
    if (!m_countersWatched) {
        return;
    }
    const HealthMillis at = now();
    for (const ElementReading& reading : readings) {
        // The table may have changed while the round was out, so a reading whose element is no
        // longer stored is passed over.
        HealthEntry* entry = m_table.find(reading.element.mac);
        if (!entry) {
            continue;
        }
        if (reading.statistics) {
            // An element that ignores echoes but answers its statistics is there all the same.
            entry->health.counted(at);
            // The verdict is reached from the previous statistics and the new ones, so the new
            // ones may be stored only after it. A round without a reply leaves the stored ones
            // alone, and the next answer is then compared with the last one that came.
            const CounterVerdict verdict = judgeCounters(entry->statistics, *reading.statistics,
                                                         reading.element.sfn, m_counterThresholds);
            entry->frames = verdict.frames;
            entry->ptp = verdict.ptp;
            entry->health.setAlarm(verdict.alarm);
            entry->statistics = reading.statistics;
        } else {
            entry->frames = portBusy ? "skipped: port 2978 busy" : "no reply";
            entry->ptp.clear();
            entry->health.setAlarm(std::nullopt);
        }
        if (reading.peakDbfs) {
            entry->health.seen(at);
            // The detector takes seconds while the clock gives milliseconds: a report at 45000 is
            // passed on as 45.0.
            const AudioPresence audio =
                entry->silence.report(*reading.peakDbfs, static_cast<double>(at) / 1000.0);
            entry->health.setSilent(audio == AudioPresence::Silent);
        }
    }
    // Judged once after all readings are in, so an element whose alarm and silence both changed is
    // judged on the two together.
    judge();
    Q_EMIT updated();
}

} // namespace kestrova
