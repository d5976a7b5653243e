/*
 * Checks how datagrams are sorted by length and the bytes or sizes of a few short commands.
 */
#include "protocol/core/element_commands.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(ClassifyDatagramTest, RoutesByLengthAlone) {
    const struct {
        std::size_t length;
        DatagramKind kind;
    } cases[] = {
        {0, DatagramKind::Feedback},       {1, DatagramKind::Feedback},
        {2, DatagramKind::Feedback},       {3, DatagramKind::Discarded},
        {4, DatagramKind::Feedback},       {40, DatagramKind::Feedback},
        {54, DatagramKind::Feedback},      {55, DatagramKind::Discarded},
        {61, DatagramKind::Discarded},     {1200, DatagramKind::Discarded},
        {1201, DatagramKind::LevelReport}, {65507, DatagramKind::LevelReport},
    };
    // The table probes both sides of each limit: 54 is still feedback and 55 is discarded, 1200 is
    // discarded and 1201 is a level report. Length 3 is an exception inside the feedback range.
    for (const auto& c : cases) {
        EXPECT_EQ(classifyDatagram(c.length), c.kind) << c.length;
    }
}

TEST(AuxiliaryCommandTest, WireBytes) {
    // The position goes out unchanged in the first byte, 200 as 0xC8, followed by a zero.
    EXPECT_EQ(attenuationCommand(200), (std::array<std::uint8_t, 2>{0xC8, 0x00}));
    EXPECT_EQ(attenuationCommand(14), (std::array<std::uint8_t, 2>{0x0E, 0x00}));
    EXPECT_EQ(kLevelRequest, "\x56\x4F\x4C");
    EXPECT_EQ(kPagingRequest.size(), 32u);
}

} // namespace
} // namespace kestrova
