#include "protocol/core/level_report.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kestrova {
namespace {

// A level report of the given length, all zero, with 24-bit samples placed at byte offsets.
class LevelReportTest : public testing::Test {
protected:
    void makeReport(std::size_t length) { m_bytes.assign(length, 0); }
    void putSample(std::size_t offset, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2) {
        m_bytes[offset] = b0;
        m_bytes[offset + 1] = b1;
        m_bytes[offset + 2] = b2;
    }
    LevelReading process() const { return processLevelReport(m_bytes.data(), m_bytes.size()); }

    std::vector<std::uint8_t> m_bytes;
};

TEST_F(LevelReportTest, HalfScaleGivesHalfBarAndMinusSix) {
    makeReport(1201);
    putSample(300, 0x40, 0x00, 0x00);
    const LevelReading reading = process();
    EXPECT_EQ(reading.barTwips, 1050);
    ASSERT_TRUE(reading.dbfs.has_value());
    EXPECT_DOUBLE_EQ(*reading.dbfs, -6.0);
}

TEST_F(LevelReportTest, LargestSampleGivesFullBarAndZero) {
    makeReport(1201);
    putSample(0, 0x7F, 0xFF, 0xFF);
    const LevelReading reading = process();
    EXPECT_EQ(reading.barTwips, 2100);
    ASSERT_TRUE(reading.dbfs.has_value());
    EXPECT_DOUBLE_EQ(*reading.dbfs, 0.0);
    EXPECT_FALSE(std::signbit(*reading.dbfs)) << "would show as -0dBFS";
}

TEST_F(LevelReportTest, ThePeakIsTheLargestPositiveSampleAnywhere) {
    makeReport(1500);
    putSample(3, 0x00, 0x00, 0x64);
    putSample(900, 0x40, 0x00, 0x00);
    putSample(1494, 0x00, 0x01, 0x00);
    putSample(600, 0xFF, 0xFF, 0xFF); // -1
    EXPECT_EQ(process().barTwips, 1050);
}

TEST_F(LevelReportTest, OnlyNegativeSamplesGiveNoLevel) {
    makeReport(1203);
    for (std::size_t offset = 0; offset + 3 <= m_bytes.size(); offset += 3) {
        putSample(offset, offset % 2 ? 0x80 : 0xC0, 0x00, 0x00);
    }
    const LevelReading reading = process();
    EXPECT_EQ(reading.barTwips, 0);
    EXPECT_FALSE(reading.dbfs.has_value());
}

TEST_F(LevelReportTest, SilenceGivesNoLevel) {
    makeReport(1201);
    const LevelReading reading = process();
    EXPECT_EQ(reading.barTwips, 0);
    EXPECT_FALSE(reading.dbfs.has_value());
}

TEST_F(LevelReportTest, LastGroupOfALengthDivisibleByThreeIsNotExamined) {
    makeReport(1203);
    putSample(1200, 0x40, 0x00, 0x00);
    const LevelReading reading = process();
    EXPECT_EQ(reading.barTwips, 0);
    EXPECT_FALSE(reading.dbfs.has_value());
}

TEST_F(LevelReportTest, AllWholeGroupsOfA1204ByteReportAreExamined) {
    makeReport(1204);
    putSample(1200, 0x40, 0x00, 0x00); // group 401
    EXPECT_EQ(process().barTwips, 1050);

    makeReport(1204);
    m_bytes[1203] = 0x40; // the byte after the last whole group
    EXPECT_FALSE(process().dbfs.has_value());
}

TEST_F(LevelReportTest, BarHalvesGoToTheEvenTwip) {
    // 2^20 is 1/8 of full scale: 262.5 twips. Three times that: 787.5 twips.
    makeReport(1201);
    putSample(0, 0x10, 0x00, 0x00);
    LevelReading reading = process();
    EXPECT_EQ(reading.barTwips, 262);
    ASSERT_TRUE(reading.dbfs.has_value());
    EXPECT_DOUBLE_EQ(*reading.dbfs, -18.1);

    putSample(0, 0x30, 0x00, 0x00);
    reading = process();
    EXPECT_EQ(reading.barTwips, 788);
}

TEST_F(LevelReportTest, ShortBlocksNeedOneByteBeyondTheGroup) {
    makeReport(3);
    putSample(0, 0x40, 0x00, 0x00);
    EXPECT_FALSE(process().dbfs.has_value());

    makeReport(4);
    putSample(0, 0x40, 0x00, 0x00);
    EXPECT_EQ(process().barTwips, 1050);

    EXPECT_EQ(processLevelReport(nullptr, 0).barTwips, 0);
}

} // namespace
} // namespace kestrova
