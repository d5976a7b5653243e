// The history on a full file system (a small tmpfs in this test program's own mount namespace):
// the version is not written and the outcome says why, the record it was about is stored all the
// same, the repository is not taken for damaged, and once space is freed versions are written
// again.

#include "history/core/git_history.h"
#include "private_mount.h"
#include "protocol/core/discovery_entries.h"
#include "session/core/element_store.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

constexpr char kElement[] = "001A2B3C4D02";

// Reports that the database exists and that each flush succeeds without touching a disk, so the
// only failures in this test come from the full tmpfs.
class NoDatabaseFiles final : public DatabaseFiles {
public:
    bool exists() const override { return true; }
    bool flush() override { return true; }
};

// Keeps two places apart: m_dir lies on the ordinary file system and holds the database, while
// m_full inside it is a 2 MB tmpfs that holds only the history. Filling the tmpfs therefore stops
// the history and leaves the database writable.
class HistoryFullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "history_full_disk-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_full = m_dir / "state";
        fs::create_directory(m_full);
        const std::string& failure = privateMountNamespace();
        // The mount is tried only once the private namespace is in place; otherwise it could show
        // up outside this program.
        if (!failure.empty() ||
            ::mount("tmpfs", m_full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=2m") != 0) {
            GTEST_SKIP() << "cannot mount a small tmpfs here ("
                         << (failure.empty() ? errorText("mount") : failure) << ")";
        }
        m_mounted = true;
    }
    void TearDown() override {
        // Unmounting comes first because a mount point cannot be removed. MNT_DETACH lets it
        // succeed even while files on it are still open.
        if (m_mounted) {
            ::umount2(m_full.c_str(), MNT_DETACH);
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Fills the tmpfs to its last byte.
    void fill() const {
        const int fd =
            ::open((m_full / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'F');
        // Stops at the first write that stores nothing; the single bytes after it use up a rest
        // smaller than a block.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        const std::string byte(1, 'F');
        while (::write(fd, byte.data(), 1) > 0) {
        }
        ::close(fd);
    }

    fs::path m_dir;
    fs::path m_full;
    bool m_mounted = false;
};

FeedbackRecord answer(const std::string& name) {
    FeedbackRecord r;
    r.UDP_Response_IP = "10.77.0.12";
    r.UDP_Response_Mask = "255.255.255.0";
    r.UDP_Response_Name = name;
    r.UDP_Response_Role = 2;
    return r;
}

TEST_F(HistoryFullDiskTest, DiscoveryIsStoredWhenTheHistoryCannotBeWritten) {
    ElementStore store((m_dir / "nms.ini").string(), std::make_shared<NoDatabaseFiles>());
    auto history = std::make_shared<GitHistory>((m_full / "history").string(), "alice");
    store.setHistory(history);
    // The first version is written while there is room, so a working repository exists before the
    // disk fills.
    ASSERT_TRUE(storeDiscoveredRecord(store, kElement, answer("FIRST")).version.written);

    fill();
    const StoredAnswer full = storeDiscoveredRecord(store, kElement, answer("SECOND"));
    EXPECT_TRUE(full.stored);
    EXPECT_EQ(store.value(kElement, "name").substr(0, 6), "SECOND");
    EXPECT_FALSE(full.version.written);
    ASSERT_TRUE(full.version.fault.has_value());
    EXPECT_NE(full.version.fault->find("cannot be written"), std::string::npos)
        << *full.version.fault;
    EXPECT_EQ(history->fault(), full.version.fault);
    EXPECT_TRUE(history->keepDatabase(store.path()).has_value());
    // Only FIRST is there: the failed attempt left no half-made version.
    EXPECT_EQ(history->versions(kElement).size(), 1U);

    fs::remove(m_full / "filler");
    const StoredAnswer freed = storeDiscoveredRecord(store, kElement, answer("THIRD"));
    EXPECT_TRUE(freed.version.written);
    // The message is evaluated only when the check fails, and then the fault has a value to read.
    EXPECT_FALSE(freed.version.fault.has_value()) << *freed.version.fault;
    EXPECT_FALSE(history->fault().has_value());
    // FIRST and THIRD. The version missed while the disk was full is not added later.
    EXPECT_EQ(history->versions(kElement).size(), 2U);
    for (const auto& entry : fs::directory_iterator(m_full)) {
        EXPECT_EQ(entry.path().filename().string().find("set-aside"), std::string::npos);
    }
}

} // namespace
} // namespace kestrova
