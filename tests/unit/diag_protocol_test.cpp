/*
 * Checks how a diagnostics record is decoded and how its numbers are combined, shown and sent back
 * as a delay command. Values are signed 32-bit integers, most significant byte first on the wire.
 * Two kinds of bad input are kept apart: a field outside the received length reads as 0, while a
 * sum that does not fit gives an empty optional instead of a wrapped number.
 */
#include "protocol/core/diag_protocol.h"

#include <climits>
#include <gtest/gtest.h>
#include <vector>

namespace kestrova {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DecodeDiagFieldTest, SignedBigEndianOverTheWholeRange) {
    const struct {
        std::uint8_t b0, b1, b2, b3;
        std::int32_t value;
    } cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF, -1},       {0x7F, 0xFF, 0xFF, 0xFF, INT32_MAX},
        {0x01, 0x00, 0x00, 0x01, 16777217}, {0x80, 0x00, 0x00, 0x00, INT32_MIN},
        {0x00, 0x12, 0xD6, 0x44, 1234500},  {0xFF, 0xFF, 0xFF, 0x38, -200},
    };
    for (const auto& c : cases) {
        // Only bytes 52 to 55 are set, the place of Additional_Latency. For example 00 12 D6 44 is
        // 0x12D644, or 1234500. The second check reads another field of the same record, which
        // must not pick up these bytes.
        Bytes record(kDiagStatsRecordLength, 0);
        record[52] = c.b0;
        record[53] = c.b1;
        record[54] = c.b2;
        record[55] = c.b3;
        EXPECT_EQ(decodeDiagField(record.data(), record.size(), Additional_Latency), c.value);
        EXPECT_EQ(decodeDiagField(record.data(), record.size(), PTP_Propagation_Delay_Maximum), 0);
    }
}

TEST(DecodeDiagFieldTest, FieldsEachAtTheirOwnOffset) {
    Bytes record(kDiagStatsRecordLength);
    for (std::size_t i = 0; i < record.size(); ++i) {
        // Each byte holds its own offset, so a decoded value shows where it was read: 0x24252627
        // comes from bytes 36 to 39. The auto servo value is the single byte at 60.
        record[i] = static_cast<std::uint8_t>(i);
    }
    EXPECT_EQ(decodeDiagField(record.data(), record.size(), Tx_Frames_OK), 0x00010203);
    EXPECT_EQ(decodeDiagField(record.data(), record.size(), Rx_Audio_Frames_Err), 0x24252627);
    EXPECT_EQ(decodeDiagField(record.data(), record.size(), PTP_Auto_Servo_Correction), 0x38393A3B);
    EXPECT_EQ(decodeAutoServo(record.data(), record.size()), 60);
}

TEST(DecodeDiagFieldTest, FieldsBeyondTheDatagramReadAsZero) {
    const Bytes shortOne = {0x00, 0x00, 0x05};
    EXPECT_EQ(decodeDiagField(shortOne.data(), shortOne.size(), Tx_Frames_OK), 0);

    Bytes record(kDiagStatsRecordLength, 0xFF);
    // The field ends at byte 55, so a length of 56 just covers it. With 55 the whole field reads
    // as 0 rather than being put together from three bytes.
    EXPECT_EQ(decodeDiagField(record.data(), 56, Additional_Latency), -1);
    EXPECT_EQ(decodeDiagField(record.data(), 55, Additional_Latency), 0);
    EXPECT_EQ(decodeAutoServo(record.data(), 61), 0xFF);
    EXPECT_EQ(decodeAutoServo(record.data(), 60), 0);
    // A null pointer is acceptable with length 0, so the length has to be checked before any byte
    // is read.
    EXPECT_EQ(decodeDiagField(nullptr, 0, Tx_Frames_OK), 0);
    EXPECT_EQ(decodeAutoServo(nullptr, 0), 0);
}

