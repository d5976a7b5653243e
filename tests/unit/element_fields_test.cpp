// The rules of an element's name characters and of its own address and mask.

#include "protocol/core/element_fields.h"
#include "protocol/core/save_checks.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

struct AddressCase {
    const char* ip;
    const char* mask;
    const char* fault; // the start of the refusal, nullptr when sound
};

const AddressCase kAddressCases[] = {
    {"10.77.0.11", "255.255.255.0", nullptr},
    {"10.77.0.254", "255.255.255.0", nullptr},
    {"192.168.1.1", "255.255.0.0", nullptr},
    {"10.77.0.255", "255.255.255.0",
     "Device IP: 10.77.0.255 is the broadcast address of its "
     "network 10.77.0.0/24."},
    {"10.77.0.0", "255.255.255.0", "Device IP: 10.77.0.0 is the network address"},
    {"10.77.0.127", "255.255.255.128", "Device IP: 10.77.0.127 is the broadcast address"},
    {"10.77.0.128", "255.255.255.128", "Device IP: 10.77.0.128 is the network address"},
    {"010.077.000.255", "255.255.255.0", "Device IP: 10.77.0.255 is the broadcast"},
    // A /31 and a /32 have no network or broadcast address of their own.
    {"10.77.0.0", "255.255.255.254", nullptr},
    {"10.77.0.1", "255.255.255.254", nullptr},
    {"10.77.0.255", "255.255.255.255", nullptr},
    {"0.0.0.0", "255.255.255.0", "Device IP: 0.0.0.0 is in 0.0.0.0/8"},
    {"0.1.2.3", "255.0.0.0", "Device IP: 0.1.2.3 is in 0.0.0.0/8"},
    {"127.0.0.1", "255.0.0.0", "Device IP: 127.0.0.1 is a loopback"},
    {"224.0.0.1", "255.255.255.0", "Device IP: 224.0.0.1 is a multicast"},
    {"239.255.255.239", "255.255.255.0", "Device IP: 239.255.255.239 is a multicast"},
    {"240.0.0.1", "255.255.255.0", "Device IP: 240.0.0.1 is a reserved or broadcast"},
    {"255.255.255.255", "255.255.255.0", "Device IP: 255.255.255.255 is a reserved"},
    {"10.77.0.11", "255.0.255.0", "Network mask: 255.0.255.0 is not a contiguous mask."},
    {"10.77.0.11", "255.255.255.1", "Network mask: 255.255.255.1 is not a contiguous"},
    {"10.77.0.11", "0.255.255.255", "Network mask: 0.255.255.255 is not a contiguous"},
};

TEST(ElementAddress, UnicastHostOfAContiguousMask) {
    for (const AddressCase& c : kAddressCases) {
        SCOPED_TRACE(std::string(c.ip) + " " + c.mask);
        const std::optional<std::string> fault = elementAddressFault(c.ip, c.mask);
        if (!c.fault) {
            EXPECT_FALSE(fault) << *fault;
        } else {
            ASSERT_TRUE(fault);
            EXPECT_TRUE(fault->starts_with(c.fault)) << *fault;
        }
    }
}

TEST(ElementName, PrintableLatin1Only) {
    const std::pair<std::u32string, const char*> cases[] = {
        {U"STUDIO A", nullptr},
        {U"S\u00c9\u00ff\u00a0~ ", nullptr},
        {U"\u540d\u524d", "Device name: U+540D is no printable Latin-1"},
        {U"A\U0001F600", "Device name: U+1F600"},
        {U"A\x01", "Device name: U+0001"},
        {U"\x1b[2J", "Device name: U+001B"},
        {U"A\tB", "Device name: U+0009"},
        {U"A\x7f", "Device name: U+007F"},
        {U"A\u0085", "Device name: U+0085"},
        {U"A\u009f", "Device name: U+009F"},
    };
    for (const auto& [name, expected] : cases) {
        const std::optional<std::string> fault = nameFault(name);
        if (!expected) {
            EXPECT_FALSE(fault) << *fault;
        } else {
            ASSERT_TRUE(fault);
            EXPECT_TRUE(fault->starts_with(expected)) << *fault;
        }
    }
}

// Save checks them after the checks they build on: an empty name and invalid address texts are
// reported as before.
TEST(SaveChecks, FieldRulesComeAfterTheTextChecks) {
    SaveCheckInput input{
        true,        0,           0,    0,     U"STUDIO", "10.77.0.11", "255.255.255.0",
        "10.77.0.1", "239.1.1.1", true, false, 0,         "10.77.0.11", "255.255.255.0"};
    EXPECT_FALSE(saveCheckFailure(input));
    input.name = U"";
    EXPECT_EQ(saveCheckFailure(input), "Please verify that the name field is correct!");
    input.name = U"\u540d";
    EXPECT_TRUE(saveCheckFailure(input)->starts_with("Device name:"));
    input.name = U"STUDIO";
    input.ip = "10.77.0.255";
    EXPECT_TRUE(saveCheckFailure(input)->starts_with("Device IP: 10.77.0.255"));
    input.gw = "10.77.0.300";
    EXPECT_EQ(saveCheckFailure(input), "Please verify that all IP fields are correct!");
}

// The placement rules refuse a move: an element already at an address they would refuse (an
// emulated element on loopback) still takes its other settings, and a move there is refused.
TEST(SaveChecks, PlacementRulesJudgeAMoveOnly) {
    SaveCheckInput input{true,        0,           0,           0,           U"STUDIO",
                         "127.0.0.2", "255.0.0.0", "127.0.0.1", "239.1.1.1", true,
                         false,       0,           "127.0.0.2", "255.0.0.0"};
    EXPECT_FALSE(saveCheckFailure(input));
    input.ip = "127.000.000.002"; // the same address written otherwise
    EXPECT_FALSE(saveCheckFailure(input));
    input.ip = "127.0.0.3";
    EXPECT_EQ(saveCheckFailure(input), "Device IP: 127.0.0.3 is a loopback address.");
    input.ip = "127.0.0.2";
    input.mask = "255.0.255.0";
    EXPECT_TRUE(saveCheckFailure(input)->starts_with("Network mask:"));
}

} // namespace
