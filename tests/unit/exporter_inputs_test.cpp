// What the exporter takes from outside: the scrape's timeout header, the --listen address and
// the /probe target.
#include "exporter/core/element_reading.h"
#include "exporter/core/listen_address.h"
#include "exporter/core/scrape_budget.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

struct BudgetCase {
    std::optional<std::string_view> header;
    int totalMs;
    int statisticsMs;
    int echoMs;
};

TEST(ScrapeBudgetTest, KeepsAMarginWithinTheScrapesTimeout) {
    const BudgetCase cases[] = {
        {std::nullopt, 9500, 900, 3000}, // Prometheus's default of 10 s
        {"10", 9500, 900, 3000},         {" 15 ", 14500, 900, 3000},
        {"2.5", 2000, 900, 2000},        {"1", 750, 750, 750}, // a quarter kept under two seconds
        {"0.2", 150, 150, 150},          {"abc", 9500, 900, 3000}, // not a number: as if absent
        {"-3", 9500, 900, 3000},         {"0", 9500, 900, 3000},
        {"", 9500, 900, 3000},           {"1e9", 3599500, 900, 3000}, // capped at an hour
    };
    for (const BudgetCase& c : cases) {
        const ScrapeBudget budget = scrapeBudget(c.header);
        const std::string name(c.header.value_or("(absent)"));
        EXPECT_EQ(budget.totalMs, c.totalMs) << name;
        EXPECT_EQ(budget.statisticsMs, c.statisticsMs) << name;
        EXPECT_EQ(budget.echoMs, c.echoMs) << name;
        EXPECT_EQ(budget.levelMs, c.statisticsMs) << name; // within the deadline, as statistics
    }
}

TEST(ScrapeBudgetTest, PortIsHeldForLessThanTheWindowsSecondOfRetries) {
    EXPECT_LT(scrapeBudget(std::string_view("60")).statisticsMs, 1000);
}

// The exporter's wait for silent elements: within the cap whatever is asked, and never past the
// scrape's own deadline; the echo's wait is not a reply wait.
TEST(ScrapeBudgetTest, ReplyWaitStaysWithinTheCapAndTheDeadline) {
    const struct {
        std::optional<std::string_view> header;
        int replyWaitMs;
        int expectedMs;
    } cases[] = {
        {std::nullopt, kDefaultReplyWaitMs, kDefaultReplyWaitMs},
        {std::nullopt, 100, 100},
        {std::nullopt, 5000, kStatisticsWaitMs}, // the windows' port retry caps it
        {std::nullopt, 0, 1},
        {"0.2", 400, 150}, // the scrape's deadline comes first
    };
    for (const auto& c : cases) {
        const ScrapeBudget plain = scrapeBudget(c.header);
        const ScrapeBudget budget = withReplyWait(plain, c.replyWaitMs);
        EXPECT_EQ(budget.statisticsMs, c.expectedMs) << c.replyWaitMs;
        EXPECT_EQ(budget.levelMs, c.expectedMs) << c.replyWaitMs;
        EXPECT_EQ(budget.echoMs, plain.echoMs);
        EXPECT_EQ(budget.totalMs, plain.totalMs);
    }
}

TEST(ListenAddressTest, AcceptsWhatTheServerCanListenOn) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"127.0.0.1:9978", "127.0.0.1"},
        {":9978", ""}, // every address
        {"localhost:80", "127.0.0.1"},
        {"[::1]:9978", "::1"},
        {"[0:0::0:1]:9978", "::1"},             // IPv6 in its normal form
        {"[fe80::1:2]:9978", "fe80::1:2"},      //
        {"010.077.000.002:65535", "10.77.0.2"}, // the normal dotted form
    };
    for (const auto& [text, host] : cases) {
        std::string reason;
        const std::optional<ListenAddress> address = parseListenAddress(text, reason);
        ASSERT_TRUE(address) << text << ": " << reason;
        EXPECT_EQ(address->host, host) << text;
    }
}

TEST(ListenAddressTest, RefusesWithAReason) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"9978", "ADDR:PORT"},           {"127.0.0.1:", "port"},
        {"127.0.0.1:0", "port"},         {"127.0.0.1:65536", "port"},
        {"127.0.0.1:99x", "port"},       {"127.0.0.256:9978", "no IPv4"},
        {"example.org:9978", "no IPv4"}, {"[zz]:9978", "no IPv4"},
        {"[::1:9978", "no IPv4"},        {"::1:9978", "no IPv4"},
        {"[1::2::3]:9978", "no IPv4"},
    };
    for (const auto& [text, reasonPart] : cases) {
        std::string reason;
        EXPECT_FALSE(parseListenAddress(text, reason)) << text;
        EXPECT_NE(reason.find(reasonPart), std::string::npos) << text << ": " << reason;
    }
}

TEST(ProbeTargetTest, NamesAnElementByItsMacOrAddress) {
    ElementIdentity element;
    element.mac = "02:4B:56:00:00:0B";
    element.ip = "10.77.0.11";
    element.name = "STUDIO";
    const std::pair<std::string_view, bool> cases[] = {
        {"02:4B:56:00:00:0B", true}, {"02-4b-56-00-00-0b", true}, {"10.77.0.11", true},
        {"010.77.0.011", true},      {" 10.77.0.11 ", true},      {"02:4B:56:00:00:0C", false},
        {"10.77.0.12", false},       {"STUDIO", false},           {"", false},
    };
    for (const auto& [target, matches] : cases) {
        EXPECT_EQ(matchesTarget(element, target), matches) << target;
    }
}

TEST(StoredValueTest, RoleAndSfnAsTheWindowReadsThem) {
    EXPECT_EQ(roleName("1"), "encoder");
    EXPECT_EQ(roleName("2"), "decoder");
    EXPECT_EQ(roleName("0"), "unknown");
    EXPECT_EQ(roleName(""), "unknown");
    EXPECT_TRUE(storedOne("1"));
    EXPECT_TRUE(storedOne(" 1"));
    EXPECT_FALSE(storedOne("0"));
    EXPECT_FALSE(storedOne(""));
    EXPECT_FALSE(storedOne("1x"));
}

} // namespace
} // namespace kestrova
