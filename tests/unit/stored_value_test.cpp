// The one reader of stored numbers and the table of what a missing key reads as.

#include "element/core/stored_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrova {
namespace {

struct ValueCase {
    std::string text;
    std::optional<double> value;
};

TEST(StoredValueTest, WholeTextIsOneNumber) {
    const ValueCase cases[] = {
        {"12", 12},
        {" 12 ", 12},
        {"-3", -3},
        {"+1", 1},
        {"1.0", 1},
        {"\t2", 2},
        {"2\r", 2},
        {"\x0b\x0c"
         "7",
         7}, // vertical tab, form feed
        {"\xa0"
         "5\x85",
         5}, // Latin-1 no-break space and next line
        {"2e0", 2},
        {".5", 0.5},
        {"1.", 1},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"1x", std::nullopt},
        {"x1", std::nullopt},
        {"1 2", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"- 1", std::nullopt},
        {"0x10", std::nullopt},
        {"1,5", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(storedValue(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(StoredValueTest, IntegersRoundHalfToEvenWithinTheIntRange) {
    EXPECT_EQ(storedInteger("2.5"), 2);
    EXPECT_EQ(storedInteger("3.5"), 4);
    EXPECT_EQ(storedInteger("-0.5"), 0);
    EXPECT_EQ(storedInteger("1e12"), 2147483647);
    EXPECT_EQ(storedInteger("-1e12"), -2147483647 - 1);
    EXPECT_EQ(storedInteger("abc"), std::nullopt);
}

// A key's text that holds no number reads as the key's default, a key without one as 0.
TEST(StoredValueTest, IntegerOfAKeyFallsBackToItsDefault) {
    EXPECT_EQ(storedIntegerOf("sdl", "20"), 20);
    EXPECT_EQ(storedIntegerOf("sdl", "x"), 37);
    EXPECT_EQ(storedIntegerOf("sdt", ""), 43);
    EXPECT_EQ(storedIntegerOf("buf", "?"), 1);
    EXPECT_EQ(storedIntegerOf("name", "?"), 0);
}

} // namespace
} // namespace kestrova
