/*
 * Checks which senders the program listens to. Feedback passes when the record's first four bytes
 * equal the sender's address, or when the sender is the selected element; a level report passes on
 * the second ground only. The record's own claim counts only from 40 bytes upwards, which the
 * tests approach from both sides. Addresses are compared as numbers, so differently written texts
 * can match.
 */
#include "protocol/core/sender_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova {
namespace {

std::vector<std::uint8_t> recordCarrying(std::uint8_t a, std::uint8_t b, std::uint8_t c,
                                         std::uint8_t d) {
    // Everything after the four address bytes stays zero, so only the address and the length can
    // decide a case.
    std::vector<std::uint8_t> record(45, 0);
    record[0] = a;
    record[1] = b;
    record[2] = c;
    record[3] = d;
    return record;
}

TEST(SenderCheckTest, AddressValueAcceptsWhatTheAddressTestAccepts) {
    EXPECT_EQ(addressValue("10.0.0.1"), 0x0A000001u);
    // Leading zeros do not make an octet octal: 010 is read as ten. Outer spaces are dropped.
    EXPECT_EQ(addressValue(" 010.000.000.001 "), 0x0A000001u);
    EXPECT_FALSE(addressValue(""));
    EXPECT_FALSE(addressValue("10.0.0"));
    EXPECT_FALSE(addressValue("10.0.0.256"));
}

TEST(SenderCheckTest, FeedbackFromTheAddressItCarriesOrFromTheSelectedElement) {
    const auto record = recordCarrying(10, 77, 0, 12);
    struct Case {
        const char* sender;
        // Empty when no element is selected, which leaves the carried address as the only ground
        // for acceptance.
        const char* selectedIp;
        bool accepted;
    } cases[] = {
        {"10.77.0.12", "", true},           // discovery answer: carries its own address
        {"10.77.0.12", "10.77.0.11", true}, // another element selected
        {"10.77.0.99", "10.77.0.99", true}, // answered from its old address after a move
        {"10.77.0.99", "010.77.0.099", true},
        {"10.77.0.99", "", false}, // a stranger
        {"10.77.0.99", "10.77.0.11", false},
        {"not an address", "10.77.0.12", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(acceptFeedbackFrom(c.sender, record.data(), record.size(), c.selectedIp),
                  c.accepted)
            << c.sender << " / " << c.selectedIp;
    }
}

TEST(SenderCheckTest, ShortFeedbackOnlyFromTheSelectedElement) {
    const std::uint8_t bytes[2] = {10, 77};
    // Two bytes cannot hold an address, so the decision rests on the selection alone.
    EXPECT_TRUE(acceptFeedbackFrom("10.77.0.12", bytes, 2, "10.77.0.12"));
    EXPECT_FALSE(acceptFeedbackFrom("10.77.0.12", bytes, 2, "10.77.0.11"));
    EXPECT_FALSE(acceptFeedbackFrom("10.77.0.12", nullptr, 0, ""));
}

TEST(SenderCheckTest, OnlyARecordUpToItsSerialNumberVouchesForItsSender) {
    // A fragment carrying its sender's address would be completed from the record before it.
    const auto record = recordCarrying(10, 77, 0, 240);
    // The first four bytes already match the sender at each of these lengths; 39 is the longest
    // that must still be refused.
    for (const std::size_t length : {4u, 16u, 39u}) {
        EXPECT_FALSE(acceptFeedbackFrom("10.77.0.240", record.data(), length, "10.77.0.12"))
            << length;
    }
    for (const std::size_t length : {40u, 45u}) {
        EXPECT_TRUE(acceptFeedbackFrom("10.77.0.240", record.data(), length, "10.77.0.12"))
            << length;
    }
}

TEST(SenderCheckTest, LevelReportOnlyFromTheSelectedElement) {
    EXPECT_TRUE(acceptLevelReportFrom("10.77.0.11", "10.77.0.11"));
    EXPECT_FALSE(acceptLevelReportFrom("10.77.0.12", "10.77.0.11"));
    EXPECT_FALSE(acceptLevelReportFrom("10.77.0.11", ""));
}

} // namespace
} // namespace kestrova
