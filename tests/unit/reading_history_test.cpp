/*
 * Checks how readings taken over time become line segments, axis ranges and error percentages for
 * a graph. ReadingHistory takes one sample per quantity at each time, starts a new segment where
 * readings must not be joined, and drops old points. StatisticsHistory sits on top: it turns pairs
 * of running counters into ratios over the interval between readings and stores them in such a
 * history. The tests add readings in rising time order and compare the resulting segments.
 */
#include "diagnostics/core/reading_history.h"
#include "diagnostics/core/statistics_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrova {
namespace {

// The values of each segment of a quantity, oldest first.
std::vector<std::vector<double>> values(const ReadingHistory& history, std::size_t quantity) {
    // Only the values are kept, so two segments that differ just in their times compare equal
    // here.
    std::vector<std::vector<double>> result;
    for (const HistorySegment& segment : history.segments(quantity)) {
        std::vector<double>& out = result.emplace_back();
        for (const HistoryPoint& point : segment) {
            out.push_back(point.value);
        }
    }
    return result;
}

using Segments = std::vector<std::vector<double>>;

// A missing value ends the line of its own quantity only, while breakSegments ends both. The flag
// on 5.0 likewise affects just the first quantity: 5 stands alone, but 50 still joins 40.
TEST(ReadingHistoryTest, ReadingsJoinUntilABreakOrAGap) {
    ReadingHistory history(2);
    history.add(0, {{1.0}, {10.0}});
    history.add(1, {{2.0}, {}}); // the second quantity is not reported: its line ends
    history.add(2, {{3.0}, {30.0}});
    history.breakSegments();
    history.add(3, {{4.0}, {40.0}});
    history.add(4, {{5.0, true}, {50.0}}); // not comparable with the one before
    EXPECT_EQ(values(history, 0), (Segments{{1, 2, 3}, {4}, {5}}));
    EXPECT_EQ(values(history, 1), (Segments{{10}, {30}, {40, 50}}));
    EXPECT_EQ(history.pointCount(0), 5u);
}

TEST(ReadingHistoryTest, KeepsTheLastTenMinutes) {
    ReadingHistory history(1);
    for (int second = 0; second <= 900; ++second) {
        // The break comes before second 400 is added, so the first segment ends at 399 and the
        // second begins at 400.
        if (second == 400) {
            history.breakSegments();
        }
        history.add(second, {{double(second)}});
    }
    // 300 .. 900: the segment before the break lost its head, and goes once it is empty.
    EXPECT_EQ(history.pointCount(0), 601u);
    // The span kept is 600 seconds with both ends included, hence 601 points. The first segment
    // now holds 300 to 399.
    ASSERT_EQ(history.segments(0).size(), 2u);
    EXPECT_EQ(history.segments(0).front().front().time, 300);
    EXPECT_EQ(history.timeRange()->low, 300);
    EXPECT_EQ(history.timeRange()->high, 900);
    // At 1001 the oldest time kept is 401, so the segment that ended at 399 is gone and the next
    // has lost its point at 400.
    for (int second = 901; second <= 1001; ++second) {
        history.add(second, {{double(second)}});
    }
    EXPECT_EQ(history.segments(0).size(), 1u);
    EXPECT_EQ(history.segments(0).front().front().time, 401);
}

TEST(ReadingHistoryTest, TimeAxisCoversTheReadingsAndAtLeastTenSeconds) {
    ReadingHistory history(1);
    EXPECT_FALSE(history.timeRange());
    history.add(5, {{}}); // a reading without values still counts for the time axis
    EXPECT_EQ(history.timeRange()->low, 5);
    EXPECT_EQ(history.timeRange()->high, 15);
    // From 5 to 42 is 37 seconds, more than the minimum of ten, so the axis ends at the last
    // reading.
    history.add(42, {{1.0}});
    EXPECT_EQ(history.timeRange()->high, 42);
}

TEST(ReadingHistoryTest, ValueAxisFitsTheData) {
    struct Case {
        const char* name;
        std::vector<double> first;  // quantity 0
        std::vector<double> second; // quantity 1, not on this axis
        std::optional<double> extra;
        double low, high;
    };
    // The margin is 5 % of the span: -100 to 100 spans 200, so 10 is added at each end. For 0 to 2
    // the low end would be -0.1 and is held at 0. A flat line has no span, so 5 % of the value is
    // used, 25 for 500. The reference line at 110 widens 10 to 20 into 10 to 110 before the margin
    // is taken.
    const Case cases[] = {
        {"margin of 5 % both sides", {-100, 100}, {}, std::nullopt, -110, 110},
        {"never below zero for non-negative data", {0, 2}, {}, std::nullopt, 0, 2.1},
        {"a flat line in the middle", {500, 500}, {}, std::nullopt, 475, 525},
        {"a flat zero line", {0}, {}, std::nullopt, 0, 1},
        {"the other quantity does not count", {10, 20}, {1e6}, std::nullopt, 9.5, 20.5},
        {"a reference line counts", {10, 20}, {}, {110}, 5, 115},
    };
    for (const Case& c : cases) {
        ReadingHistory history(2);
        // The longer list sets the number of readings; where the shorter has run out, its sample
        // stays without a value.
        for (std::size_t i = 0; i < std::max(c.first.size(), c.second.size()); ++i) {
            std::vector<HistorySample> samples(2);
            if (i < c.first.size()) {
                samples[0].value = c.first[i];
            }
            if (i < c.second.size()) {
                samples[1].value = c.second[i];
            }
            history.add(double(i), samples);
        }
        const std::optional<AxisRange> range = history.valueRange({0}, c.extra);
        ASSERT_TRUE(range) << c.name;
        EXPECT_DOUBLE_EQ(range->low, c.low) << c.name;
        EXPECT_DOUBLE_EQ(range->high, c.high) << c.name;
    }
}

TEST(ReadingHistoryTest, NoValueNoAxis) {
    ReadingHistory history(2);
    history.add(0, {{1.0}, {}});
    EXPECT_FALSE(history.valueRange({1}));
    // A reference line alone is enough to give an axis.
    EXPECT_TRUE(history.valueRange({1}, 0.0));
}

TEST(IntervalErrorRatioTest, CountsSinceThePreviousReading) {
    struct Case {
        const char* name;
        std::optional<CounterPair> previous;
        CounterPair current;
        double percent;
        bool wentBack;
    };
    // A pair holds the error count, then the good count. From {5, 995} to {15, 1985} there are 10
    // errors in 1000, so 1 %. If either count has fallen, the current counts are taken as they
    // stand: {1, 3} gives 1 in 4, or 25 %. In the last case the sum is 4294967294, too large for a
    // signed 32-bit integer, so it needs a wider type.
    const Case cases[] = {
        {"first reading: since the counters began", std::nullopt, {5, 995}, 0.5, false},
        {"the interval only", CounterPair{5, 995}, {15, 1985}, 1.0, false},
        {"nothing counted since", CounterPair{5, 995}, {5, 995}, 0, false},
        {"nothing counted at all", std::nullopt, {0, 0}, 0, false},
        {"reset: since the reset", CounterPair{50, 9950}, {1, 3}, 25, true},
        {"good count went back", CounterPair{0, 100}, {0, 40}, 0, true},
        {"whole 32-bit range", CounterPair{0, 0}, {INT32_MAX, INT32_MAX}, 50, false},
    };
    for (const Case& c : cases) {
        const IntervalRatio ratio = intervalErrorRatio(c.previous, c.current);
        EXPECT_DOUBLE_EQ(ratio.percent, c.percent) << c.name;
        EXPECT_EQ(ratio.countersWentBack, c.wentBack) << c.name;
    }
}

StatisticsReading reading(CounterPair rx, CounterPair audio, std::optional<CounterPair> ptp = {},
                          std::optional<std::int32_t> clock = {}) {
    // The struct takes ptp before audio; the parameters are in another order so that ptp and clock
    // can be left out.
    return {rx, ptp, audio, clock};
}

TEST(StatisticsHistoryTest, AResetStartsANewSegmentWithoutASpike) {
    StatisticsHistory stats;
    stats.add(0, reading({10, 990}, {0, 100}, CounterPair{1, 99}, -12));
    stats.add(1, reading({20, 1980}, {1, 199}, CounterPair{1, 199}, 30));
    // Must come between the two readings it separates. The next ratios then count from zero, so rx
    // {0, 400} gives 0 % and {4, 796} gives 4 in 400, or 1 %. The clock difference is no counter,
    // yet its line is broken here too.
    stats.countersReset();
    stats.add(2, reading({0, 400}, {2, 98}, CounterPair{0, 0}, 25));
    stats.add(3, reading({4, 796}, {2, 198}, CounterPair{1, 1}, 20));
    const ReadingHistory& h = stats.history();
    EXPECT_EQ(values(h, RxFrameErrorRatio), (Segments{{1, 1}, {0, 1}}));
    EXPECT_EQ(values(h, AudioFrameErrorRatio), (Segments{{0, 1}, {2, 0}}));
    EXPECT_EQ(values(h, PtpErrorRatio), (Segments{{1, 0}, {0, 50}}));
    EXPECT_EQ(values(h, StatsClockDifference), (Segments{{-12, 30}, {25, 20}}));
}

TEST(StatisticsHistoryTest, CountersThatWentBackByThemselvesStartANewSegment) {
    // The element restarted: only the ratios whose counts fell start again.
    StatisticsHistory stats;
    stats.add(0, reading({10, 990}, {0, 100}));
    // The rx counts fell, so 1 in 10 gives 10 % in a new segment; the audio counts rose by 200
    // good frames, so that line goes on.
    stats.add(1, reading({1, 9}, {0, 300}));
    const ReadingHistory& h = stats.history();
    EXPECT_EQ(values(h, RxFrameErrorRatio), (Segments{{1}, {10}}));
    EXPECT_EQ(values(h, AudioFrameErrorRatio), (Segments{{0, 0}}));
    EXPECT_TRUE(h.segments(StatsClockDifference).empty());
}

TEST(ReadingHistoryTest, AxisLabelsShowEnoughDecimalsToTellTicksApart) {
    struct Case {
        AxisRange range;
        int ticks;
        int fewest;
        int decimals;
    };
    // The distance between ticks is the span divided by one less than the number of ticks: 0.0025
    // over 6 ticks is 0.0005, which needs 4 decimals. For 0.003 over 4 ticks, a rounding error in
    // the division must not add a fourth decimal. A single tick would mean dividing by zero, so it
    // gets the fewest.
    const Case cases[] = {
        {{0, 100}, 5, 2, 2},      // wide: the fewest
        {{0, 0.004}, 5, 2, 3},    // 0.001 apart
        {{0, 0.003}, 4, 2, 3},    // 0.001 apart, exactly 10^-3 in decimal
        {{0, 0.0025}, 6, 2, 4},   // 0.0005 apart
        {{150, 150.2}, 5, 1, 2},  // a latency steady to 0.05 uS
        {{-50, 50}, 5, 0, 0},     // nanoseconds
        {{0, 1e-30}, 5, 2, 9},    // never more than 9
        {{5, 5}, 5, 1, 1},        // no span: the fewest
        {{0, 1}, 1, 2, 2},        // one tick: the fewest
        {{0, INFINITY}, 5, 2, 2}, // no finite span: the fewest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(axisLabelDecimals(c.range, c.ticks, c.fewest), c.decimals)
            << c.range.low << ".." << c.range.high << " in " << c.ticks << " ticks";
    }
}

} // namespace
} // namespace kestrova
