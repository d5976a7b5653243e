// Writes into a full file system: a small tmpfs mounted in this test program's own mount
// namespace. A write that cannot complete must fail, keep the old file byte for byte, leave no
// temporary and give back the space it took; once space is freed the same write must succeed.

#include "protocol/core/discovery_entries.h"
#include "session/core/element_store.h"
#include "session/core/ini_store.h"

#include "private_mount.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

constexpr char kElement[] = "001A2B3C4D5E";
constexpr char kOther[] = "00AABBCCDDEE";
constexpr char kFiller[] = "filler";

// The store's file-system seam, unused by what is tested here.
class NoDatabaseFiles final : public DatabaseFiles {
public:
    bool exists() const override { return true; }
    bool flush() override { return true; }
};

class IniFullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "ini_full_disk_test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "nms.ini").string();
        m_filler = (m_dir / kFiller).string();
    }
    void TearDown() override {
        if (m_mounted) {
            ::umount2(m_dir.c_str(), MNT_DETACH);
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Mounts a tmpfs on the test folder; the test is skipped where that is not allowed.
    void mountTmpfs(const std::string& options) {
        const std::string& failure = privateMountNamespace();
        if (failure.empty() &&
            ::mount("tmpfs", m_dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            m_mounted = true;
            return;
        }
        GTEST_SKIP() << "cannot mount a small tmpfs here ("
                     << (failure.empty() ? errorText("mount") : failure)
                     << "); ini_store_test covers a failed write with a file-size limit";
    }

    static std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

    std::size_t freePages() const {
        struct statvfs st {};
        EXPECT_EQ(::statvfs(m_dir.c_str(), &st), 0);
        return static_cast<std::size_t>(st.f_bfree) * st.f_frsize / pageSize();
    }

    // Fills the file system with one file, then gives `pagesLeft` pages back. tmpfs takes whole
    // pages, so page-sized writes fill it exactly.
    void fill(std::size_t pagesLeft) {
        const int fd = ::open(m_filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << errorText("open");
        const std::string page(pageSize(), 'F');
        off_t size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, page.data(), page.size());
            if (n < 0) {
                ASSERT_EQ(errno, ENOSPC) << errorText("write");
                break;
            }
            size += n;
        }
        ASSERT_EQ(::ftruncate(fd, size - static_cast<off_t>(pagesLeft * pageSize())), 0);
        ::close(fd);
        ASSERT_EQ(freePages(), pagesLeft);
    }

    std::string fileText() const {
        std::ifstream in(m_path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::vector<std::string> temporaries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "nms.ini" && !name.starts_with(kFiller)) {
                names.push_back(name);
            }
        }
        return names;
    }

    fs::path m_dir;
    std::string m_path;
    std::string m_filler;
    bool m_mounted = false;
};

// An element and a second section of long values: about 6 KB, so every rewrite needs two pages.
std::string twoPageDatabase() {
    std::string text = std::string("[") + kElement + "]\nIP=192.168.1.10\nMASK=255.255.255.0\n" +
                       "NAME=STUDIO\nROLE=0\n[" + kOther + "]\n";
    for (int i = 0; i < 8; ++i) {
        text += "LONG" + std::to_string(i) + "=" + std::string(700, 'a' + i) + "\n";
    }
    return text;
}

struct Operation {
    const char* name;
    // The call; nothing for the calls that return nothing.
    std::function<std::optional<bool>(const std::string&)> run;
    // Whether the file shows the call's effect.
    std::function<bool(const std::string&)> done;
};

const Operation kOperations[] = {
    {"WriteNewKey",
     [](const std::string& p) { return WriteToINI(kElement, "gateway", "192.168.1.1", p); },
     [](const std::string& p) { return ReadFromINI(kElement, "GATEWAY", p, "") == "192.168.1.1"; }},
    {"WriteNewValue", [](const std::string& p) { return WriteToINI(kElement, "name", "LOBBY", p); },
     [](const std::string& p) { return ReadFromINI(kElement, "name", p, "") == "LOBBY"; }},
    {"WriteNewSection",
     [](const std::string& p) { return WriteToINI("0011223344AA", "ip", "10.0.0.2", p); },
     [](const std::string& p) { return ReadFromINI("0011223344AA", "ip", p, "") == "10.0.0.2"; }},
    {"DeleteKey", [](const std::string& p) { return DeleteIniKey(kElement, "role", p); },
     [](const std::string& p) { return !CheckIfIniKeyExists(kElement, "role", p); }},
    {"DeleteSection", [](const std::string& p) { return DeleteIniSection(kElement, p); },
     [](const std::string& p) { return !CheckIfIniSectionExists(kElement, p); }},
    {"RenameKey",
     [](const std::string& p) -> std::optional<bool> {
         RenameIniKey(kElement, "mask", "netmask", p);
         return std::nullopt;
     },
     [](const std::string& p) {
         return ReadFromINI(kElement, "netmask", p, "") == "255.255.255.0" &&
                !CheckIfIniKeyExists(kElement, "mask", p);
     }},
    {"RenameSection",
     [](const std::string& p) { return RenameIniSection(kElement, "001A2B3C4D5F", p); },
     [](const std::string& p) {
         return GetSectionKeyCount("001A2B3C4D5F", p) == 4 && !CheckIfIniSectionExists(kElement, p);
     }},
};

