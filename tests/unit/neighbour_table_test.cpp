/*
 * Checks the reading of the kernel's ARP table in its text form, first one line at a time and then
 * as a search through a whole table. parseNeighbourLine turns a line into an entry or refuses it,
 * and findCompleteNeighbour returns the hardware address of a complete entry for an IP address, or
 * nothing. Addresses are compared as host numbers built by address().
 */
#include "platform/core/neighbour_table.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using Mac = std::array<std::uint8_t, 6>;

constexpr std::uint32_t address(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                std::uint32_t d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

// A table as the kernel prints it: header, complete, incomplete, failed and a second interface.
constexpr std::string_view kTable =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "10.77.0.12       0x1         0x2         02:4b:56:00:00:0c     *        eth0\n"
    "10.77.0.250      0x1         0x0         00:00:00:00:00:00     *        eth0\n"
    "10.77.0.11       0x1         0x6         02:4B:56:00:00:0B     *        eth0\n"
    "192.168.1.20     0x1         0x0         00:00:00:00:00:00     *        eth1\n"
    "192.168.1.20     0x1         0x2         00:1a:2b:3c:4d:5e     *        eth2\n";

TEST(NeighbourTable, ParsesOneLine) {
    const auto entry =
        parseNeighbourLine("10.77.0.12       0x1         0x2         02:4b:56:00:00:0c     *"
                           "        eth0");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->address, address(10, 77, 0, 12));
    EXPECT_EQ(entry->flags, 0x2u);
    // Completeness is the 0x2 bit of the flags.
    EXPECT_TRUE(entry->complete());
    EXPECT_EQ(entry->hardware, (Mac{0x02, 0x4B, 0x56, 0x00, 0x00, 0x0C}));
    EXPECT_EQ(entry->device, "eth0");
}

TEST(NeighbourTable, RefusesLinesThatAreNotEthernetEntries) {
    const char* lines[] = {
        "IP address       HW type     Flags       HW address            Mask     Device",
        "",
        "10.77.0.12 0x1 0x2 02:4b:56:00:00 * eth0",                // 5-byte address
        "10.77.0.12 0x20 0x2 80:00:00:48:fe:80:00:00:00:00 * ib0", // not 6 bytes
        "10.77.0.312 0x1 0x2 02:4b:56:00:00:0c * eth0",            // octet beyond 255
        "10.77.0 0x1 0x2 02:4b:56:00:00:0c * eth0",                // three parts
        "10.77.0.12 0x1 0xZ 02:4b:56:00:00:0c * eth0",             // flags not hex
        "10.77.0.12 0x1 0x2 02-4b-56-00-00-0c * eth0",             // wrong separator
    };
    for (const char* line : lines) {
        EXPECT_FALSE(parseNeighbourLine(line)) << line;
    }
}

TEST(NeighbourTable, FindsOnlyCompleteEntries) {
    struct Case {
        std::uint32_t address;
        std::optional<Mac> mac;
    };
    const Case cases[] = {
        {address(10, 77, 0, 12), Mac{0x02, 0x4B, 0x56, 0x00, 0x00, 0x0C}},
        {address(10, 77, 0, 11), Mac{0x02, 0x4B, 0x56, 0x00, 0x00, 0x0B}}, // also permanent
        {address(10, 77, 0, 250), std::nullopt},                           // still resolving
        {address(10, 77, 0, 99), std::nullopt},                            // not in the table
        // An incomplete entry on one interface does not hide a complete one on another.
        {address(192, 168, 1, 20), Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findCompleteNeighbour(kTable, c.address), c.mac) << std::hex << c.address;
    }
}

// The last line must be parsed even when the text ends without a line break.
TEST(NeighbourTable, ToleratesATableWithoutFinalNewline) {
    EXPECT_TRUE(
        findCompleteNeighbour("10.0.0.1 0x1 0x2 00:11:22:33:44:55 * eth0", address(10, 0, 0, 1)));
}

} // namespace
} // namespace kestrova
