/*
 * Checks the wording the operator reads about stored values: how old they are, where they came
 * from and what changed between versions. The functions are given plain values and a fixed current
 * time, so the tests touch neither a file nor a repository. Field keys and stored numbers go in,
 * and the panel's labels come out.
 */
#include "editor/core/stored_age.h"
#include "historyview/core/version_words.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

// Takes seconds and cuts down to the largest unit that fits at least once: 3 h 59 min reads as 3 h
// and 86399 s as 23 h. Negative ages count as 0, and one day is written in the singular.
TEST(AgeTextTest, LargestWholeUnit) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {-5, "0 s"},
        {0, "0 s"},
        {59, "59 s"},
        {60, "1 min"},
        {3599, "59 min"},
        {3600, "1 h"},
        {3 * 3600 + 59 * 60, "3 h"},
        {86399, "23 h"},
        {86400, "1 day"},
        {2 * 86400 + 3600, "2 days"},
        {400 * 86400, "400 days"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ageText(c.seconds), c.text) << c.seconds;
    }
}

// Sets only the source and the time; the other fields keep their defaults.
RecordVersion version(VersionSource source, std::int64_t time) {
    RecordVersion v;
    v.source = source;
    v.time = time;
    return v;
}

// The list runs from newest to oldest and the first entry decides. Save, command line and restore
// read as confirmed by the element, discovery as found, and an empty list as never confirmed.
TEST(StoredAtTextTest, NewestVersionSaysWhereTheValuesComeFrom) {
    constexpr std::int64_t now = 1'000'000;
    const struct {
        std::vector<RecordVersion> versions;
        const char* text;
    } cases[] = {
        {{}, "Stored values: never confirmed"},
        {{version(VersionSource::Save, now - 3 * 3600)},
         "Stored values: confirmed by the element 3 h ago"},
        {{version(VersionSource::CommandLine, now - 120)},
         "Stored values: confirmed by the element 2 min ago"},
        {{version(VersionSource::Restore, now)}, "Stored values: confirmed by the element 0 s ago"},
        // Only the newest counts: an older confirmation does not make a discovery confirmed.
        {{version(VersionSource::Discovery, now - 2 * 86400),
          version(VersionSource::Save, now - 9 * 86400)},
         "Stored values: found by discovery 2 days ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(storedAtText(c.versions, now), c.text);
    }
}

// Keys match in any case, so TX and tx are the same field. A stored number is replaced by its
// label in the list, and an empty value reads as (none).
TEST(VersionTextTest, ChangesInThePanelsWords) {
    const struct {
        FieldChange change;
        const char* line;
    } cases[] = {
        {{"ip", "10.0.0.5", "10.0.0.7"}, "Device IP: 10.0.0.5 \u2192 10.0.0.7"},
        {{"TX", "0", "1"}, "TX type: Unicast \u2192 Multicast"},
        {{"sdm", "2", "0"}, "Audio routing: Force external \u2192 Auto detect"},
        {{"sfn", "", "1"}, "SFN option: (none) \u2192 On"},
        // A number outside the list, and a key the panel does not show, stay as stored.
        {{"tx", "1", "7"}, "TX type: Multicast \u2192 7"},
        {{"custom", "a", ""}, "custom: a \u2192 (none)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(changeInWords(c.change), c.line);
    }
}

TEST(VersionTextTest, SummaryNamesTheFirstChangesAndCountsTheRest) {
    RecordVersion v;
    v.entries = {{"name", "MAIN"}, {"ip", "10.0.0.7"}};
    // The flag decides the wording, not the content: with no changes recorded, the same version
    // reads as the first one or as unchanged.
    EXPECT_EQ(versionSummary(v, true), "First stored version (2 fields)");
    EXPECT_EQ(versionSummary(v, false), "No field changed");
    v.changes = {{"name", "OLD", "MAIN"}, {"ip", "10.0.0.5", "10.0.0.7"}};
    EXPECT_EQ(versionSummary(v, false), "Device name \u2192 MAIN, Device IP \u2192 10.0.0.7");
    v.changes.push_back({"tx", "0", "1"});
    v.changes.push_back({"buf", "4", "8"});
    v.changes.push_back({"llo", "0", "1"});
    // Three of the five changes are named with their new value only, and the other two are
    // counted.
    EXPECT_EQ(versionSummary(v, false), "Device name \u2192 MAIN, Device IP \u2192 10.0.0.7, "
                                        "TX type \u2192 Multicast and 2 more");
}

// The IP is equal on both sides and gives no line. A key held by one side only is shown with
// (none) on the other: LLO is missing from the version and sfn from the stored record.
TEST(VersionTextTest, DiffIgnoresTheCaseOfStoredKeys) {
    const RecordEntries version{{"name", "OLD"}, {"ip", "10.0.0.5"}, {"sfn", "1"}};
    const RecordEntries stored{{"NAME", "NEW"}, {"IP", "10.0.0.5"}, {"LLO", "1"}};
    EXPECT_EQ(diffLines(version, stored),
              (std::vector<std::string>{"Device name: OLD \u2192 NEW",
                                        "Low latency: (none) \u2192 Enabled",
                                        "SFN option: On \u2192 (none)"}));
    EXPECT_TRUE(diffLines(stored, stored).empty());
}

} // namespace
} // namespace kestrova
