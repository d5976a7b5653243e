/*
 * Checks the decision whether a received datagram is for the program, taken from its destination
 * address, the interface it arrived on and a ReceiveScope holding the own address, subnet
 * broadcast and interface. A table of named cases runs against one fixed scope. Two further tests
 * use scopes in which the interface or the subnet broadcast is zero.
 */
#include "platform/core/receive_scope.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

constexpr std::uint32_t address(int a, int b, int c, int d) {
    return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) |
           std::uint32_t(d);
}

// The program on 10.77.0.2/24 of interface 3.
constexpr ReceiveScope kScope{address(10, 77, 0, 2), address(10, 77, 0, 255), 3};

struct Case {
    // Becomes part of the generated test name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::uint32_t destination;
    int arrivingInterface;
    bool taken;
};

class ReceiveScopeTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReceiveScopeTest, TakesOwnUnicastAndBroadcastsOfItsInterfaceOnly) {
    EXPECT_EQ(takesDatagram(kScope, GetParam().destination, GetParam().arrivingInterface),
              GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Datagrams, ReceiveScopeTest,
    ::testing::Values(Case{"OwnAddress", address(10, 77, 0, 2), 3, true},
                      Case{"LimitedBroadcastOnItsInterface", kLimitedBroadcast, 3, true},
                      Case{"SubnetBroadcastOnItsInterface", address(10, 77, 0, 255), 3, true},
                      Case{"LimitedBroadcastOnAnotherInterface", kLimitedBroadcast, 4, false},
                      Case{"SubnetBroadcastOnAnotherInterface", address(10, 77, 0, 255), 1, false},
                      Case{"OtherLocalAddress", address(10, 77, 0, 3), 3, false},
                      Case{"Loopback", address(127, 0, 0, 1), 1, false},
                      Case{"AnotherSubnetsBroadcast", address(10, 78, 0, 255), 3, false},
                      Case{"Multicast", address(239, 255, 255, 239), 3, false}),
    [](const ::testing::TestParamInfo<Case>& row) { return row.param.name; });

TEST(ReceiveScopeTest, NoBroadcastWithoutAKnownInterface) {
    constexpr ReceiveScope unknown{address(10, 77, 0, 2), address(10, 77, 0, 255), 0};
    // Scope and datagram both carry interface 0 here, so equality alone must not count as a match.
    EXPECT_FALSE(takesDatagram(unknown, kLimitedBroadcast, 0));
    EXPECT_TRUE(takesDatagram(unknown, address(10, 77, 0, 2), 0));
}

TEST(ReceiveScopeTest, InterfaceWithoutSubnetBroadcastTakesOnlyTheLimitedOne) {
    constexpr ReceiveScope pointToPoint{address(10, 9, 0, 1), 0, 5};
    EXPECT_TRUE(takesDatagram(pointToPoint, kLimitedBroadcast, 5));
    // Destination 0 equals the stored 0 of a scope without a subnet broadcast and still has to be
    // refused.
    EXPECT_FALSE(takesDatagram(pointToPoint, 0, 5));
}

} // namespace
} // namespace kestrova