void PrintTo(const Operation& operation, std::ostream* out) {
    *out << operation.name;
}

// The page count left free: none (the temporary gets no data at all) or one (the temporary is
// written half-way before the file system runs out).
class IniFullDiskOperationTest
    : public IniFullDiskTest,
      public ::testing::WithParamInterface<std::tuple<Operation, std::size_t>> {};

TEST_P(IniFullDiskOperationTest, FailsKeepsTheOldFileWholeAndSucceedsOnceSpaceIsFreed) {
    const auto& [operation, pagesLeft] = GetParam();
    mountTmpfs("size=64k,mode=0700");
    if (IsSkipped()) {
        return;
    }
    const std::string before = twoPageDatabase();
    ASSERT_TRUE(writeText(m_path, before));
    fill(pagesLeft);
    if (HasFatalFailure()) {
        return;
    }

    const std::optional<bool> result = operation.run(m_path);
    if (result.has_value()) {
        EXPECT_FALSE(*result) << "a write that could not complete reported success";
    }
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_EQ(freePages(), pagesLeft) << "the failed write kept space it had taken";
    EXPECT_FALSE(operation.done(m_path));
    EXPECT_EQ(ReadFromINI(kElement, "ip", m_path, ""), "192.168.1.10");

    ASSERT_EQ(::unlink(m_filler.c_str()), 0);
    const std::optional<bool> retried = operation.run(m_path);
    if (retried.has_value()) {
        EXPECT_TRUE(*retried);
    }
    EXPECT_TRUE(operation.done(m_path));
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Operations, IniFullDiskOperationTest,
                         ::testing::Combine(::testing::ValuesIn(kOperations),
                                            ::testing::Values(0U, 1U)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) + "_" +
                                    std::to_string(std::get<1>(row.param)) + "PagesFree";
                         });

// With no inode left the temporary cannot even be created.
TEST_F(IniFullDiskTest, WriteWithoutAFreeInodeFailsAndKeepsTheOldFile) {
    mountTmpfs("size=64k,nr_inodes=16,mode=0700");
    if (IsSkipped()) {
        return;
    }
    const std::string before = twoPageDatabase();
    ASSERT_TRUE(writeText(m_path, before));
    std::vector<std::string> fillers;
    for (int i = 0;; ++i) {
        const std::string name = m_filler + std::to_string(i);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC) << errorText("open");
            break;
        }
        ::close(fd);
        fillers.push_back(name);
    }
    ASSERT_FALSE(fillers.empty());

    EXPECT_FALSE(WriteToINI(kElement, "name", "LOBBY", m_path));
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(temporaries(), std::vector<std::string>{});

    ASSERT_EQ(::unlink(fillers.back().c_str()), 0);
    EXPECT_TRUE(WriteToINI(kElement, "name", "LOBBY", m_path));
    EXPECT_EQ(ReadFromINI(kElement, "name", m_path, ""), "LOBBY");
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

// A discovery on a disk that fills up: the emptying still works (it needs no data page), the
// answers are stored while they fit, each one that does not is refused without harming the
// database, and the discovery has one line to tell the operator.
TEST_F(IniFullDiskTest, DiscoveryStoresWhatFitsAndTellsOnce) {
    mountTmpfs("size=64k,mode=0700");
    if (IsSkipped()) {
        return;
    }
    ASSERT_TRUE(writeText(m_path, "[AABBCCDDEEFF]\nNAME=OLD\n"));
    fill(0);
    if (HasFatalFailure()) {
        return;
    }
    const ElementStore store(m_path, std::make_shared<NoDatabaseFiles>());
    ASSERT_EQ(store.empty(), std::nullopt);
    EXPECT_EQ(fileText(), "");
    EXPECT_EQ(freePages(), 1U); // the old database's page came back: room for one record

    DiscoveryStoreTally tally;
    std::vector<bool> stored;
    for (int i = 1; i <= 4; ++i) {
        FeedbackRecord answer;
        answer.UDP_Response_IP = "10.77.0." + std::to_string(10 + i);
        answer.UDP_Response_Name = "ELEMENT " + std::to_string(i);
        stored.push_back(
            storeDiscoveredRecord(store, "001A2B3C4D0" + std::to_string(i), answer).stored);
        tally.count(stored.back());
    }
    EXPECT_EQ(stored, (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(tally.failure(), "3 of 4 answers could not be stored (is the disk full?); the "
                               "database holds the other 1");
    const StoredRecords database = store.records();
    EXPECT_EQ(database.allSections(), std::vector<std::string>{"001A2B3C4D01"});
    EXPECT_EQ(database.record("001A2B3C4D01").value("ip"), "10.77.0.11");
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
}

} // namespace
} // namespace kestrova
