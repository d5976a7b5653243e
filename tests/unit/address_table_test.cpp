#include "platform/core/address_table.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

constexpr std::uint32_t address(int a, int b, int c, int d) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) |
           std::uint32_t(d);
}

TEST(AddressTableTest, ListsAddressesInNumericOrder) {
    std::array<std::uint8_t, 512> buffer{};
    // Text order would put 127.0.0.10 before 127.0.0.2, and 192.168.1.20 before 2.0.0.1.
    ASSERT_EQ(fillAddressTable({address(192, 168, 1, 20), address(127, 0, 0, 10),
                                address(127, 0, 0, 2), address(2, 0, 0, 1)},
                               buffer),
              0u);
    EXPECT_EQ(addressTableTexts(buffer),
              (std::vector<std::string>{"2.0.0.1", "127.0.0.2", "127.0.0.10", "192.168.1.20"}));
    EXPECT_EQ(buffer[0], 4);
    // Entries are 24 bytes apart, the address first octet first.
    EXPECT_EQ(buffer[4 + 24], 127);
    EXPECT_EQ(buffer[4 + 24 + 3], 2);
}

TEST(AddressTableTest, EmptyTableGivesNoAddress) {
    std::array<std::uint8_t, 512> buffer{};
    ASSERT_EQ(fillAddressTable({}, buffer), 0u);
    EXPECT_TRUE(addressTableTexts(buffer).empty());
}

TEST(AddressTableTest, TwentyOneEntriesFitAndTwentyTwoDoNot) {
    std::vector<std::uint32_t> addresses;
    for (int i = 1; i <= 21; ++i) {
        addresses.push_back(address(10, 0, 0, i));
    }
    std::array<std::uint8_t, 512> buffer{};
    ASSERT_EQ(fillAddressTable(addresses, buffer), 0u);
    EXPECT_EQ(addressTableTexts(buffer).size(), 21u);
    EXPECT_EQ(addressTableTexts(buffer).back(), "10.0.0.21");
    addresses.push_back(address(10, 0, 0, 22));
    EXPECT_EQ(fillAddressTable(addresses, buffer), kAddressTableTooSmall);
}

} // namespace
} // namespace kestrova
