// A statistics record read as the statistics window shows it.

#include "protocol/core/statistics_readout.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace kestrova {
namespace {

using Record = std::array<std::uint8_t, kDiagStatsRecordLength>;

// Writes the value with its highest byte first, so 995 (0x3E3) is stored as 00 00 03 E3. The
// offset must leave room for four bytes in the record.
void put(Record& record, std::size_t offset, std::uint32_t value) {
    record[offset] = static_cast<std::uint8_t>(value >> 24);
    record[offset + 1] = static_cast<std::uint8_t>(value >> 16);
    record[offset + 2] = static_cast<std::uint8_t>(value >> 8);
    record[offset + 3] = static_cast<std::uint8_t>(value);
}

// Finds a line by the content of its caption. The result refers into the readout, so the readout
// has to outlive it.
const StatisticsLine& line(const StatisticsReadout& readout, const std::string& caption) {
    for (const StatisticsLine& l : readout.lines) {
        if (caption == l.caption) {
            return l;
        }
    }
    // Static, so that the reference returned for an unknown caption stays valid after the function
    // ends. ADD_FAILURE marks the test as failed but does not leave the function, so a return
    // value is still needed.
    static const StatisticsLine none{"", "", std::nullopt, std::nullopt};
    ADD_FAILURE() << "no line " << caption;
    return none;
}

// The counts are chosen for easy results: 995 good and 5 bad frames make 1000, and the two
// latencies add up to 1500.
Record sfnDecoderRecord() {
    Record record{};
    put(record, Tx_Frames_OK, 995);
    put(record, Tx_Frames_Err, 5);
    put(record, PTP_Sync_OK, 40);
    put(record, PTP_Sync_Value, 0xFFFFFFFFu); // -1
    put(record, PTP_Sync_Latency, 1000);
    put(record, Additional_Latency, 500);
    put(record, Rx_Audio_Frames_OK, 7);
    return record;
}

TEST(StatisticsReadoutTest, SfnDecoderFillsEveryLine) {
    const Record record = sfnDecoderRecord();
    // The last two arguments say whether the element runs in SFN and whether it is a decoder.
    const StatisticsReadout readout = readStatistics(record.data(), record.size(), true, true);
    ASSERT_EQ(readout.lines.size(), 10u);
    EXPECT_FALSE(readout.retrievalError);
    for (const StatisticsLine& l : readout.lines) {
        EXPECT_TRUE(l.value.has_value()) << l.caption;
    }
    EXPECT_EQ(line(readout, "Bad TX Frames:").value, 5);
    // The ratio is a percentage of all frames: 5 / (995 + 5) * 100 = 0.5.
    EXPECT_FLOAT_EQ(*line(readout, "Bad TX Frames:").ratio, 0.5f);
    EXPECT_EQ(line(readout, "Clock Difference:").value, -1);
    // The measured delay is the sum of PTP_Sync_Latency and Additional_Latency, 1000 + 500.
    EXPECT_EQ(line(readout, "Measured delay:").value, 1500);
    EXPECT_STREQ(line(readout, "Measured delay:").unit, " nS");
    EXPECT_FLOAT_EQ(*line(readout, "Bad Audio Frames:").ratio, 0.0f);
}

TEST(StatisticsReadoutTest, PtpLinesOnlyForSfnAndTheDelayOnlyForADecoder) {
    const Record record = sfnDecoderRecord();
    const StatisticsReadout plain = readStatistics(record.data(), record.size(), false, true);
    for (const char* caption :
         {"Good PTP Sync:", "Bad PTP Sync:", "Clock Difference:", "Measured delay:"}) {
        // The lines are still listed, only without a value; line() would report a failure if one
        // were absent.
        EXPECT_FALSE(line(plain, caption).value.has_value()) << caption;
    }
    const StatisticsReadout encoder = readStatistics(record.data(), record.size(), true, false);
    EXPECT_EQ(line(encoder, "Good PTP Sync:").value, 40);
    EXPECT_FALSE(line(encoder, "Measured delay:").value.has_value());
}

TEST(StatisticsReadoutTest, ShortRecordReadsZeros) {
    // Three bytes do not fill even one 32-bit counter, and their contents must not leak into a
    // value.
    const std::array<std::uint8_t, 3> shortRecord{1, 2, 3};
    const StatisticsReadout readout = readStatistics(shortRecord.data(), 3, false, false);
    EXPECT_EQ(line(readout, "Good TX Frames:").value, 0);
    // With both counts at zero the ratio is 0 and not the result of a division by zero.
    EXPECT_EQ(line(readout, "Bad RX Frames:").ratio, 0.0f);
}

// A bad and good count whose sum leaves the 32-bit range is the window's "Error 5": the lines
// before it stand, nothing after it is read.
TEST(StatisticsReadoutTest, OverflowingSumIsARetrievalError) {
    Record record{};
    // 0x7FFFFFFF is the largest signed 32-bit number, so adding the one bad frame leaves the
    // range.
    put(record, Rx_Frames_OK, 0x7FFFFFFFu);
    put(record, Rx_Frames_Err, 1);
    const StatisticsReadout readout = readStatistics(record.data(), record.size(), true, true);
    EXPECT_TRUE(readout.retrievalError);
    // The line whose sum failed stays in the list as the fourth and last, but holds no value.
    EXPECT_EQ(readout.lines.size(), 4u);
    EXPECT_FALSE(readout.lines.back().value.has_value());

    Record delay = sfnDecoderRecord();
    // The same limit holds for the delay: 0x7FFFFFFF plus the additional 500 overflows.
    put(delay, PTP_Sync_Latency, 0x7FFFFFFFu);
    EXPECT_TRUE(readStatistics(delay.data(), delay.size(), true, true).retrievalError);
}

// A stored "sfn" that is no number: the frame lines stand, then the window's "Error 5".
TEST(StatisticsReadoutTest, SfnThatIsNoNumberEndsAfterTheFrameLines) {
    const Record record = sfnDecoderRecord();
    const StatisticsReadout readout =
        readStatistics(record.data(), record.size(), std::nullopt, true);
    EXPECT_TRUE(readout.retrievalError);
    ASSERT_EQ(readout.lines.size(), 4u);
    EXPECT_EQ(line(readout, "Bad TX Frames:").value, 5);
}

} // namespace
} // namespace kestrova
