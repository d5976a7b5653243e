#pragma once

#include <limits>
#include <optional>

namespace kestrova {

// A report without any positive sample: no level at all.
constexpr double kNoLevelDbfs = -std::numeric_limits<double>::infinity();

// The ballistics and scale of the level meter window, as digital peak meters for broadcast are
// read: instant rise, a fall of 20 dB in 1.7 s, a hold mark kept for a second.
struct MeterTimes {
    static constexpr double kFallDb = 20.0;
    static constexpr double kFallSeconds = 1.7;
    static constexpr double kFallDbPerSecond = kFallDb / kFallSeconds;
    static constexpr double kHoldSeconds = 1.0;
    // Without a report for this long the meter shows "No data".
    static constexpr double kNoDataSeconds = 1.0;
};

struct MeterScale {
    // The bottom of the scale: a falling bar or hold mark that passes it is gone.
    static constexpr double kFloorDbfs = -60.0;
    static constexpr double kMarkStepDb = 6.0;
    // A report at or above this level latches OVER until the operator resets it.
    static constexpr double kOverDbfs = -0.1;
    // The permitted maximum level lies this far above the alignment level.
    static constexpr double kPermittedAboveAlignmentDb = 9.0;
    static constexpr double kDefaultAlignmentDbfs = -18.0;
};

// Where a level lies against the alignment level (a tone at the alignment level is normal).
enum class LevelZone { Normal, AboveAlignment, AbovePermittedMaximum };
LevelZone levelZone(double dbfs, double alignmentDbfs);

// The meter's state, fed with the peak of each level report (dBFS, kNoLevelDbfs for none) and
// read at any later time. Times are seconds of one monotonic clock; a report or a reading never
// goes back in time. The bar and the hold mark are worked out at the time they are read, so
// nothing has to tick between reports.
class PeakMeter {
public:
    void report(double peakDbfs, double now);
    // The bar: the highest recent report, falling 20 dB in 1.7 s, never below the latest report
    // while that is less than a second old (between reports the input is taken to stay as last
    // reported); once the data is old, that report falls too.
    double bar(double now) const;
    // The hold mark: the highest bar of the last second, then falling as the bar does, never
    // below it.
    double held(double now) const;
    // The highest report since the start or the last reset; nullopt before any report.
    std::optional<double> maximum() const { return m_maximum; }
    bool over() const { return m_over; }
    // A report came within the last second.
    bool hasData(double now) const;
    // Maximum and OVER start again; the hold mark drops to the bar.
    void reset(double now);
    // Forgets everything, as before the first report (another element was chosen).
    void clear() { *this = PeakMeter(); }

private:
    // A level `start` until `since`, then falling at the meter's rate until it passes the bottom
    // of the scale.
    static double fallen(double start, double since, double now);

    bool m_any = false;
    double m_latest = kNoLevelDbfs;
    double m_latestAt = 0;
    double m_barStart = kNoLevelDbfs;
    double m_barSince = 0;
    double m_holdStart = kNoLevelDbfs;
    double m_holdSince = 0;
    std::optional<double> m_maximum;
    bool m_over = false;
};

} // namespace kestrova
