/*
 * Checks the text rules for addresses and names. Validate_IP judges an address, while Split_IP
 * only cuts at the dots and judges nothing. Pad_Name brings a name to sixteen capitals, and the
 * same table of characters runs through upperCaseChar, upperCase and Pad_Name so that the three
 * cannot drift apart.
 */
#include "protocol/core/address_text.h"
#include "protocol/core/name_text.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

struct IpCase {
    const char* text;
    bool valid;
};

// Test names show the address text, not the bytes of the case.
void PrintTo(const IpCase& c, std::ostream* out) {
    *out << '"' << c.text << (c.valid ? "\" valid" : "\" invalid");
}

class ValidateIpTest : public testing::TestWithParam<IpCase> {};

TEST_P(ValidateIpTest, AcceptsExactlyFourOctets) {
    EXPECT_EQ(Validate_IP(GetParam().text), GetParam().valid) << '"' << GetParam().text << '"';
}

// Spaces around an octet and any number of leading zeros are accepted, but not a space between
// digits, a sign, or an empty octet. The eleven-digit octet is too large for 32 bits and must be
// refused, not wrapped into a small number.
INSTANTIATE_TEST_SUITE_P(
    Texts, ValidateIpTest,
    testing::Values(IpCase{"10.0.0.1", true}, IpCase{" 10.0.0.1 ", true},
                    IpCase{"010.000.000.001", true}, IpCase{"0.0.0.0", true},
                    IpCase{"255.255.255.255", true}, IpCase{"10 . 0 .0. 1", true},
                    IpCase{"0000000000000001.2.3.4", true}, IpCase{"10.0.0", false},
                    IpCase{"10.0.0.1.5", false}, IpCase{"10.0.0.256", false},
                    IpCase{"10..0.1", false}, IpCase{"10.0.0.1.", false},
                    IpCase{".10.0.0.1", false}, IpCase{"", false}, IpCase{"a.b.c.d", false},
                    IpCase{"10.0.0.1a", false}, IpCase{"10.0.-0.1", false},
                    IpCase{"10.0.+1.1", false}, IpCase{"10.0. .1", false},
                    IpCase{"10.0.0.99999999999", false}, IpCase{"1 0.0.0.1", false}));

TEST(SplitIpTest, GivesThePartsBetweenTheDotsUnconverted) {
    EXPECT_EQ(Split_IP("192.168.001.010"), (std::vector<std::string>{"192", "168", "001", "010"}));
    EXPECT_EQ(Split_IP(" 10.0.0.1 "), (std::vector<std::string>{" 10", "0", "0", "1 "}));
    EXPECT_EQ(Split_IP("10..1."), (std::vector<std::string>{"10", "", "1", ""}));
    EXPECT_EQ(Split_IP("abc"), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(Split_IP("."), (std::vector<std::string>{"", ""}));
    // An empty text has no parts at all, whereas a single dot has two empty ones.
    EXPECT_TRUE(Split_IP("").empty());
}

TEST(PadNameTest, GivesSixteenUpperCaseCharacters) {
    EXPECT_EQ(Pad_Name("abc"), "ABC             ");
    // Twenty letters go in, and the last four are cut off.
    EXPECT_EQ(Pad_Name("abcdefghijklmnopqrst"), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Pad_Name(""), std::string(16, ' '));
    EXPECT_EQ(Pad_Name("Studio 1 north  "), "STUDIO 1 NORTH  ");
    EXPECT_EQ(Pad_Name("exactly16chars!!"), "EXACTLY16CHARS!!");
}

struct UpperCase {
    // Unsigned, so that codes from 0x80 upwards stay positive when they are widened to a character
    // code.
    unsigned char small;
    unsigned char capital;
};

class UpperCaseTest : public testing::TestWithParam<UpperCase> {};

// Every 8-bit character by itself and inside a name and Pad_Name: one rule, length kept.
TEST_P(UpperCaseTest, LatinOneSmallLettersBecomeCapitals) {
    const char small = static_cast<char>(GetParam().small);
    const char capital = static_cast<char>(GetParam().capital);
    EXPECT_EQ(upperCaseChar(GetParam().small), GetParam().capital);
    EXPECT_EQ(upperCase(std::string{'a', small, 'z'}), (std::string{'A', capital, 'Z'}));
    EXPECT_EQ(Pad_Name(std::string(1, small)), std::string(1, capital) + std::string(15, ' '));
}

// The Latin-1 letters 0xE0 to 0xFE lie 0x20 above their capitals, so 0xE9 becomes 0xC9. The
// division sign 0xF7 lies among them and must stay. 0xDF, 0xFF and 0xB5 have no single capital
// within Latin-1 and stay too.
INSTANTIATE_TEST_SUITE_P(
    Characters, UpperCaseTest,
    testing::Values(UpperCase{'a', 'A'}, UpperCase{'z', 'Z'}, UpperCase{'A', 'A'},
                    UpperCase{'0', '0'}, UpperCase{'{', '{'}, UpperCase{'`', '`'},
                    UpperCase{0xE0, 0xC0}, UpperCase{0xE9, 0xC9}, UpperCase{0xF6, 0xD6},
                    UpperCase{0xF7, 0xF7}, UpperCase{0xF8, 0xD8}, UpperCase{0xFE, 0xDE},
                    UpperCase{0xDF, 0xDF}, UpperCase{0xFF, 0xFF}, UpperCase{0xB5, 0xB5},
                    UpperCase{0xAA, 0xAA}, UpperCase{0xC9, 0xC9}, UpperCase{0x9C, 0x9C}));

// Unicode has capitals for both characters, but the rule ends at Latin-1 and returns them
// unchanged.
TEST(UpperCaseCharTest, LeavesCharactersBeyondLatinOne) {
    EXPECT_EQ(upperCaseChar(U'\u0131'), U'\u0131');
    EXPECT_EQ(upperCaseChar(U'\u0161'), U'\u0161');
}

} // namespace
} // namespace kestrova