// The ratio is bad / (bad + good) in percent. One in 800 is 0.125 and goes down to 0.12, three in
// 800 is 0.375 and goes up to 0.38, each to the even digit. Two zeros give 0 instead of dividing
// by zero.
TEST(ErrorRatioTest, PercentToTwoDecimalsWithHalvesToEven) {
    const struct {
        std::int32_t bad, good;
        float ratio;
    } cases[] = {
        {5, 995, 0.5f}, {0, 0, 0.0f},        {0, 1000, 0.0f},     {1, 0, 100.0f},
        {1, 2, 33.33f}, {2, 1, 66.67f},      {1, 799, 0.12f},     {3, 797, 0.38f},
        {1, 7, 12.5f},  {203, 19797, 1.02f}, {109, 19891, 0.54f}, {INT32_MAX, 0, 100.0f},
    };
    for (const auto& c : cases) {
        const std::optional<float> ratio = errorRatio(c.bad, c.good);
        ASSERT_TRUE(ratio.has_value()) << c.bad << "/" << c.good;
        EXPECT_FLOAT_EQ(*ratio, c.ratio) << c.bad << "/" << c.good;
    }
}

TEST(ErrorRatioTest, OverflowingSumIsAnError) {
    EXPECT_FALSE(errorRatio(INT32_MAX, 1).has_value());
    EXPECT_FALSE(errorRatio(2000000000, 2000000000).has_value());
    // The sum can leave the range at the negative end as well.
    EXPECT_FALSE(errorRatio(INT32_MIN, -1).has_value());
}

TEST(CheckedAddTest, SignedThirtyTwoBitSum) {
    EXPECT_EQ(checkedAdd(1000, 500), 1500);
    EXPECT_EQ(checkedAdd(INT32_MIN, INT32_MAX), -1);
    // The two sums around this edge differ by one: the first lands exactly on INT32_MAX, the
    // second just passes it and must be refused.
    EXPECT_EQ(checkedAdd(INT32_MAX - 396098, 396098), INT32_MAX);
    EXPECT_FALSE(checkedAdd(INT32_MAX - 396097, 396098).has_value());
    EXPECT_FALSE(checkedAdd(INT32_MIN, -1).has_value());
}

// The sign is written once, in front, and the parts after it are magnitudes: -1500 is "-1 uS, 500
// nS". Once a larger unit appears, the smaller ones follow even when zero, without padding.
// INT32_MIN needs care because its magnitude, 2147483648, does not fit a signed 32-bit integer.
TEST(FormatNanosecondsTest, MillisecondsMicrosecondsNanoseconds) {
    const struct {
        std::int32_t value;
        const char* text;
    } cases[] = {
        {0, "0 nS"},
        {265, "265 nS"},
        {395833, "395 uS, 833 nS"},
        {396098, "396 uS, 98 nS"},
        {1000, "1 uS, 0 nS"},
        {1000000, "1 mS, 0 uS, 0 nS"},
        {1000005, "1 mS, 0 uS, 5 nS"},
        {2500000, "2 mS, 500 uS, 0 nS"},
        {1234500, "1 mS, 234 uS, 500 nS"},
        {-1500, "-1 uS, 500 nS"},
        {-200, "-200 nS"},
        {-2500000, "-2 mS, 500 uS, 0 nS"},
        {INT32_MAX, "2147 mS, 483 uS, 647 nS"},
        {INT32_MIN, "-2147 mS, 483 uS, 648 nS"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNanoseconds(c.value), c.text) << c.value;
    }
}

TEST(SetDelayCommandTest, WireBytes) {
    using Command = std::array<std::uint8_t, 6>;
    // The command is 0x53, the delay in four bytes with the highest first, then the flag: 150 *
    // 100 = 15000 = 0x3A98. A negative delay goes out in two's complement.
    EXPECT_EQ(setDelayCommand(150 * 100, true), (Command{0x53, 0x00, 0x00, 0x3A, 0x98, 0x01}));
    EXPECT_EQ(setDelayCommand(0, false), (Command{0x53, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(setDelayCommand(2500000, false), (Command{0x53, 0x00, 0x26, 0x25, 0xA0, 0x00}));
    EXPECT_EQ(setDelayCommand(-1, true), (Command{0x53, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST(DiagRequestTest, TextRequests) {
    EXPECT_EQ(kGetStatsRequest.size(), 8u);
    EXPECT_EQ(kGetDelRequest.size(), 6u);
    EXPECT_EQ(kResetStatsRequest.size(), 8u);
}

} // namespace
} // namespace kestrova
