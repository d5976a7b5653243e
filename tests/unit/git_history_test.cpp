// The configuration history in its git repository: a version only when a stored value changed,
// marked when a discovery finds what no Save of this program explains, a run of live settings
// folded into one, the database kept before a discovery, a damaged repository set aside.

#include "history/core/git_history.h"
#include "history/core/version_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

constexpr char kElement[] = "001A2B3C4D02";
constexpr char kOther[] = "001A2B3C4D03";

class GitHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "git_history-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_history = std::make_unique<GitHistory>((m_dir / "history").string(), "alice",
                                                 [this] { return m_now; });
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
    std::int64_t m_now = 1'800'000'000;
    std::unique_ptr<GitHistory> m_history;
};

RecordEntries record(const std::string& name, const std::string& att = "20") {
    return {{"NAME", name}, {"IP", "10.0.0.2"}, {"ATT", att}};
}

struct Step {
    const char* what;
    VersionSource source;
    RecordEntries stored;
    bool written;
    std::vector<FieldChange> outside;
};

// Each step is what the element store holds after one write; the history makes a version only
// where a value changed, and marks a discovery's change that no version of its own explains.
TEST_F(GitHistoryTest, VersionOnlyWhereAStoredValueChanged) {
    const Step steps[] = {
        {"first discovery", VersionSource::Discovery, record("A"), true, {}},
        {"the same answer", VersionSource::Discovery, record("A"), false, {}},
        {"the same values in another order",
         VersionSource::Discovery,
         {{"IP", "10.0.0.2"}, {"ATT", "20"}, {"NAME", "A"}},
         false,
         {}},
        {"renamed elsewhere", VersionSource::Discovery, record("B"), true, {{"NAME", "A", "B"}}},
        {"saved here", VersionSource::Save, record("C"), true, {}},
        {"the saved name heard back", VersionSource::Discovery, record("C"), false, {}},
        {"a key the answer adds",
         VersionSource::Discovery,
         [] {
             RecordEntries r = record("C");
             r.emplace_back("LLO", "1");
             return r;
         }(),
         true,
         {}},
        {"set from the command line", VersionSource::CommandLine, record("D"), true, {}},
        {"restored", VersionSource::Restore, record("C"), true, {}},
    };
    int versions = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        m_now += 60;
        const VersionOutcome outcome = m_history->recordStored(kElement, step.stored, step.source);
        EXPECT_EQ(outcome.written, step.written);
        EXPECT_EQ(outcome.outside, step.outside);
        EXPECT_FALSE(outcome.fault.has_value()) << *outcome.fault;
        versions += step.written ? 1 : 0;
    }

    const std::vector<RecordVersion> kept = m_history->versions(kElement);
    ASSERT_EQ(static_cast<int>(kept.size()), versions);
    EXPECT_EQ(kept[0].source, VersionSource::Restore);
    EXPECT_EQ(kept[0].user, "alice");
    EXPECT_EQ(kept[0].time, m_now);
    EXPECT_EQ(kept[0].entries, record("C"));
    EXPECT_EQ(kept[0].changes, (std::vector<FieldChange>{{"NAME", "D", "C"}}));
    const RecordVersion& renamed = kept[kept.size() - 2];
    EXPECT_TRUE(renamed.changedOutside);
    EXPECT_EQ(renamed.changes, (std::vector<FieldChange>{{"NAME", "A", "B"}}));
    EXPECT_EQ(kept.back().changes.size(), 3U); // the first version: every field
    EXPECT_FALSE(kept.back().changedOutside);
    EXPECT_TRUE(m_history->versions(kOther).empty());
    EXPECT_FALSE(m_history->fault().has_value());

    // The newest alone, as a caption reads it: the same version with the same changes.
    for (const std::size_t most : {std::size_t{1}, std::size_t{2}, kept.size() + 3}) {
        SCOPED_TRACE(most);
        const std::vector<RecordVersion> newest = m_history->newestVersions(kElement, most);
        ASSERT_EQ(newest.size(), std::min(most, kept.size()));
        for (std::size_t i = 0; i < newest.size(); ++i) {
            EXPECT_EQ(newest[i].id, kept[i].id);
            EXPECT_EQ(newest[i].changes, kept[i].changes);
        }
    }
}

// One element's versions are its own, whatever the others do between them.
TEST_F(GitHistoryTest, ElementsKeepTheirOwnVersions) {
    m_history->recordStored(kElement, record("A"), VersionSource::Discovery);
    m_history->recordStored(kOther, record("X"), VersionSource::Discovery);
    m_history->recordStored(kElement, record("B"), VersionSource::Save);
    m_history->recordStored(kOther, record("Y"), VersionSource::Save);
    const std::vector<RecordVersion> mine = m_history->versions("001a2b3c4d02");
    ASSERT_EQ(mine.size(), 2U);
    EXPECT_EQ(mine[0].entries, record("B"));
    EXPECT_EQ(mine[1].entries, record("A"));
    EXPECT_EQ(m_history->versions(kOther)[0].entries, record("Y"));
}

