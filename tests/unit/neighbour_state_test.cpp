/*
 * Builds netlink neighbour messages byte by byte, then checks how they are parsed and which
 * entries are accepted. The small writers append to a growing buffer, neighbour() assembles a
 * whole message from them and done() gives the message that ends a dump. The tests pass these
 * bytes to parseNeighbourMessages and hand the resulting entry to confirmedNeighbour, which judges
 * it by state and age, or to expectedNeighbour, which also compares its hardware address.
 */
#include "platform/core/neighbour_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace kestrova {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint16_t v) {
    // Copying the object's own bytes gives the host byte order netlink uses, whichever order the
    // machine has.
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + 2);
}
void put32(Bytes& b, std::uint32_t v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    b.insert(b.end(), p, p + 4);
}
void attribute(Bytes& b, std::uint16_t type, const Bytes& value) {
    // The length covers the 4-byte attribute header and the value but not the padding: a 6-byte
    // hardware address has length 10 and takes up 12 bytes.
    put16(b, static_cast<std::uint16_t>(4 + value.size()));
    put16(b, type);
    b.insert(b.end(), value.begin(), value.end());
    // Alignment is measured on the whole buffer, which works because the fixed part of the body
    // ahead of the first attribute is 12 bytes, a multiple of 4.
    while (b.size() % 4 != 0) {
        b.push_back(0);
    }
}

