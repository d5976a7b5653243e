// Where element requests may go: only another host's unicast address; and what counts as the
// element's reply.

#include "protocol/core/diag_protocol.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/element_destination.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrova {
namespace {

// The program's namespace of the test network: 10.77.0.2/24, loopback, and a point-to-point
// link without a broadcast address.
const std::vector<HostAddress> kHost = {
    {0x7F000001, 0xFF000000}, // 127.0.0.1/8
    {0x0A4D0002, 0xFFFFFF00}, // 10.77.0.2/24
    {0xC0A80A01, 0xFFFFFFFF}, // 192.168.10.1/32
};

struct DestinationCase {
    const char* stored;
    std::optional<DestinationFault> fault; // nothing: a destination
    const char* label;
};

class DestinationTest : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(DestinationTest, OnlyAnotherHostsUnicastAddressIsADestination) {
    const DestinationCase& row = GetParam();
    const auto destination = elementDestination(row.stored, kHost);
    if (!row.fault) {
        EXPECT_TRUE(std::holds_alternative<std::uint32_t>(destination)) << row.stored;
        return;
    }
    ASSERT_TRUE(std::holds_alternative<DestinationFault>(destination)) << row.stored;
    EXPECT_EQ(std::get<DestinationFault>(destination), *row.fault) << row.stored;
    EXPECT_EQ(destinationFaultLabel(*row.fault), row.label);
    EXPECT_FALSE(destinationFaultText(*row.fault).empty());
}

INSTANTIATE_TEST_SUITE_P(
    StoredAddresses, DestinationTest,
    ::testing::Values(
        DestinationCase{"10.77.0.11", std::nullopt, ""},
        DestinationCase{" 010.077.000.011 ", std::nullopt, ""}, // hand-edited, still the element
        DestinationCase{"10.77.1.255", std::nullopt, ""},       // another network's host
        DestinationCase{"192.168.10.2", std::nullopt, ""},      // beside a /32: no broadcast
        DestinationCase{"", DestinationFault::NoAddress, "no_address"},
        DestinationCase{"10.77.0", DestinationFault::NoAddress, "no_address"},
        DestinationCase{"0.0.0.0", DestinationFault::ThisNetwork, "this_network"},
        DestinationCase{"0.1.2.3", DestinationFault::ThisNetwork, "this_network"},
        DestinationCase{"127.0.0.1", DestinationFault::Loopback, "loopback"},
        DestinationCase{"127.1.2.3", DestinationFault::Loopback, "loopback"},
        DestinationCase{"10.77.0.2", DestinationFault::OwnAddress, "own_address"},
        DestinationCase{"192.168.10.1", DestinationFault::OwnAddress, "own_address"},
        DestinationCase{"255.255.255.255", DestinationFault::Broadcast, "broadcast"},
        DestinationCase{"10.77.0.255", DestinationFault::Broadcast, "broadcast"},
        DestinationCase{"10.77.0.0", DestinationFault::NetworkAddress, "network_address"},
        DestinationCase{"224.0.0.1", DestinationFault::Multicast, "multicast"},
        DestinationCase{"239.255.255.239", DestinationFault::Multicast, "multicast"},
        DestinationCase{"240.0.0.1", DestinationFault::Reserved, "reserved"}));

// The window refuses only the loopback addresses this host holds: its demo and tests emulate
// elements at the others.
TEST(DestinationTest, WindowRefusesOnlyTheLoopbackAddressesTheHostHolds) {
    const auto own = elementDestination("127.0.0.1", kHost, LoopbackScope::HostAddresses);
    ASSERT_TRUE(std::holds_alternative<DestinationFault>(own));
    EXPECT_EQ(std::get<DestinationFault>(own), DestinationFault::Loopback);
    EXPECT_TRUE(std::holds_alternative<std::uint32_t>(
        elementDestination("127.0.0.2", kHost, LoopbackScope::HostAddresses)));
    const auto broadcast =
        elementDestination("127.255.255.255", kHost, LoopbackScope::HostAddresses);
    ASSERT_TRUE(std::holds_alternative<DestinationFault>(broadcast));
    EXPECT_EQ(std::get<DestinationFault>(broadcast), DestinationFault::Broadcast);
}

// The statistics request sent to this host comes back to its own socket: that is no reply, and
// neither is a datagram from another address than the one the request went to.
TEST(ElementReplyTest, OnlyFromTheDestinationAndNotTheRequestItself) {
    const std::uint32_t element = 0x0A4D000B; // 10.77.0.11
    const std::string record(kDiagStatsRecordLength, '\x01');
    EXPECT_TRUE(isElementReply("10.77.0.11", element, record, kGetStatsRequest));
    EXPECT_FALSE(isElementReply("10.77.0.11", element, kGetStatsRequest, kGetStatsRequest));
    EXPECT_FALSE(isElementReply("10.77.0.12", element, record, kGetStatsRequest));
    EXPECT_FALSE(isElementReply("not an address", element, record, kGetStatsRequest));
}

} // namespace
} // namespace kestrova
