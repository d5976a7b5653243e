// "Bring back elements": the records of the database kept before a discovery emptied it,
// re-added where the discovery stored none, never over a stored record, within 57 elements.

#include "protocol/core/bring_back.h"
#include "session/core/element_store.h"
#include "session/core/ini_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

class Files final : public DatabaseFiles {
public:
    explicit Files(std::string path) : m_path(std::move(path)) {}
    bool exists() const override { return fs::exists(m_path); }
    bool flush() override {
        ++flushes;
        return true;
    }
    int flushes = 0;

private:
    std::string m_path;
};

class BringBackTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "bring_back-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "nms.ini").string();
        m_files = std::make_shared<Files>(m_path);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    ElementStore store() const { return ElementStore(m_path, m_files); }

    static RecordEntries named(const std::string& name) {
        return {{"NAME", name}, {"IP", "10.0.0.1"}, {"ROLE", "1"}};
    }

    fs::path m_dir;
    std::string m_path;
    std::shared_ptr<Files> m_files;
};

// Four elements were stored; the discovery heard two of them, one under a new name. The two it
// missed come back as they were; the two it stored keep what it stored.
TEST_F(BringBackTest, MissedElementsComeBackAndHeardOnesKeepTheirAnswer) {
    const KeptDatabase kept = {{"00000000000A", named("A")},
                               {"00000000000B", named("B")},
                               {"00000000000C", named("C")},
                               {"00000000000D", named("D")}};
    ASSERT_TRUE(store().writeRecord("00000000000B", named("B NEW")));
    ASSERT_TRUE(store().writeRecord("00000000000d", named("D NEW"))); // section names ignore case

    const BroughtBack result = bringBackElements(store(), kept);

    EXPECT_EQ(result.brought, 2);
    EXPECT_EQ(result.leftOut, 0);
    EXPECT_TRUE(result.flushed);
    EXPECT_EQ(m_files->flushes, 1);
    EXPECT_EQ(store().value("00000000000A", "name"), "A");
    EXPECT_EQ(store().value("00000000000B", "name"), "B NEW");
    EXPECT_EQ(store().value("00000000000C", "name"), "C");
    EXPECT_EQ(store().value("00000000000D", "name"), "D NEW");
    EXPECT_EQ(store().records().sections().size(), 4U);

    // Twice is once: nothing more to bring back, nothing flushed.
    const BroughtBack again = bringBackElements(store(), kept);
    EXPECT_EQ(again.brought, 0);
    EXPECT_EQ(m_files->flushes, 1);
}

// 56 elements are stored: one of the three missing ones fits, the others are left out.
TEST_F(BringBackTest, NoMoreThanTheListingHolds) {
    for (int i = 0; i < 56; ++i) {
        char section[13];
        std::snprintf(section, sizeof section, "0000000001%02X", i);
        ASSERT_TRUE(store().writeRecord(section, named("S")));
    }
    const KeptDatabase kept = {
        {"00000000000A", named("A")}, {"00000000000B", named("B")}, {"00000000000C", named("C")}};

    const BroughtBack result = bringBackElements(store(), kept);

    EXPECT_EQ(result.brought, 1);
    EXPECT_EQ(result.leftOut, 2);
    EXPECT_EQ(store().value("00000000000A", "name"), "A");
    EXPECT_EQ(store().records().sections().size(), 57U);
}

} // namespace
} // namespace kestrova
