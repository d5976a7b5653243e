// The element store's door to nms.ini for what is not a database (a folder, a device, a FIFO, a
// file far too large), for a database of more records than the window lists, and for emptying,
// which rewrites the file as every write does.

#include "platform/core/ini_file.h"
#include "session/core/element_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

class NoDatabaseFiles final : public DatabaseFiles {
public:
    bool exists() const override { return true; }
    bool flush() override { return true; }
};

class ElementStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "element_store_test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "nms.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    ElementStore store() const { return ElementStore(m_path, std::make_shared<NoDatabaseFiles>()); }
    static void putFile(const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string fileText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_dir;
    std::string m_path;
};

// --- What is no database --------------------------------------------------------------------

struct NoDatabase {
    const char* name;
    // Puts the thing at the database's path (in the folder given).
    std::function<void(const fs::path& folder, const fs::path& path)> make;
    const char* refusal;
};

constexpr char kNotRegular[] = "is not a regular file";
constexpr char kTooLarge[] = "is larger than 4 MiB, far beyond any element database";

const NoDatabase kNoDatabases[] = {
    {"Folder", [](const fs::path&, const fs::path& p) { fs::create_directory(p); }, kNotRegular},
    {"Fifo", [](const fs::path&, const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     kNotRegular},
    {"LinkToADevice",
     [](const fs::path&, const fs::path& p) { fs::create_symlink("/dev/zero", p); }, kNotRegular},
    {"LinkToAFolder",
     [](const fs::path& folder, const fs::path& p) { fs::create_directory_symlink(folder, p); },
     kNotRegular},
    {"FileBeyondTheLimit",
     [](const fs::path&, const fs::path& p) {
         std::ofstream(p, std::ios::binary) << "[A]\nIP=10.77.0.11\n";
         fs::resize_file(p, ini::kMaxFileBytes + 1); // sparse: no disk space taken
     },
     kTooLarge},
};

void PrintTo(const NoDatabase& row, std::ostream* out) {
    *out << row.name;
}

class NoDatabaseTest : public ElementStoreTest, public ::testing::WithParamInterface<NoDatabase> {};

// Refused by every door of the store, at once (a FIFO without a writer would block a read
// forever): it reads as no records, and neither a write nor emptying changes it.
TEST_P(NoDatabaseTest, IsRefusedNeitherReadNorWritten) {
    const NoDatabase& row = GetParam();
    row.make(m_dir, m_path);
    const auto before = fs::symlink_status(m_path).type();
    const auto sizeBefore = fs::is_regular_file(m_path) ? fs::file_size(m_path) : 0;

    EXPECT_EQ(store().refusal(), row.refusal);
    EXPECT_TRUE(store().records().allSections().empty());
    EXPECT_EQ(store().value("A", "ip"), "");
    EXPECT_FALSE(store().write("A", "ip", "10.77.0.12"));
    const std::optional<EmptyingFault> fault = store().empty();
    ASSERT_TRUE(fault);
    EXPECT_TRUE(fault->existed);
    EXPECT_EQ(fault->reason, std::string("it ") + row.refusal);

    EXPECT_EQ(fs::symlink_status(m_path).type(), before);
    if (fs::is_regular_file(m_path)) {
        EXPECT_EQ(fs::file_size(m_path), sizeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, NoDatabaseTest, ::testing::ValuesIn(kNoDatabases),
                         [](const auto& row) { return std::string(row.param.name); });

// The limit itself and a link to a database are databases.
TEST_F(ElementStoreTest, FileAtTheLimitAndALinkToADatabaseAreRead) {
    const fs::path real = m_dir / "real.ini";
    putFile(real, "[A]\nIP=10.77.0.11\n");
    fs::resize_file(real, ini::kMaxFileBytes);
    fs::create_symlink(real, m_path);
    EXPECT_EQ(store().refusal(), std::nullopt);
    EXPECT_EQ(store().records().allSections(), std::vector<std::string>{"A"});
    EXPECT_EQ(store().value("A", "ip"), "10.77.0.11");
}

// --- More records than the window lists ----------------------------------------------------

// The window's listing holds 750 characters (57 section names); kestrova-cli and the exporter
// read every record, each with its own values.
TEST_F(ElementStoreTest, EveryRecordIsReadBeyondTheWindowsListing) {
    constexpr int kRecords = 2000;
    std::string text;
    std::vector<std::string> names;
    for (int i = 0; i < kRecords; ++i) {
        char name[13];
        std::snprintf(name, sizeof name, "02AB%08X", static_cast<unsigned>(i));
        names.emplace_back(name);
        text += "[" + names.back() + "]\nNAME=E" + std::to_string(i) + "\nIP=10.77." +
                std::to_string(i / 200) + "." + std::to_string(i % 200 + 11) + "\n";
    }
    text += "[02ab00000000]\nNAME=REPEATED\n"; // a repeated name reads as its first section
    putFile(m_path, text);

    const StoredRecords database = store().records();
    EXPECT_EQ(database.sections().size(), 57U);
    std::vector<std::string> all = database.allSections();
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kRecords) + 1);
    all.pop_back();
    EXPECT_EQ(all, names);
    for (const int i : {0, 56, 57, 1234, kRecords - 1}) {
        const StoredRecord record = database.record(names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(record.value("name"), "E" + std::to_string(i)) << i;
        EXPECT_EQ(record.keys(), (std::vector<std::string>{"NAME", "IP"})) << i;
    }
    EXPECT_EQ(database.record("02AB00000000").value("name"), "E0");
}

// --- Emptying -------------------------------------------------------------------------------

// Emptying rewrites the database as a write does: through a link its target, keeping the file's
// permission bits and group.
TEST_F(ElementStoreTest, EmptyingEmptiesALinksTargetAndKeepsModeAndGroup) {
    const fs::path real = m_dir / "real.ini";
    putFile(real, "[A]\nIP=10.77.0.11\n");
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(real.c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, m_path);

    EXPECT_EQ(store().empty(), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_EQ(fileText(real), "");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_EQ(st.st_gid, group);
}

TEST_F(ElementStoreTest, EmptyingAMissingDatabaseCreatesIt) {
    EXPECT_EQ(store().empty(), std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(m_path));
    EXPECT_EQ(fileText(m_path), "");

    const std::optional<EmptyingFault> fault =
        ElementStore((m_dir / "absent" / "nms.ini").string(), std::make_shared<NoDatabaseFiles>())
            .empty();
    ASSERT_TRUE(fault);
    EXPECT_FALSE(fault->existed);
    EXPECT_EQ(fault->reason, "No such file or directory");
}

// A file its user may not write stays as it is, even where the folder may be written (where
// deleting and creating it anew would have replaced it).
TEST_F(ElementStoreTest, EmptyingAFileItsUserMayNotWriteLeavesItAndSaysWhy) {
    const std::string before = "[A]\nIP=10.77.0.11\n";
    putFile(m_path, before);
    ASSERT_EQ(::chmod(m_path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);
    const auto refusal = [this] {
        const std::optional<EmptyingFault> fault = store().empty();
        return fault && fault->existed ? fault->reason : std::string("emptied");
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(refusal(), "Permission denied");
    } else {
        // Root may write any file: the emptying is done by an unprivileged user.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
            ::_exit(!dropped ? 2 : refusal() == "Permission denied" ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "cannot become an unprivileged user";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "emptied, or refused for another reason";
    }
    EXPECT_EQ(fileText(m_path), before);
}

} // namespace
} // namespace kestrova
