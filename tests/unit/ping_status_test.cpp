/*
 * Pins down the exact texts given for ping status codes and for hardware addresses. Both functions
 * are called directly with fixed input, and since the expected strings are compared in full, a
 * change of case, spacing or punctuation fails a test.
 */
#include "platform/core/ping_status.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// The codes without a text of their own include those next to the known ranges: 11000 below 11001,
// 11019 above 11018, 11031 below 11032 and 11051 above 11050.
TEST(PingStatusTextTest, FixedTextPerStatus) {
    const struct {
        std::int32_t status;
        const char* text;
    } cases[] = {
        {0, "Success!"},
        {11001, "Buffer Too Small"},
        {11002, "Destination Net Unreachable"},
        {11003, "Destination Host Unreachable"},
        {11004, "Destination Protocol Unreachable"},
        {11005, "Destination Port Unreachable"},
        {11006, "No Resources"},
        {11007, "Bad Option"},
        {11008, "Hardware Error"},
        {11009, "Packet Too Big"},
        {11010, "Request Timed Out"},
        {11011, "Bad Request"},
        {11012, "Bad Route"},
        {11013, "TimeToLive Expired Transit"},
        {11014, "TimeToLive Expired Reassembly"},
        {11015, "Parameter Problem"},
        {11016, "Source Quench"},
        {11017, "Option Too Big"},
        {11018, "Bad Destination"},
        {11032, "Negotiating IPSEC"},
        {11050, "General Failure"},
        {-1, "Unknown Response"},
        {1, "Unknown Response"},
        {11000, "Unknown Response"},
        {11019, "Unknown Response"},
        {11031, "Unknown Response"},
        {11051, "Unknown Response"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PingStatusText(c.status), c.text) << c.status;
    }
}

TEST(FormatMacTextTest, SixUpperCaseHexPairs) {
    const std::uint8_t mac[] = {0, 26, 43, 60, 77, 94};
    EXPECT_EQ(FormatMacText(mac, 6, ":"), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(FormatMacText(mac, 6, "-"), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(FormatMacText(mac, 6, ""), "001A2B3C4D5E");
    // Values below 16 need a leading zero: 10 must give "0A" and 1 must give "01".
    const std::uint8_t other[] = {10, 255, 0xAB, 1, 0xF0, 0x0F};
    EXPECT_EQ(FormatMacText(other, 6, ":"), "0A:FF:AB:01:F0:0F");
}

TEST(FormatMacTextTest, OtherLengthsGiveNoText) {
    // Seven bytes, so that the call with length 7 stays inside the array.
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(FormatMacText(bytes, 5, ":"), "");
    EXPECT_EQ(FormatMacText(bytes, 7, ":"), "");
    EXPECT_EQ(FormatMacText(bytes, 0, ":"), "");
    EXPECT_EQ(FormatMacText(nullptr, 0, ":"), "");
}

// A null list gives the error text only with the valid length of 6; with length 0 the result is
// empty, as the test above shows.
TEST(FormatMacTextTest, UnreadableListGivesTheErrorText) {
    EXPECT_EQ(FormatMacText(nullptr, 6, ":"), "(error building MAC address)");
}

} // namespace
} // namespace kestrova
