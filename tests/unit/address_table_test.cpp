/*
 * Checks the binary address table, the loopback test and the choice of an address at first start.
 * Most table tests write numeric addresses with fillAddressTable and read them back with
 * addressTableTexts, so a round trip covers both sides. Some also look at or change raw bytes: a
 * count at offset 0, then 24-byte entries from offset 4.
 */
#include "platform/core/address_table.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

constexpr std::uint32_t address(int a, int b, int c, int d) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) |
           std::uint32_t(d);
}

TEST(AddressTableTest, ListsAddressesInNumericOrder) {
    AddressTableBuffer buffer;
    // Text order would put 127.0.0.10 before 127.0.0.2, and 192.168.1.20 before 2.0.0.1.
    fillAddressTable({address(192, 168, 1, 20), address(127, 0, 0, 10), address(127, 0, 0, 2),
                      address(2, 0, 0, 1)},
                     buffer);
    EXPECT_EQ(addressTableTexts(buffer),
              (std::vector<std::string>{"2.0.0.1", "127.0.0.2", "127.0.0.10", "192.168.1.20"}));
    EXPECT_EQ(buffer[0], 4);
    // Entries are 24 bytes apart, the address first octet first.
    EXPECT_EQ(buffer[4 + 24], 127);
    EXPECT_EQ(buffer[4 + 24 + 3], 2);
}

TEST(AddressTableTest, EmptyTableGivesNoAddress) {
    AddressTableBuffer buffer;
    fillAddressTable({}, buffer);
    EXPECT_TRUE(addressTableTexts(buffer).empty());
}

TEST(AddressTableTest, EveryAddressIsListedBeyondTheClassicTwentyOne) {
    // Containers, VPNs and VLAN aliases easily give a host more than the 512-byte table holds.
    for (const int count : {21, 22, 300}) {
        std::vector<std::uint32_t> addresses;
        for (int i = 0; i < count; ++i) {
            // Splitting the index keeps each octet within 255: with 300 addresses the last index,
            // 299, becomes 10.0.1.43. As for size, 21 entries take 4 + 21 * 24 = 508 bytes, while
            // 22 take 532 and no longer fit 512.
            addresses.push_back(address(10, 0, i / 256, i % 256));
        }
        AddressTableBuffer buffer;
        fillAddressTable(addresses, buffer);
        const std::vector<std::string> texts = addressTableTexts(buffer);
        // This has to stop the test on failure, because back() on an empty vector is undefined.
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(texts.back(), "10.0." + std::to_string((count - 1) / 256) + "." +
                                    std::to_string((count - 1) % 256));
    }
}

TEST(AddressTableTest, CountBeyondTheBufferListsWhatItHolds) {
    AddressTableBuffer buffer;
    fillAddressTable({address(10, 0, 0, 1)}, buffer);
    // The count now claims at least 65535 entries, so the reader has to limit itself by the buffer
    // size. The integer division in the expected value drops a partial entry at the end.
    buffer[0] = 0xFF;
    buffer[1] = 0xFF;
    EXPECT_EQ(addressTableTexts(buffer).size(), (buffer.size() - 4) / 24);
    // Three bytes cannot even hold the four-byte count, and an unsigned size minus 4 would wrap
    // round to a huge number.
    EXPECT_TRUE(addressTableTexts(AddressTableBuffer(3, 1)).empty());
}

TEST(AddressTableTest, LoopbackIsTheWhole127Network) {
    for (const char* text : {"127.0.0.1", "127.255.0.9"}) {
        EXPECT_TRUE(isLoopbackText(text)) << text;
    }
    // These have 127 in the wrong octet, the same digits split by a dot, or a neighbouring first
    // octet, so a loose text match would fail.
    for (const char* text : {"10.127.0.1", "1.27.0.1", "128.0.0.1", "0.0.0.0"}) {
        EXPECT_FALSE(isLoopbackText(text)) << text;
    }
}

} // namespace
} // namespace kestrova

// The window's first start and kestrova-cli without --interface choose alike.
TEST(AddressTableTest, FirstStartChoice) {
    struct Case {
        std::vector<std::string> addresses;
        std::string stored;
        // Index into addresses. It is 0 for an empty list too, so a caller must check for
        // emptiness before using it.
        std::size_t chosen;
    };
    const Case cases[] = {
        {{"10.0.0.5", "127.0.0.1", "192.168.1.2"}, "192.168.1.2", 2}, // the stored one
        {{"10.0.0.5", "127.0.0.1", "192.168.1.2"}, "0.0.0.0", 0},     // nothing stored
        {{"127.0.0.1", "127.0.1.1", "172.16.0.9"}, "0.0.0.0", 2},     // lowest outside 127/8
        {{"127.0.0.1", "172.16.0.9"}, "10.1.1.1", 1},                 // stored one gone
        {{"127.0.0.1", "127.0.1.1"}, "0.0.0.0", 0},                   // loopback only
        {{}, "0.0.0.0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrova::firstStartChoice(c.addresses, c.stored), c.chosen) << c.stored;
    }
}
