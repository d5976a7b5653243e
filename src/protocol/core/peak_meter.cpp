/*
 * Levels are stored as a start value and a time, and the fall since then is computed on each read.
 * A report therefore only has to move the starting points of the bar and the hold mark.
 */
#include "protocol/core/peak_meter.h"

#include <algorithm>

namespace kestrova {

LevelZone levelZone(double dbfs, double alignmentDbfs) {
    if (dbfs > alignmentDbfs + MeterScale::kPermittedAboveAlignmentDb) {
        return LevelZone::AbovePermittedMaximum;
    }
    if (dbfs > alignmentDbfs) {
        return LevelZone::AboveAlignment;
    }
    return LevelZone::Normal;
}

double PeakMeter::fallen(double start, double since, double now) {
    if (now <= since) {
        return start;
    }
    // From -20 dBFS, 1.7 s after `since`, this gives -40.
    const double level = start - MeterTimes::kFallDbPerSecond * (now - since);
    // A steady input below the scale still reads as what it is; a falling level that passed
    // the bottom of the scale has nothing left to show.
    return level < MeterScale::kFloorDbfs ? kNoLevelDbfs : level;
}

double PeakMeter::bar(double now) const {
    // The second term keeps the bar at the latest report for a second, then lets it fall.
    return std::max(fallen(m_barStart, m_barSince, now),
                    fallen(m_latest, m_latestAt + MeterTimes::kNoDataSeconds, now));
}

double PeakMeter::held(double now) const {
    return std::max(fallen(m_holdStart, m_holdSince + MeterTimes::kHoldSeconds, now), bar(now));
}

bool PeakMeter::hasData(double now) const {
    return m_any && now - m_latestAt <= MeterTimes::kNoDataSeconds;
}

void PeakMeter::report(double peakDbfs, double now) {
    // Both are read before m_latest changes, because bar() and held() depend on it.
    const double barBefore = bar(now);
    const double heldBefore = held(now);
    m_any = true;
    m_latest = peakDbfs;
    m_latestAt = now;
    // A lower peak leaves the running fall alone; restarting from it would make the bar jump down.
    if (peakDbfs >= barBefore) {
        m_barStart = peakDbfs;
        m_barSince = now;
    }
    const double barNow = bar(now);
    // An equal level also restarts the hold time.
    if (barNow >= heldBefore) {
        m_holdStart = barNow;
        m_holdSince = now;
    }
    m_maximum = m_maximum ? std::max(*m_maximum, peakDbfs) : peakDbfs;
    if (peakDbfs >= MeterScale::kOverDbfs) {
        m_over = true;
    }
}

void PeakMeter::reset(double now) {
    m_maximum.reset();
    m_over = false;
    m_holdStart = bar(now);
    m_holdSince = now;
}

} // namespace kestrova
