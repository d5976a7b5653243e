/*
 * Checks the formulas that turn control positions into decibels, milliseconds, dBu and seconds,
 * and the decimal rounding used for readings. Most tests are tables of input and expected value
 * taken at the ends of a range and at points where a rule changes. The rounding tests also cover
 * values whose binary form lies slightly off the decimal half.
 */
#include "editor/core/display_formulas.h"
#include "protocol/core/reading_numbers.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(Log10Test, IsTheBaseTenLogarithm) {
    EXPECT_NEAR(Log10(1000), 3.0, 1e-12);
    EXPECT_NEAR(Log10(0.5), -0.30102999566398, 1e-12);
    EXPECT_DOUBLE_EQ(Log10(1), 0.0);
}

// From 15 upwards the value is (position - 255) / 2, so 200 gives -27.5 and 15 gives -120. Below
// that, at 14, there is no number at all but an empty optional, which a caller must test before
// using it.
TEST(AttenuationDbTest, HalfDecibelStepsBelowFullLevelAndMuteAtTheMinimum) {
    EXPECT_FALSE(attenuationDb(14).has_value());
    const struct {
        int value;
        double db;
    } cases[] = {{15, -120}, {255, 0}, {254, -0.5}, {200, -27.5}};
    for (const auto& c : cases) {
        ASSERT_TRUE(attenuationDb(c.value).has_value()) << c.value;
        EXPECT_DOUBLE_EQ(*attenuationDb(c.value), c.db) << c.value;
    }
}

// Normally the latency is 5 + 2.5 * v, so 22 gives 60; gps or sfn takes off 2.5. Low latency uses
// 2.5 + 1.25 * v instead, so 22 gives 30, and it takes precedence when all three flags are set.
TEST(BufferLatencyTest, FollowsTimingAndLowLatency) {
    const struct {
        int v;
        bool gps, sfn, lowLatency;
        double ms;
    } cases[] = {
        {0, false, false, false, 5},    {0, false, true, false, 2.5},
        {0, true, false, false, 2.5},   {0, false, false, true, 2.5},
        {22, false, false, false, 60},  {22, false, true, false, 57.5},
        {22, true, false, false, 57.5}, {22, false, false, true, 30},
        {22, true, true, true, 30},     {44, false, false, true, 57.5},
        {8, false, false, false, 25},   {8, false, false, true, 12.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(bufferLatencyMs(c.v, c.gps, c.sfn, c.lowLatency), c.ms)
            << c.v << " gps " << c.gps << " sfn " << c.sfn << " ll " << c.lowLatency;
    }
}

// The scale is logarithmic: ten times the value adds 20, from -29.8 at 10 to -9.8 at 100.
TEST(ThresholdTest, ReadsInDbuToOneDecimal) {
    const struct {
        int value;
        double dbu;
    } cases[] = {{1, -49.8},  {2, -43.7},  {10, -29.8}, {37, -18.4},
                 {100, -9.8}, {153, -6.1}, {154, -6.0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(thresholdDbu(c.value), c.dbu) << c.value;
    }
}

// The scale is close to linear, about 0.455 seconds a step: 100 gives 45.5 and 220 gives 100.1.
TEST(TimeoutTest, ReadsInSecondsToOneDecimal) {
    const struct {
        int value;
        double seconds;
    } cases[] = {{1, 0.5}, {2, 0.9}, {11, 5.0}, {43, 19.6}, {100, 45.5}, {219, 99.7}, {220, 100.1}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(timeoutSeconds(c.value), c.seconds) << c.value;
    }
}

// A half is judged on the decimal number as written, not on its binary approximation. So 2.675 to
// two places is a true half and goes to 2.68, the even digit, although the stored double is
// slightly less. The sign does not matter: -2.5 gives -2 and -3.5 gives -4.
TEST(RoundHalfEvenTest, RoundsTheDecimalValueWithHalvesToTheEvenDigit) {
    const struct {
        double value;
        int decimals;
        double rounded;
    } cases[] = {
        {2.5, 0, 2},
        {3.5, 0, 4},
        {-2.5, 0, -2},
        {-3.5, 0, -4},
        {2.4999, 0, 2},
        {2.5001, 0, 3},
        {1049.5, 0, 1050},
        {262.5, 0, 262},
        {0.25, 1, 0.2},
        {0.35, 1, 0.4},
        {-6.0206, 1, -6.0},
        {-18.0618, 1, -18.1},
        {0.125, 2, 0.12},
        {0.375, 2, 0.38},
        {33.3333, 2, 33.33},
        {66.6666, 2, 66.67},
        {2.675, 2, 2.68},
        {0.15, 1, 0.2},
        {1.45, 1, 1.4},
        // Halves in decimal that the binary value misses: 0.545 is stored a little above,
        // 1.015 and 1.255 a little below, and scaling by 100 does not land on the half.
        {0.545, 2, 0.54},
        {1.015, 2, 1.02},
        {1.255, 2, 1.26},
        {100, 1, 100},
        {123456.75, 1, 123456.8},
        {1e-20, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(roundHalfEven(c.value, c.decimals), c.rounded)
            << c.value << " to " << c.decimals;
    }
}

// The sign bit is examined because -0.0 compares equal to 0.0, so an ordinary comparison would not
// notice it.
TEST(RoundHalfEvenTest, SmallNegativeValuesGiveAPlainZero) {
    // A "-0" would show as "-0dBFS".
    EXPECT_FALSE(std::signbit(roundHalfEven(-0.04, 1)));
    EXPECT_FALSE(std::signbit(roundHalfEven(-1.0e-6, 1)));
    EXPECT_FALSE(std::signbit(roundHalfEven(-0.5, 0)));
}

} // namespace
} // namespace kestrova