// Every step of a scroll bar is one version while no other version comes between them and the
// run lasts less than five minutes; the element's answer with that value then changes nothing.
TEST_F(GitHistoryTest, LiveSettingsFoldIntoOneSaveVersion) {
    m_history->recordStored(kElement, record("A", "20"), VersionSource::Discovery);
    for (int att = 21; att <= 25; ++att) {
        m_now += 1;
        EXPECT_TRUE(
            m_history->recordLiveSetting(kElement, record("A", std::to_string(att))).written);
    }
    std::vector<RecordVersion> kept = m_history->versions(kElement);
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0].source, VersionSource::Save);
    EXPECT_EQ(kept[0].changes, (std::vector<FieldChange>{{"ATT", "20", "25"}}));

    const VersionOutcome heard =
        m_history->recordStored(kElement, record("A", "25"), VersionSource::Discovery);
    EXPECT_FALSE(heard.written);
    EXPECT_TRUE(heard.outside.empty());

    m_now += GitHistory::kLiveSettingRun;
    m_history->recordLiveSetting(kElement, record("A", "26"));
    m_history->recordStored(kOther, record("X"), VersionSource::Discovery);
    m_history->recordLiveSetting(kElement, record("A", "27"));
    kept = m_history->versions(kElement);
    ASSERT_EQ(kept.size(), 4U);
    EXPECT_EQ(kept[0].changes, (std::vector<FieldChange>{{"ATT", "26", "27"}}));
    EXPECT_EQ(kept[1].changes, (std::vector<FieldChange>{{"ATT", "25", "26"}}));
}

// nms.ini whole before a discovery empties it, read back as records; keeping the same file again
// adds nothing.
TEST_F(GitHistoryTest, KeptDatabaseReadsBackAsRecords) {
    EXPECT_TRUE(m_history->keptDatabase().empty());
    const std::string database = (m_dir / "nms.ini").string();
    std::ofstream(database) << "[001A2B3C4D02]\nNAME=A\nIP=10.0.0.2\n\n[001A2B3C4D03]\nNAME=B\n";
    EXPECT_FALSE(m_history->keepDatabase(database).has_value());
    const KeptDatabase expected = {{"001A2B3C4D02", {{"NAME", "A"}, {"IP", "10.0.0.2"}}},
                                   {"001A2B3C4D03", {{"NAME", "B"}}}};
    EXPECT_EQ(m_history->keptDatabase(), expected);
    m_history->recordStored(kElement, record("A"), VersionSource::Discovery);
    EXPECT_EQ(m_history->keptDatabase(), expected); // a version keeps the kept file

    EXPECT_FALSE(m_history->keepDatabase((m_dir / "missing.ini").string()).has_value());
    EXPECT_TRUE(m_history->keptDatabase().empty());
}

// A repository that cannot be read is renamed beside it, never deleted, and a new one takes the
// version; the outcome says so once.
TEST_F(GitHistoryTest, DamagedRepositoryIsSetAside) {
    m_history->recordStored(kElement, record("A"), VersionSource::Discovery);
    m_history.reset();
    const fs::path repository = m_dir / "history";
    for (const auto& entry : fs::recursive_directory_iterator(repository / "objects")) {
        if (entry.is_regular_file()) {
            fs::permissions(entry.path(), fs::perms::owner_all);
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "damaged";
        }
    }
    m_history =
        std::make_unique<GitHistory>(repository.string(), "alice", [this] { return m_now; });

    const VersionOutcome outcome =
        m_history->recordStored(kElement, record("B"), VersionSource::Save);
    EXPECT_TRUE(outcome.written);
    ASSERT_TRUE(outcome.fault.has_value());
    EXPECT_NE(outcome.fault->find("set aside as " + repository.string() + ".set-aside-"),
              std::string::npos)
        << *outcome.fault;
    int asides = 0;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
        asides += entry.path().filename().string().starts_with("history.set-aside-") ? 1 : 0;
    }
    EXPECT_EQ(asides, 1);
    const std::vector<RecordVersion> kept = m_history->versions(kElement);
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].entries, record("B"));
    EXPECT_FALSE(m_history->recordStored(kElement, record("C"), VersionSource::Save).fault);
}

// The commit message: readable, and its trailers read back whatever the changed values hold.
TEST(VersionText, MarkReadsBackFromTheMessage) {
    const VersionMark mark{kElement, VersionSource::CommandLine, "bob", true, true, "abc123",
                           false};
    const std::string message =
        versionMessage(mark, {{"NAME", "A", "Source: save"}, {"IP", "", "10.0.0.2"}});
    EXPECT_EQ(message.substr(0, message.find('\n')),
              "001A2B3C4D02: command line, changed outside the program: NAME, IP");
    EXPECT_NE(message.find("\nIP: (none) \u2192 10.0.0.2\n"), std::string::npos);
    const std::optional<VersionMark> read = versionMarkOf(message);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->section, kElement);
    EXPECT_EQ(read->source, VersionSource::CommandLine);
    EXPECT_EQ(read->user, "bob");
    EXPECT_TRUE(read->changedOutside);
    EXPECT_TRUE(read->liveSetting);
    EXPECT_EQ(read->previous, "abc123");
    EXPECT_FALSE(versionMarkOf("a commit made by hand\n").has_value());
    EXPECT_EQ(recordFromFileText(recordFileText(kElement, record("A=B"))), record("A=B"));
}

} // namespace
} // namespace kestrova
