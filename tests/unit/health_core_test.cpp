/*
 * Checks how an element's echoes, replies and counters become a status, a list of changes and the
 * texts shown to the operator. The health calls take the current time as an argument, so a test
 * moves a FakeClock by hand and can stand on the exact millisecond of a limit. ElementHealth is
 * driven alone first; HealthTable then matches elements by MAC and reports status changes through
 * settle(). The counter verdict, the room left in the database and the notification interval are
 * tested apart from them, with plain values or a small file.
 */
#include "health/core/counter_alarm.h"
#include "health/core/element_health.h"
#include "health/core/health_table.h"
#include "protocol/core/diag_protocol.h"
#include "protocol/core/discovery_entries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kestrova {
namespace {

// A clock the test moves by hand.
struct FakeClock {
    // The tests work with differences from this start, so its own value carries no meaning.
    HealthMillis now = 1000000;
    void advance(HealthMillis ms) { now += ms; }
};

// The role is fixed and the name has a default, so a test spells out only the MAC and address it
// depends on.
ElementIdentity element(const std::string& mac, const std::string& ip,
                        const std::string& name = "Studio") {
    ElementIdentity identity;
    identity.mac = mac;
    identity.ip = ip;
    identity.name = name;
    identity.role = "encoder";
    return identity;
}

// One element, "Tower", that has just answered its first echo (0.4 ms).
HealthTable towerAnswering(const FakeClock& clock) {
    HealthTable table;
    // The entry exists only after sync(), so this has to come before entries()[0] is used.
    table.sync({element("02:00:00:00:00:01", "10.77.0.11", "Tower")});
    table.entries()[0].health.echoSent(clock.now);
    // Sent and answered at the same clock reading, so the age of the last sign of life starts at 0
    // and a later advance of 3000 ms reads as 3 s.
    table.entries()[0].health.echoAnswered(clock.now, 0.4);
    return table;
}

// Polls every 5 s as the collector does; `answers(n)` says whether echo n is answered.
template <typename Answers>
void poll(ElementHealth& health, FakeClock& clock, int echoes, Answers answers) {
    for (int n = 0; n < echoes; ++n) {
        // Each pass takes exactly kEchoInterval whichever branch runs: an answer arrives after 1
        // ms and the rest of the interval follows. The last unanswered echo stays open, because no
        // later send follows it.
        health.echoSent(clock.now);
        if (answers(n)) {
            clock.advance(1);
            health.echoAnswered(clock.now, 0.4);
            clock.advance(HealthTimings::kEchoInterval - 1);
        } else {
            clock.advance(HealthTimings::kEchoInterval);
        }
    }
}

// Walks one element through its statuses in a single run, so each step builds on the state left by
// the one before. Each limit is tried one millisecond early and then exactly on time, which fixes
// it as inclusive: the status changes when the elapsed time equals the limit.
TEST(ElementHealth, StatusFollowsWhatIsHeard) {
    FakeClock clock;
    ElementHealth health;
    EXPECT_EQ(health.status(clock.now), HealthStatus::Unknown);
    health.echoSent(clock.now);
    clock.advance(HealthTimings::kFirstEchoLimit - 1);
    EXPECT_EQ(health.status(clock.now), HealthStatus::Unknown) << "its first echo may still come";
    clock.advance(1);
    EXPECT_EQ(health.status(clock.now), HealthStatus::NotAnswering);
    health.echoAnswered(clock.now, 0.4);
    EXPECT_EQ(health.status(clock.now), HealthStatus::Online);

    // Falls silent: "Not answering" once the limit passed, whatever the echoes do meanwhile.
    const HealthMillis lastSeen = clock.now;
    // The two unanswered echoes must not restart the silence, which is measured from the last sign
    // of life and not from the last send.
    poll(health, clock, 2, [](int) { return false; });
    // Set from lastSeen instead of advanced, because poll() has already moved the clock by two
    // intervals.
    clock.now = lastSeen + HealthTimings::kSilenceLimit - 1;
    EXPECT_EQ(health.status(clock.now), HealthStatus::Online);
    clock.advance(1);
    EXPECT_EQ(health.status(clock.now), HealthStatus::NotAnswering);
    // Any datagram from it brings it back at once.
    health.seen(clock.now);
    EXPECT_EQ(health.status(clock.now), HealthStatus::Online);

    // Counters and audio speak only while it answers; silence outranks a counters alarm.
    health.setAlarm("bad frames 2.0 %");
    EXPECT_EQ(health.status(clock.now), HealthStatus::Alarm);
    // The alarm set above is still in force here, so this shows which of the two wins.
    health.setSilent(true);
    EXPECT_EQ(health.status(clock.now), HealthStatus::Silent);
    // Alarm and silence are both still set, yet neither shows once the element has been quiet for
    // the whole limit.
    clock.advance(HealthTimings::kSilenceLimit);
    EXPECT_EQ(health.status(clock.now), HealthStatus::NotAnswering);
}

TEST(ElementHealth, AStatisticsReplyVouchesUntilTheNextCountersRound) {
    FakeClock clock;
    ElementHealth health;
    health.echoSent(clock.now);
    // The echo sent above is never answered, so this reply is the only sign of life in the test.
    health.counted(clock.now); // ignores echoes, answers its statistics
    clock.advance(HealthTimings::kCountersInterval);
    EXPECT_EQ(health.status(clock.now), HealthStatus::Online) << "the next round is due";
    // Adds only the remainder, so the time since the reply is exactly kCountersVouch, the first
    // millisecond at which the reply no longer counts.
    clock.advance(HealthTimings::kCountersVouch - HealthTimings::kCountersInterval);
    EXPECT_EQ(health.status(clock.now), HealthStatus::NotAnswering) << "that round got nothing";
}

TEST(ElementHealth, LossCountsTheLastTwentySettledEchoes) {
    struct Case {
        const char* name;
        int echoes;
        // Echo n is lost when n is a multiple of this, so echo 0 is lost for every value except 0,
        // and 1 loses them all.
        int everyNthLost; // 0: none lost
        // Nothing settled gives no figure at all, which is different from a loss of 0 %.
        std::optional<double> loss;
    };
    const std::vector<Case> cases = {
        {"no echo settled yet", 1, 1, std::nullopt},
        {"all answered", 10, 0, 0.0},
        {"every other lost", 21, 2, 50.0},
        {"older losses fall out of the window", 45, 0, 0.0},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        ElementHealth health;
        // This case needs two phases, which a single everyNthLost cannot express. After 20 lost
        // echoes, 21 answered ones fill the window of twenty and push each loss out, so the result
        // is 0 %.
        if (c.name == std::string("older losses fall out of the window")) {
            poll(health, clock, 20, [](int) { return false; });
            poll(health, clock, 21, [](int) { return true; });
        } else {
            // With 21 echoes and every second one lost, echo 20 is still open when the loss is
            // read. Echoes 0 to 19 are settled, 10 of them lost, which gives 50 %. A single echo
            // is likewise still open and gives no figure.
            poll(health, clock, c.echoes,
                 [&](int n) { return c.everyNthLost == 0 || n % c.everyNthLost != 0; });
        }
        // Presence is compared first; otherwise a missing figure would slip past the guard below
        // without failing.
        EXPECT_EQ(health.lossPercent().has_value(), c.loss.has_value()) << c.name;
        if (c.loss && health.lossPercent()) {
            EXPECT_DOUBLE_EQ(*health.lossPercent(), *c.loss) << c.name;
        }
    }
}

// A send that fails is settled at once: there is no wait for kFirstEchoLimit, and one loss out of
// one echo makes 100 %. The reason is kept until the element is next heard from.
TEST(ElementHealth, AFailedSendSaysWhyAndCountsAsLost) {
    FakeClock clock;
    ElementHealth health;
    health.sendFailed(clock.now, "no route to host");
    EXPECT_EQ(health.status(clock.now), HealthStatus::NotAnswering);
    EXPECT_EQ(health.sendProblem(), "no route to host");
    ASSERT_TRUE(health.lossPercent());
    EXPECT_EQ(*health.lossPercent(), 100.0);
    health.seen(clock.now);
    EXPECT_EQ(health.sendProblem(), "");
}

// Ages are cut down to whole units, not rounded: 4300 ms is 4 s and 119999 ms is 119 s. Seconds
// are still used just below two minutes. An event later than the clock reading counts as age 0
// instead of going negative.
TEST(HealthTexts, AgesRoundTripsAndLoss) {
    const HealthMillis now = 10'000'000;
    EXPECT_EQ(ageText(std::nullopt, now), "never");
    EXPECT_EQ(ageText(now - 4'300, now), "4 s ago");
    EXPECT_EQ(ageText(now - 119'999, now), "119 s ago");
    EXPECT_EQ(ageText(now - 180'000, now), "3 min ago");
    EXPECT_EQ(ageText(now - 3 * 3'600'000, now), "3 h ago");
    EXPECT_EQ(ageText(now + 500, now), "0 s ago") << "a clock read before the event";
    EXPECT_EQ(roundTripText(0.42), "0.4 ms");
    EXPECT_EQ(roundTripText(std::nullopt), "");
    EXPECT_EQ(lossText(15.0), "15 %");
    EXPECT_EQ(lossText(std::nullopt), "");
}

TEST(HealthTable, KeepsHealthByMacAcrossReadsOfTheDatabase) {
    FakeClock clock;
    HealthTable table;
    // The second address does not parse. The element still gets its entry, only without an address
    // to match datagrams against.
    table.sync({element("02:00:00:00:00:01", "10.77.0.11"), element("02:00:00:00:00:02", "x")});
    ASSERT_EQ(table.entries().size(), 2U);
    EXPECT_FALSE(table.entries()[1].address) << "a stored address that is no address";
    table.entries()[0].health.echoSent(clock.now);
    EXPECT_TRUE(table.seenFrom(0x0A4D000B, clock.now));
    EXPECT_FALSE(table.seenFrom(0x0A4D00F0, clock.now)) << "a stranger";

    // Re-read: the first keeps its health under a new address, the second goes, a third comes.
    table.sync(
        {element("02:00:00:00:00:03", "10.77.0.13"), element("02:00:00:00:00:01", "10.77.0.12")});
    // Entries follow the order of the latest list, so the element that was kept has moved from
    // index 0 to index 1.
    ASSERT_EQ(table.entries().size(), 2U);
    // Online comes from the datagram seen before the second sync(), which proves that the health
    // moved with the MAC although address and position changed.
    EXPECT_EQ(table.entries()[1].health.status(clock.now), HealthStatus::Online);
    EXPECT_EQ(table.entries()[1].address, 0x0A4D000CU);
    EXPECT_EQ(table.entries()[0].health.status(clock.now), HealthStatus::Unknown);
}

// settle() returns the changes since its previous call, so the calls in this test depend on each
// other's order. Whether a change deserves a notification is a separate question, answered by
// announced().
TEST(HealthTable, ReportsEachChangeOnceAndAnnouncesOnlyTheOnesThatMatter) {
    FakeClock clock;
    HealthTable table = towerAnswering(clock);
    // Held across the settle() calls below, which therefore must leave the entry in place.
    HealthEntry& entry = table.entries()[0];
    std::vector<HealthChange> changes = table.settle(clock.now);
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_FALSE(announced(changes[0])) << "Unknown to Online is no news";
    // Same time and same status as in the call before, so nothing is left to report.
    EXPECT_TRUE(table.settle(clock.now).empty());

    // The element was last seen at the starting time, so this lands exactly on the silence limit.
    clock.advance(HealthTimings::kSilenceLimit);
    changes = table.settle(clock.now);
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_EQ(changes[0].name, "Tower");
    EXPECT_EQ(changes[0].to, HealthStatus::NotAnswering);
    EXPECT_TRUE(announced(changes[0]));
    EXPECT_EQ(table.notAnswering(clock.now), 1U);

    entry.health.seen(clock.now);
    changes = table.settle(clock.now);
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_TRUE(announced(changes[0])) << "back to Online";
}

TEST(HealthTable, RowsAndToolTipsSayEverythingInText) {
    FakeClock clock;
    HealthTable table = towerAnswering(clock);
    HealthEntry& entry = table.entries()[0];
    clock.advance(3'000);
    const HealthRowText row = rowText(entry, clock.now);
    EXPECT_EQ(row.status, "Online");
    EXPECT_EQ(row.name, "Tower");
    EXPECT_EQ(row.lastSeen, "3 s ago");
    EXPECT_EQ(row.roundTrip, "0.4 ms");
    EXPECT_EQ(nodeToolTip(entry, clock.now), "Online — seen 3 s ago, 0.4 ms");

    // The reason for the failed send takes the place of the round trip, even though 0.4 ms had
    // been measured before.
    entry.health.sendFailed(clock.now, "no route to host");
    EXPECT_EQ(rowText(entry, clock.now).roundTrip, "no route to host");
}

TEST(CounterAlarm, FromTheCountersOfTwoRounds) {
    // A statistics reply with the counters given (big-endian, at their offsets).
    const auto reply = [](std::int32_t rxOk, std::int32_t rxErr, std::int32_t ptpErr,
                          std::int32_t clockNs) {
        // Counters not written below read as zero.
        std::vector<std::uint8_t> bytes(kDiagStatsRecordLength, 0);
        const auto put = [&](std::size_t offset, std::int32_t value) {
            // Made unsigned before shifting so that a negative value keeps its two's complement
            // bytes: -1500 is stored as FF FF FA 24.
            const auto v = static_cast<std::uint32_t>(value);
            bytes[offset] = static_cast<std::uint8_t>(v >> 24);
            bytes[offset + 1] = static_cast<std::uint8_t>(v >> 16);
            bytes[offset + 2] = static_cast<std::uint8_t>(v >> 8);
            bytes[offset + 3] = static_cast<std::uint8_t>(v);
        };
        put(Rx_Frames_OK, rxOk);
        put(Rx_Frames_Err, rxErr);
        put(PTP_Sync_Err, ptpErr);
        put(PTP_Sync_Value, clockNs);
        return bytes;
    };
    const CounterThresholds thresholds; // 1 %, 1000 ns
    struct Case {
        const char* name;
        // Empty on the first round, when there is nothing to compare with.
        std::optional<std::vector<std::uint8_t>> before;
        std::vector<std::uint8_t> now;
        // PTP errors and the clock difference can raise an alarm only when this is true.
        bool sfn;
        std::optional<std::string> alarm;
        std::string frames;
    };
    // The ratio is taken from the growth between two rounds, not from the totals. From 1000 good
    // and 0 bad to 1980 and 20, the interval holds 980 good and 20 bad frames, and 20 of 1000 is
    // 2.00 %, above the 1 % limit. A good-frame count that drops from 5000 to 10 is read as a
    // reset and gives no ratio. The clock is judged by its size without the sign, so -1500 ns is
    // outside a band of 1000 ns.
    const std::vector<Case> cases = {
        {"first round: no ratio yet", std::nullopt, reply(1000, 500, 0, 0), false, std::nullopt,
         "first round"},
        {"clean interval", reply(1000, 5, 0, 0), reply(2000, 5, 0, 0), false, std::nullopt,
         "0.00 % bad"},
        {"bad frames since the last round", reply(1000, 0, 0, 0), reply(1980, 20, 0, 0), false,
         "bad frames 2.00 %", "2.00 % bad"},
        {"counters reset", reply(5000, 9, 0, 0), reply(10, 0, 0, 0), false, std::nullopt,
         "counters reset"},
        {"PTP errors rise", reply(100, 0, 3, 10), reply(200, 0, 5, 10), true, "PTP errors +2",
         "0.00 % bad"},
        {"clock outside the band", reply(100, 0, 0, 0), reply(200, 0, 0, -1500), true,
         "clock difference -1500 ns", "0.00 % bad"},
        {"PTP ignored for a non-SFN element", reply(100, 0, 0, 0), reply(200, 0, 9, 99999), false,
         std::nullopt, "0.00 % bad"},
    };
    for (const Case& c : cases) {
        const CounterVerdict verdict = judgeCounters(c.before, c.now, c.sfn, thresholds);
        EXPECT_EQ(verdict.alarm, c.alarm) << c.name;
        EXPECT_EQ(verdict.frames, c.frames) << c.name;
    }
    // The PTP text needs no earlier round: it shows the clock difference with its sign and the
    // error count as it stands.
    EXPECT_EQ(judgeCounters(std::nullopt, reply(1, 0, 4, 120), true, thresholds).ptp,
              "+120 ns, 4 errors");
}

TEST(DiscoveryLimit, RoomForAnAnswerWithinFiftySevenElements) {
    const std::string path = ::testing::TempDir() + "/health_limit_nms.ini";
    // Runs once with a single place left and once with none, so both sides of the limit are
    // covered.
    for (const std::size_t stored : {kMaxStoredElements - 1, kMaxStoredElements}) {
        std::string text;
        for (std::size_t i = 0; i < stored; ++i) {
            char section[32];
            // The index becomes two upper-case hex digits, so entry 5 is 02AA00000005, the element
            // asked for below in lower case.
            std::snprintf(section, sizeof(section), "02AA000000%02zX", i);
            text += "[" + std::string(section) + "]\nname=E\n";
        }
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(text.data(), 1, text.size(), file);
        // Closing writes out the buffered text, which has to be on disk before StoredRecords reads
        // the path.
        std::fclose(file);
        const StoredRecords records(path);
        // An element already stored needs no new place, so it is accepted even when the database
        // is full.
        EXPECT_TRUE(roomForRecord(records, "02aa00000005")) << "stored already, any case";
        EXPECT_EQ(roomForRecord(records, "02BB00000001"), stored < kMaxStoredElements)
            << stored << " stored, a new one";
    }
    std::remove(path.c_str());
}

TEST(NotificationGate, OneAMinutePerElement) {
    NotificationGate gate;
    EXPECT_TRUE(gate.allow("A", 0));
    EXPECT_TRUE(gate.allow("B", 1)) << "another element has its own minute";
    EXPECT_FALSE(gate.allow("A", NotificationGate::kInterval - 1));
    // The minute runs from the notification allowed at 0; the refused attempt one millisecond
    // earlier did not start it again.
    EXPECT_TRUE(gate.allow("A", NotificationGate::kInterval));
}

} // namespace
} // namespace kestrova
