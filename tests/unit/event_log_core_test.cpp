// The event log's line format (escaping, parsing back), its time stamps and the rotation policy.
#include "platform/core/event_line.h"
#include "platform/core/event_time.h"
#include "platform/core/log_rotation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

using namespace kestrova;

namespace {

// Pins down three independent pieces of the event log, each called directly with no log file
// written. A line goes from an EventLine through formatEventLine to text and back through
// parseEventLine, while escapeEventField and unescapeEventField are checked on single fields from
// one table. The time cases switch the process's TZ before calling isoLocalTime and clear it
// afterwards, the only state that outlives a test here. Rotation is judged as plain values:
// rotateBefore compares sizes, and rotationSteps returns pairs of paths whose order is part of the
// result.
struct EscapeCase {
    const char* label;
    std::string text;
    std::string escaped;
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

// Each row is checked in both directions, so an escape that loses information fails even when its
// written form looks right.
TEST_P(EscapeTest, EscapesAndReadsBack) {
    const EscapeCase& c = GetParam();
    EXPECT_EQ(escapeEventField(c.text), c.escaped);
    EXPECT_EQ(unescapeEventField(c.escaped), c.text);
}

// The NUL row passes its length, since a plain literal would end at the NUL. The arrow in
// other_unicode_kept starts with E2 like the two separators, so that byte alone must not trigger
// escaping. A lone dash becomes \x2D because a bare dash in a line stands for an empty field.
INSTANTIATE_TEST_SUITE_P(
    Fields, EscapeTest,
    ::testing::Values(
        EscapeCase{"plain", "STUDIO 1", "STUDIO 1"}, EscapeCase{"line_feed", "a\nb", "a\\nb"},
        EscapeCase{"carriage_return", "Error!\rCannot save.", "Error!\\rCannot save."},
        EscapeCase{"tab", "a\tb", "a\\tb"}, EscapeCase{"backslash", "C:\\n", "C:\\\\n"},
        EscapeCase{"nul_and_escape", std::string("a\0\x1B", 3), "a\\x00\\x1B"},
        EscapeCase{"delete", "\x7F", "\\x7F"},
        EscapeCase{"next_line", "a\xC2\x85z", "a\\xC2\\x85z"},
        EscapeCase{"line_separator", "a\xE2\x80\xA8z", "a\\xE2\\x80\\xA8z"},
        EscapeCase{"paragraph_separator", "\xE2\x80\xA9", "\\xE2\\x80\\xA9"},
        EscapeCase{"other_unicode_kept", "\xC3\xA9\xE2\x86\x92", "\xC3\xA9\xE2\x86\x92"},
        EscapeCase{"lone_dash", "-", "\\x2D"}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(EventLineTest, FormatsTabSeparatedFieldsWithDashForUnknownParts) {
    const EventLine line{"2026-12-16T10:41:07.250+01:00", "TX SITE", "00:1A:2B:3C:4D:02",
                         "10.77.0.12", "Configuration confirmed"};
    EXPECT_EQ(formatEventLine(line), "2026-12-16T10:41:07.250+01:00\tTX SITE\t00:1A:2B:3C:4D:02\t"
                                     "10.77.0.12\tConfiguration confirmed");
    const EventLine none{"2026-12-16T10:41:07.250+01:00", "", "", "", "Discovery started"};
    EXPECT_EQ(formatEventLine(none), "2026-12-16T10:41:07.250+01:00\t-\t-\t-\tDiscovery started");
    EXPECT_EQ(parseEventLine(formatEventLine(line)), line);
    EXPECT_EQ(parseEventLine(formatEventLine(none)), none);
}

TEST(EventLineTest, RefusesWhatItDidNotWrite) {
    // The first three have no field, four fields and six fields instead of five. The others have
    // five, so only the broken escape can refuse them: an unknown letter, one hex digit instead of
    // two, and a backslash with nothing after it.
    for (const char* text : {"", "one\ttwo\tthree\tfour", "a\tb\tc\td\te\tf", "t\t-\t-\t-\tbad \\q",
                             "t\t-\t-\t-\tcut \\x4", "t\t-\t-\t-\tend \\"}) {
        EXPECT_FALSE(parseEventLine(text)) << text;
    }
}

// Any bytes at all in any field: one line, no line break of any kind, read back as given.
TEST(EventLineTest, RandomFieldsNeverBreakTheLineAndReadBack) {
    // The fixed seed gives the same fields on each run, so a failing round can be repeated.
    std::mt19937 random(20261216);
    // The separators' bytes are listed singly, so whole and cut sequences both turn up by chance.
    // The count of 18 covers the literal's 17 characters and its terminator; adjust it when
    // changing the literal.
    const std::string alphabet =
        std::string("aZ -\\\t\n\r\x01\x1F\x7F\xC2\x85\xE2\x80\xA8\xA9", 18) + std::string(1, '\0');
    const auto field = [&] {
        std::string text;
        // Lengths run from 0 to 11, so empty fields, written as a dash, are covered too.
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            text += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                      : alphabet[random() % alphabet.size()];
        }
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const EventLine line{field(), field(), field(), field(), field()};
        const std::string text = formatEventLine(line);
        // The explicit 5 keeps the NUL in the searched set.
        ASSERT_EQ(text.find_first_of(std::string("\n\r\v\f\0", 5)), std::string::npos) << text;
        ASSERT_EQ(text.find("\xC2\x85"), std::string::npos) << text;
        ASSERT_EQ(text.find("\xE2\x80\xA8"), std::string::npos) << text;
        ASSERT_EQ(text.find("\xE2\x80\xA9"), std::string::npos) << text;
        ASSERT_EQ(parseEventLine(text), line) << text;
    }
}

// In a POSIX zone string the sign is reversed: CET-1 is one hour east of UTC, hence +01:00 in
// winter.
struct TimeCase {
    const char* zone;
    std::int64_t unixMs;
    const char* expected;
};

class EventTimeTest : public ::testing::TestWithParam<TimeCase> {
protected:
    // Runs after a failed check as well, so no later test in the process inherits the row's zone.
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
};

// The same zone gives +02:00 for the June moment and +01:00 for the December one, so the offset
// must come from the moment being formatted. The row with -1 ms needs rounding down: second -1
// with 999 ms, not second 0 with -1 ms.
TEST_P(EventTimeTest, LocalTimeWithTheOffsetOfThatMoment) {
    const TimeCase& c = GetParam();
    setenv("TZ", c.zone, 1);
    // Makes the C library take up the changed TZ; a conversion such as localtime_r need not do so
    // itself.
    tzset();
    const std::chrono::system_clock::time_point when{std::chrono::milliseconds(c.unixMs)};
    EXPECT_EQ(isoLocalTime(when), c.expected);
}

// 1781604067250 ms is 2026-06-16T10:01:07.250Z; 1797415267005 ms is 2026-12-16T10:01:07.005Z.
INSTANTIATE_TEST_SUITE_P(
    Zones, EventTimeTest,
    ::testing::Values(
        TimeCase{"UTC0", 1781604067250, "2026-06-16T10:01:07.250+00:00"},
        TimeCase{"CET-1CEST,M3.5.0,M10.5.0/3", 1781604067250, "2026-06-16T12:01:07.250+02:00"},
        TimeCase{"CET-1CEST,M3.5.0,M10.5.0/3", 1797415267005, "2026-12-16T11:01:07.005+01:00"},
        TimeCase{"EST5EDT,M3.2.0,M11.1.0", 1797415267005, "2026-12-16T05:01:07.005-05:00"},
        TimeCase{"IST-5:30", 1797415267005, "2026-12-16T15:31:07.005+05:30"},
        TimeCase{"UTC0", -1, "1969-12-31T23:59:59.999+00:00"}));

TEST(LogRotationTest, RotatesBeforeALineThatWouldPassTheLimit) {
    const RotationPolicy policy{100, 5};
    EXPECT_FALSE(rotateBefore(policy, 0, 500)); // an empty file takes even an over-long line
    // The limit is inclusive: 60 + 40 = 100 still fits, 60 + 41 = 101 does not.
    EXPECT_FALSE(rotateBefore(policy, 60, 40));
    EXPECT_TRUE(rotateBefore(policy, 60, 41));
    EXPECT_TRUE(rotateBefore(policy, 100, 1));
    EXPECT_EQ(RotationPolicy{}.limitBytes, 1024u * 1024u);
    EXPECT_EQ(RotationPolicy{}.files, 5);
}

TEST(LogRotationTest, StepsMoveOldestFirstAndKeepTheNumberOfFiles) {
    using Steps = std::vector<std::pair<std::string, std::string>>;
    // Five files are the live one plus .1 to .4. The oldest has an empty target, as nothing
    // follows it; then each file moves into the name just vacated. In the reverse order, moving
    // events.log first would overwrite events.log.1.
    EXPECT_EQ(rotationSteps({100, 5}, "/s/events.log"),
              (Steps{{"/s/events.log.4", ""},
                     {"/s/events.log.3", "/s/events.log.4"},
                     {"/s/events.log.2", "/s/events.log.3"},
                     {"/s/events.log.1", "/s/events.log.2"},
                     {"/s/events.log", "/s/events.log.1"}}));
    EXPECT_EQ(rotationSteps({100, 2}, "e"), (Steps{{"e.1", ""}, {"e", "e.1"}}));
    // With a single file there is no numbered name to move to, so the live file itself gets the
    // empty target.
    EXPECT_EQ(rotationSteps({100, 1}, "e"), (Steps{{"e", ""}}));
}

} // namespace
