#include "editor/core/text_helpers.h"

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
    EXPECT_TRUE(Split_IP("").empty());
}

TEST(PadNameTest, GivesSixteenUpperCaseCharacters) {
    EXPECT_EQ(Pad_Name("abc"), "ABC             ");
    EXPECT_EQ(Pad_Name("abcdefghijklmnopqrst"), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Pad_Name(""), std::string(16, ' '));
    EXPECT_EQ(Pad_Name("Studio 1 north  "), "STUDIO 1 NORTH  ");
    EXPECT_EQ(Pad_Name("exactly16chars!!"), "EXACTLY16CHARS!!");
}

TEST(UpperCaseTest, ChangesOnlyAsciiLetters) {
    EXPECT_EQ(upperCase("aZ09 _-{}`~"), "AZ09 _-{}`~");
    // 8-bit characters above 127 stay as they are.
    EXPECT_EQ(upperCase("caf\xe9"), "CAF\xe9");
}

} // namespace
} // namespace kestrova