// One RTM_NEWNEIGH message as the kernel sends it (host byte order, address big-endian).
Bytes neighbour(std::uint8_t family, std::uint16_t state, Bytes address, Bytes hardware,
                std::uint32_t updatedCs) {
    Bytes body = {family, 0, 0, 0};
    put32(body, 2); // ifindex
    put16(body, state);
    body.push_back(0); // flags
    body.push_back(1); // type
    attribute(body, 1, address);
    if (!hardware.empty()) {
        attribute(body, 2, hardware);
    }
    Bytes cache;
    put32(cache, 100);
    put32(cache, 100);
    // The age sits in the third of four words. Its neighbours hold 100 and 1, so the check for 50
    // in the first test fails if another word is read.
    put32(cache, updatedCs);
    put32(cache, 1);
    attribute(body, 3, cache);
    Bytes message;
    // The total includes the 16-byte header: an IPv4 entry with a hardware address has a body of
    // 12 + 8 + 12 + 20 = 52 bytes, so 68 is written.
    put32(message, static_cast<std::uint32_t>(16 + body.size()));
    put16(message, 28);
    put16(message, 2);
    put32(message, 1);
    put32(message, 0);
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

Bytes done() {
    Bytes message;
    put32(message, 20);
    put16(message, 3);
    put16(message, 2);
    put32(message, 1);
    put32(message, 0);
    put32(message, 0);
    return message;
}

const Bytes kMac = {0x02, 0x4B, 0x56, 0, 0, 0x0B};

TEST(NeighbourMessages, ParseEntriesUpToTheEnd) {
    Bytes buffer = neighbour(2, kNudReachable, {10, 77, 0, 11}, kMac, 50);
    const Bytes ipv6 = neighbour(10, kNudReachable, Bytes(16, 0xFE), kMac, 50);
    buffer.insert(buffer.end(), ipv6.begin(), ipv6.end());
    const Bytes incomplete = neighbour(2, kNudIncomplete, {10, 77, 0, 250}, {}, 1);
    buffer.insert(buffer.end(), incomplete.begin(), incomplete.end());
    bool finished = false;
    auto entries = parseNeighbourMessages(buffer.data(), buffer.size(), finished);
    EXPECT_FALSE(finished);
    ASSERT_EQ(entries.size(), 2u); // the IPv6 entry is left out
    EXPECT_EQ(entries[0].address, 0x0A4D000Bu);
    EXPECT_TRUE(entries[0].hasHardware);
    EXPECT_EQ(entries[0].hardware[5], 0x0B);
    EXPECT_EQ(entries[0].updatedAgeCs, 50u);
    EXPECT_FALSE(entries[1].hasHardware);
    const Bytes end = done();
    parseNeighbourMessages(end.data(), end.size(), finished);
    EXPECT_TRUE(finished);
    // A message longer than its buffer ends the dump rather than being read past the end.
    Bytes cut = neighbour(2, kNudReachable, {10, 77, 0, 11}, kMac, 50);
    // The header still says 68 bytes while only 62 are left, so the last attribute is incomplete.
    cut.resize(cut.size() - 6);
    // The parse of the end message left this true; without clearing it the last check would prove
    // nothing.
    finished = false;
    EXPECT_TRUE(parseNeighbourMessages(cut.data(), cut.size(), finished).empty());
    EXPECT_TRUE(finished);
}

TEST(NeighbourMessages, OnlyACurrentEntryIsConfirmed) {
    struct Case {
        const char* what;
        std::uint16_t state;
        std::uint32_t updatedCs;
        bool withHardware;
        bool confirmed;
    };
    // Age matters for a stale entry alone: 100 passes and 4000 does not, while a permanent one
    // passes at 90000 and one in delay or probe fails even at 10.
    const Case cases[] = {
        {"reachable", kNudReachable, 2000, true, true},
        {"permanent", kNudPermanent, 90000, true, true},
        {"no ARP needed", kNudNoArp, 90000, true, true},
        {"stale, just learnt from the neighbour", kNudStale, 100, true, true},
        {"stale since long", kNudStale, 4000, true, false},
        {"being checked (delay)", kNudDelay, 10, true, false},
        {"being checked (probe)", kNudProbe, 10, true, false},
        {"failed", kNudFailed, 10, true, false},
        {"incomplete", kNudIncomplete, 10, false, false},
    };
    for (const Case& c : cases) {
        const Bytes message =
            neighbour(2, c.state, {10, 77, 0, 11}, c.withHardware ? kMac : Bytes{}, c.updatedCs);
        bool finished = false;
        const auto entries = parseNeighbourMessages(message.data(), message.size(), finished);
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(confirmedNeighbour(entries[0]), c.confirmed) << c.what;
    }
}

// An entry not yet checked again is taken only when it holds the address the caller expects.
TEST(NeighbourMessages, AnUncheckedEntryIsTakenOnlyWithTheExpectedAddress) {
    struct Case {
        const char* what;
        std::uint16_t state;
        bool expectedAddress;
        bool taken;
    };
    const Case cases[] = {
        {"stale, the stored address", kNudStale, true, true},
        {"being checked (delay), the stored address", kNudDelay, true, true},
        {"being checked (probe), the stored address", kNudProbe, true, true},
        {"stale, another address", kNudStale, false, false},
        {"failed, the stored address", kNudFailed, true, false},
        {"incomplete", kNudIncomplete, true, false},
    };
    for (const Case& c : cases) {
        // At an age of 4000 a stale entry is no longer confirmed by itself, so acceptance here
        // must come from the matching address.
        const Bytes message = neighbour(2, c.state, {10, 77, 0, 11},
                                        c.state == kNudIncomplete ? Bytes{} : kMac, 4000);
        bool finished = false;
        const auto entries = parseNeighbourMessages(message.data(), message.size(), finished);
        ASSERT_EQ(entries.size(), 1u) << c.what;
        std::array<std::uint8_t, 6> expected{};
        std::copy(kMac.begin(), kMac.end(), expected.begin());
        if (!c.expectedAddress) {
            // Changes only the last byte, 0x0B to 0xF4, so a comparison that stops short of all
            // six bytes is caught.
            expected[5] ^= 0xFF;
        }
        EXPECT_EQ(expectedNeighbour(entries[0], expected), c.taken) << c.what;
    }
}

} // namespace
} // namespace kestrova
