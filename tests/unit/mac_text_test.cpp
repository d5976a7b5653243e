#include "element/core/mac_text.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

struct Case {
    std::string input;
    std::string expected;
};

TEST(MacText, EncodeDropsColonsOfA17CharacterTextAndUpperCasesIt) {
    const Case cases[] = {
        {"00:1a:2b:3c:4d:5e", "001A2B3C4D5E"},
        {"00:1A:2B:3C:4D:5E", "001A2B3C4D5E"},
        {"00-1a-2b-3c-4d-5e", "00-1A-2B-3C-4D-5E"}, // not tested for colons, only for length
        {"zz:zz:zz:zz:zz:zz", "ZZZZZZZZZZZZ"},
        {"00:1A:2B:3C:4D:5", ""},   // 16 characters
        {"00:1A:2B:3C:4D:5E:", ""}, // 18 characters
        {"-", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encode_MAC(c.input), c.expected) << c.input;
    }
}

TEST(MacText, DecodeSplitsA12CharacterNameIntoUpperCasePairs) {
    const Case cases[] = {
        {"001a2b3c4d5e", "00:1A:2B:3C:4D:5E"},
        {"001A2B3C4D5E", "00:1A:2B:3C:4D:5E"},
        {"HAND-MADE-XY", "HA:ND:-M:AD:E-:XY"}, // characters are not checked
        {"001A2B3C4D5", ""},                   // 11 characters
        {"001A2B3C4D5E6", ""},                 // 13 characters
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decode_MAC(c.input), c.expected) << c.input;
    }
}

TEST(MacText, DecodeInvertsEncode) {
    EXPECT_EQ(Decode_MAC(Encode_MAC("a0:b1:c2:d3:e4:f5")), "A0:B1:C2:D3:E4:F5");
}

} // namespace
} // namespace kestrova
