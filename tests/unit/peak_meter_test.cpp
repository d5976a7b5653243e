#include "protocol/core/peak_meter.h"
#include "protocol/core/silence_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrova {
namespace {

constexpr double kReportInterval = 0.05; // the level monitor polls every 50 ms
constexpr double kStep = 0.005;          // the meter is read every 5 ms

// A tone burst: reports at `level` every 50 ms for `seconds` (one report when shorter), then
// reports of silence while the meter is read every 5 ms.
struct Burst {
    const char* name;
    double level;
    double seconds;
};

struct BurstReading {
    double riseLevel;   // the bar right after the first report
    double fallSeconds; // from the last report of the burst until the bar is 20 dB lower
    double holdSeconds; // from the last report of the burst until the hold mark falls
    double maximum;     // the maximum readout
    bool over;          // OVER latched
    double barLater;    // the bar six seconds after the burst
};

BurstReading play(const Burst& burst) {
    PeakMeter meter;
    BurstReading reading{};
    meter.report(burst.level, 0.0);
    reading.riseLevel = meter.bar(0.0);
    double lastBurstReport = 0.0;
    for (double t = kReportInterval; t < burst.seconds - 1e-9; t += kReportInterval) {
        meter.report(burst.level, t);
        lastBurstReport = t;
    }
    double nextReport = lastBurstReport + kReportInterval;
    reading.fallSeconds = NAN;
    reading.holdSeconds = NAN;
    const double end = lastBurstReport + 6.0;
    for (double t = lastBurstReport; t <= end + 1e-9; t += kStep) {
        if (t >= nextReport - 1e-9) {
            meter.report(kNoLevelDbfs, t);
            nextReport += kReportInterval;
        }
        const double since = t - lastBurstReport;
        if (std::isnan(reading.fallSeconds) && meter.bar(t) <= burst.level - 20.0) {
            reading.fallSeconds = since;
        }
        if (std::isnan(reading.holdSeconds) && meter.held(t) < burst.level) {
            reading.holdSeconds = since;
        }
    }
    reading.maximum = meter.maximum().value_or(NAN);
    reading.over = meter.over();
    reading.barLater = meter.bar(end);
    return reading;
}

class ToneBurstTest : public ::testing::TestWithParam<Burst> {};

TEST_P(ToneBurstTest, RiseFallHoldAndReadoutsWithinTheTolerances) {
    const Burst& burst = GetParam();
    const BurstReading r = play(burst);
    EXPECT_EQ(r.riseLevel, burst.level) << "the rise is instant";
    EXPECT_NEAR(r.fallSeconds, 1.7, 0.3) << "20 dB of fall";
    EXPECT_NEAR(r.holdSeconds, 1.0, 0.5) << "the hold mark";
    EXPECT_EQ(r.maximum, burst.level);
    EXPECT_EQ(r.over, burst.level >= -0.1);
    EXPECT_EQ(r.barLater, kNoLevelDbfs) << "past the bottom of the scale";
}

INSTANTIATE_TEST_SUITE_P(Bursts, ToneBurstTest,
                         ::testing::Values(Burst{"full_scale_half_a_second", 0.0, 0.5},
                                           Burst{"over_threshold_one_report", -0.1, 0.0},
                                           Burst{"just_below_over_one_second", -0.2, 1.0},
                                           Burst{"alignment_two_seconds", -18.0, 2.0},
                                           Burst{"permitted_maximum_a_tenth", -9.0, 0.1},
                                           Burst{"quiet_one_report", -40.0, 0.0}),
                         [](const ::testing::TestParamInfo<Burst>& param) {
                             return std::string(param.param.name);
                         });

TEST(PeakMeterTest, WhenTheReportsStopTheLevelStandsUntilTheDataIsOldThenFalls) {
    PeakMeter meter;
    for (double t = 0; t < 1; t += kReportInterval) {
        meter.report(-12, t);
    }
    const double last = 0.95;
    EXPECT_EQ(meter.bar(last + 1.0), -12);
    EXPECT_TRUE(meter.hasData(last + 1.0));
    EXPECT_FALSE(meter.hasData(last + 1.01));
    EXPECT_NEAR(meter.bar(last + 1.0 + 1.7), -32, 1e-9);
    EXPECT_EQ(meter.bar(last + 6), kNoLevelDbfs);
}

TEST(PeakMeterTest, BeforeAnyReportThereIsNoLevelAndNoData) {
    const PeakMeter meter;
    EXPECT_EQ(meter.bar(0), kNoLevelDbfs);
    EXPECT_EQ(meter.held(0), kNoLevelDbfs);
    EXPECT_FALSE(meter.maximum());
    EXPECT_FALSE(meter.over());
    EXPECT_FALSE(meter.hasData(0));
}

TEST(PeakMeterTest, TheBarFallsNoLowerThanASteadyQuieterInput) {
    PeakMeter meter;
    meter.report(-10, 0);
    // 15 dB at 20 dB per 1.7 s: 1.275 s. Between two reports the input is taken to stay as
    // last reported; each report shows how far the bar has fallen since the loud one.
    std::vector<std::pair<double, double>> bars; // (time, bar) as each report arrives
    for (int i = 1; i <= 80; ++i) {
        const double t = i * 0.05;
        meter.report(-25, t);
        bars.emplace_back(t, meter.bar(t));
    }
    for (const auto& [t, bar] : bars) {
        EXPECT_NEAR(bar, std::max(-25.0, -10 - 20 / 1.7 * t), 1e-9) << "at " << t;
    }
    // A steady input below the scale reads as what it is.
    for (int i = 81; i <= 160; ++i) {
        meter.report(-72.5, i * 0.05);
    }
    EXPECT_EQ(meter.bar(8.02), -72.5);
}

TEST(PeakMeterTest, AHigherPeakRenewsTheHoldALowerOneDoesNot) {
    PeakMeter meter;
    meter.report(-20, 0);
    meter.report(-30, 0.5); // lower, within the hold: the mark stays
    EXPECT_EQ(meter.held(0.9), -20);
    meter.report(-12, 0.9); // higher: held for a second from now
    EXPECT_EQ(meter.held(1.85), -12);
    EXPECT_LT(meter.held(2.0), -12);
    EXPECT_GE(meter.held(2.0), meter.bar(2.0));
}

TEST(PeakMeterTest, ResetStartsMaximumAndOverAgain) {
    PeakMeter meter;
    meter.report(0, 0);
    meter.report(-18, 0.05);
    ASSERT_TRUE(meter.over());
    meter.reset(0.1);
    EXPECT_FALSE(meter.over());
    EXPECT_FALSE(meter.maximum());
    EXPECT_EQ(meter.held(0.1), meter.bar(0.1)) << "the hold mark drops to the bar";
    meter.report(-18, 0.15);
    EXPECT_EQ(meter.maximum(), -18);
    EXPECT_FALSE(meter.over());
    meter.report(kNoLevelDbfs, 0.2);
    EXPECT_EQ(meter.maximum(), -18);
}

TEST(PeakMeterTest, ClearForgetsEverything) {
    PeakMeter meter;
    meter.report(0, 10);
    meter.clear();
    EXPECT_FALSE(meter.hasData(10));
    EXPECT_FALSE(meter.maximum());
    EXPECT_FALSE(meter.over());
    EXPECT_EQ(meter.bar(10), kNoLevelDbfs);
}

TEST(LevelZoneTest, ZonesFollowTheAlignment) {
    struct Case {
        double dbfs;
        double alignment;
        LevelZone zone;
    };
    const std::vector<Case> cases = {
        {-18.0, -18, LevelZone::Normal},
        {-17.9, -18, LevelZone::AboveAlignment},
        {-9.0, -18, LevelZone::AboveAlignment},
        {-8.9, -18, LevelZone::AbovePermittedMaximum},
        {-19.0, -20, LevelZone::AboveAlignment},
        {-11.0, -20, LevelZone::AboveAlignment},
        {-10.9, -20, LevelZone::AbovePermittedMaximum},
        {kNoLevelDbfs, -18, LevelZone::Normal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(levelZone(c.dbfs, c.alignment), c.zone) << c.dbfs << " against " << c.alignment;
    }
}

// Silence detection: (time, peak) reports in, the state after each out.
struct Report {
    double at;
    double peak;
    AudioPresence expected;
};

struct SilenceCase {
    const char* name;
    SilenceRule rule;
    std::vector<Report> reports;
};

class SilenceDetectorTest : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SilenceDetectorTest, StateAfterEachReport) {
    const SilenceCase& c = GetParam();
    SilenceDetector detector(c.rule);
    EXPECT_EQ(detector.state(), AudioPresence::Unknown);
    for (const Report& r : c.reports) {
        EXPECT_EQ(detector.report(r.peak, r.at), r.expected) << "report at " << r.at;
        EXPECT_EQ(detector.state(), r.expected);
    }
}

constexpr auto kSound = AudioPresence::Sound;
constexpr auto kQuiet = AudioPresence::Quiet;
constexpr auto kSilent = AudioPresence::Silent;

INSTANTIATE_TEST_SUITE_P(
    Cases, SilenceDetectorTest,
    ::testing::Values(
        SilenceCase{"silent_after_the_hold_and_back",
                    {-50, 10},
                    {{0, -20, kSound},
                     {1, kNoLevelDbfs, kQuiet},
                     {10.9, -60, kQuiet},
                     {11, -55, kSilent},
                     {20, -51, kSilent},
                     {21, -49.9, kSound}}},
        SilenceCase{"at_the_threshold_is_sound",
                    {-50, 0},
                    {{0, -50, kSound}, {1, -50.1, kSilent}, {2, -50, kSound}}},
        SilenceCase{"a_loud_report_starts_the_time_again",
                    {-50, 10},
                    {{0, -70, kQuiet},
                     {8, -70, kQuiet},
                     {9, -10, kSound},
                     {18, -70, kQuiet},
                     {27, -70, kQuiet},
                     {28, -70, kSilent}}},
        // Measured over the reports received: a gap does not end a quiet run, nor makes one.
        SilenceCase{"a_gap_in_the_reports",
                    {-50, 10},
                    {{0, -70, kQuiet}, {30, -70, kSilent}, {31, -10, kSound}}},
        SilenceCase{"no_hold_one_quiet_report",
                    {-40, 0},
                    {{0, -45, kSilent}, {15, -39, kSound}, {30, kNoLevelDbfs, kSilent}}}),
    [](const ::testing::TestParamInfo<SilenceCase>& param) {
        return std::string(param.param.name);
    });

} // namespace
} // namespace kestrova
