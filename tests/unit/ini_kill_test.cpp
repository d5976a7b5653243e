// A writer process doing INI operations is killed with SIGKILL at random moments, round after
// round, on the same file. After each kill the file must read back as exactly the state of the
// operations that completed (the one in flight may or may not have happened), temporaries of
// killed writes must stay out of the way, and the next write must succeed.
//
// Replay: KESTROVA_INI_KILL_SEED=<seed> gives the same operations and kill delays (the moment a
// kill lands still depends on timing). KESTROVA_INI_KILL_ROUNDS=<n> and
// KESTROVA_INI_KILL_SECONDS=<s> (the time limit per folder) make a longer run.

#include "session/core/ini_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <linux/magic.h>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRounds = 200;
constexpr std::uint64_t kTimeBudgetSeconds = 12; // per folder: keeps CI fast on a busy machine
constexpr long kMaxKillDelayUs = 15000;
constexpr char kAbsent[] = "\x01"
                           "absent";
constexpr char kTempPrefix[] = ".nms.ini.tmp-";

const std::vector<std::string> kSmallSections{"S0", "S1", "S2", "S3", "S4"};
const std::string kBulk = "BULK";   // long values: each rewrite carries several kilobytes
const std::string kProbe = "PROBE"; // the parent's own write after each kill

std::size_t keyPoolSize(const std::string& section) {
    return section == kBulk ? 16 : 8;
}

std::string keyName(std::size_t i) {
    return "K" + std::to_string(i);
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// --- Operations -----------------------------------------------------------------------------

enum class OpKind { Write, WriteRecord, DeleteKey, RenameKey, RenameSection };

struct Op {
    OpKind kind = OpKind::Write;
    std::string section;
    std::string key;   // RenameSection: unused
    std::string other; // RenameKey: new key; RenameSection: new section
    std::string value;
    std::vector<std::pair<std::string, std::string>> record; // WriteRecord: its keys
};

// The same seed gives the same operations in the writer and in the parent's model.
class OpSource {
public:
    explicit OpSource(std::uint64_t seed) : m_rng(seed) {}

    Op next() {
        Op op;
        const std::size_t roll = pick(100);
        if (roll < 12) {
            // Section renames stay among the small sections: their listing fits its buffer.
            op.kind = OpKind::RenameSection;
            const std::size_t from = pick(kSmallSections.size());
            op.section = kSmallSections[from];
            op.other = kSmallSections[(from + 1 + pick(kSmallSections.size() - 1)) %
                                      kSmallSections.size()];
            return op;
        }
        op.section = pick(4) == 0 ? kBulk : kSmallSections[pick(kSmallSections.size())];
        const std::size_t keys = keyPoolSize(op.section);
        const std::size_t key = pick(keys);
        op.key = anyCase(keyName(key));
        if (roll < 24) {
            // A whole record: every key of the pool in one store, all or none after a kill.
            op.kind = OpKind::WriteRecord;
            for (std::size_t k = 0; k < keys; ++k) {
                op.record.emplace_back(anyCase(keyName(k)), op.section == kBulk
                                                                ? text(200 + pick(300))
                                                                : text(pick(17)));
            }
        } else if (roll < 62) {
            op.kind = OpKind::Write;
            op.value = op.section == kBulk ? text(200 + pick(500)) : text(pick(17));
        } else if (roll < 80) {
            op.kind = OpKind::DeleteKey;
        } else {
            op.kind = OpKind::RenameKey;
            op.other = anyCase(keyName((key + 1 + pick(keys - 1)) % keys));
        }
        return op;
    }

    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_rng);
    }

private:
    // Key names come in either case: the store matches them without regard to it.
    std::string anyCase(std::string name) {
        return pick(2) == 0 ? name : std::string(1, 'k') + name.substr(1);
    }

    // Values keep blanks, "=", "[" and ";" exactly as written.
    std::string text(std::size_t length) {
        static constexpr char kChars[] = "abcXYZ0189 \t=;[]#.-";
        std::string out;
        for (std::size_t i = 0; i < length; ++i) {
            out += kChars[pick(sizeof(kChars) - 1)];
        }
        return out;
    }

    std::mt19937_64 m_rng;
};

bool perform(const Op& op, const std::string& path) {
    switch (op.kind) {
    case OpKind::Write:
        return WriteToINI(op.section, op.key, op.value, path);
    case OpKind::WriteRecord:
        return WriteRecordToINI(op.section, op.record, path);
    case OpKind::DeleteKey:
        return DeleteIniKey(op.section, op.key, path);
    case OpKind::RenameKey:
        RenameIniKey(op.section, op.key, op.other, path);
        return true;
    case OpKind::RenameSection:
        return RenameIniSection(op.section, op.other, path);
    }
    return false;
}

// --- The expected state ---------------------------------------------------------------------

struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries; // upper-case key, value
};
using Model = std::vector<Section>;

Section* findSection(Model& model, const std::string& name) {
    for (Section& s : model) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

const Section* findSection(const Model& model, const std::string& name) {
    for (const Section& s : model) {
        if (s.name == name) {
            return &s;
        }
    }
    return nullptr;
}

std::string* findValue(Section& section, const std::string& key) {
    for (auto& [k, v] : section.entries) {
        if (k == key) {
            return &v;
        }
    }
    return nullptr;
}

std::optional<std::string> valueOf(const Section* section, const std::string& key) {
    if (section != nullptr) {
        for (const auto& [k, v] : section->entries) {
            if (k == key) {
                return v;
            }
        }
    }
    return std::nullopt;
}

void put(Model& model, const std::string& section, const std::string& key,
         const std::string& value) {
    Section* s = findSection(model, section);
    if (s == nullptr) {
        model.push_back({section, {{key, value}}});
    } else if (std::string* v = findValue(*s, key)) {
        *v = value;
    } else {
        s->entries.emplace_back(key, value);
    }
}

void eraseKey(Section& section, const std::string& key) {
    std::erase_if(section.entries, [&](const auto& entry) { return entry.first == key; });
}

// What each operation does to the file, in the terms of its documented behaviour.
void applyOp(Model& model, const Op& op) {
    Section* s = findSection(model, op.section);
    switch (op.kind) {
    case OpKind::Write:
        put(model, op.section, upper(op.key), op.value);
        break;
    case OpKind::WriteRecord:
        for (const auto& [key, value] : op.record) {
            put(model, op.section, upper(key), value);
        }
        break;
    case OpKind::DeleteKey:
        if (s != nullptr) {
            eraseKey(*s, upper(op.key)); // the header stays, even with no entries left
        }
        break;
    case OpKind::RenameKey:
        if (s != nullptr) {
            if (const std::string* v = findValue(*s, upper(op.key))) {
                const std::string value = *v;
                put(model, op.section, upper(op.other), value);
                eraseKey(*findSection(model, op.section), upper(op.key));
            }
        }
        break;
    case OpKind::RenameSection:
        if (s != nullptr) {
            const auto entries = s->entries;
            for (const auto& [key, value] : entries) {
                put(model, op.other, key, value);
            }
            std::erase_if(model, [&](const Section& x) { return x.name == op.section; });
        }
        break;
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        out += (out.empty() ? "" : ",") + n;
    }
    return out;
}

// How the file, read through the store, differs from the model; empty when it does not.
std::string differences(const Model& want, const std::string& path) {
    std::ostringstream out;
    std::vector<std::string> wantNames;
    for (const Section& s : want) {
        wantNames.push_back(s.name);
    }
    const std::vector<std::string> names = LoadIniSectionsArray(path);
    if (names != wantNames) {
        out << "sections [" << joined(names) << "], expected [" << joined(wantNames) << "]\n";
    }
    std::vector<std::string> all = kSmallSections;
    all.push_back(kBulk);
    all.push_back(kProbe);
    for (const std::string& section : all) {
        const Section* s = findSection(want, section);
        // The long values of the bulk section overflow the key listing's buffer.
        if (section != kBulk) {
            std::vector<std::string> keys;
            LoadIniSectionKeysLB(section, keys, path);
            std::vector<std::string> wantKeys;
            if (s != nullptr) {
                for (const auto& entry : s->entries) {
                    wantKeys.push_back(entry.first);
                }
            }
            if (keys != wantKeys) {
                out << section << " keys [" << joined(keys) << "], expected [" << joined(wantKeys)
                    << "]\n";
            }
        }
        for (std::size_t i = 0; i < keyPoolSize(section); ++i) {
            const std::string key = keyName(i);
            const std::string expected = valueOf(s, key).value_or(kAbsent);
            const std::string got = ReadFromINI(section, key, path, kAbsent);
            if (got != expected) {
                out << section << "/" << key << " = \"" << got << "\", expected \"" << expected
                    << "\"\n";
            }
        }
    }
    return out.str();
}

// --- The writer process ---------------------------------------------------------------------

// Shared with the writer: it counts an operation as started before the call and as completed
// after the call returns, so the parent knows which operation a kill interrupted.
struct Progress {
    std::atomic<std::uint64_t> started{0};
    std::atomic<std::uint64_t> completed{0};
    std::atomic<std::uint64_t> failed{0}; // 1 + the index of an operation that reported failure
};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

[[noreturn]] void runWriter(std::uint64_t seed, const std::string& path, Progress& progress,
                            pid_t parent) {
    // A writer outliving a test that stopped early would rewrite the file forever.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) {
        ::_exit(2);
    }
    OpSource ops(seed);
    for (std::uint64_t i = 0; i < 10'000'000; ++i) {
        const Op op = ops.next();
        progress.started.store(i + 1);
        if (!perform(op, path)) {
            progress.failed.store(i + 1);
            ::_exit(3);
        }
        progress.completed.store(i + 1);
    }
    ::_exit(0);
}

std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

std::uint64_t mix(std::uint64_t x) { // splitmix64: unrelated seeds for neighbouring rounds
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Where the file lives. On a disk most of a write's time goes into the rename, so most kills land
// there; in memory the whole write costs about as much as the rename, so kills also land while
// the temporary is being written.
struct Folder {
    const char* name;
    fs::path (*base)(); // empty when this machine has no such folder
};

// The system temporary folder, normally on a disk.
fs::path diskFolder() {
    return fs::temp_directory_path();
}

fs::path memoryFolder() {
    struct statfs st {};
    return ::statfs("/dev/shm", &st) == 0 && st.f_type == TMPFS_MAGIC ? fs::path("/dev/shm")
                                                                      : fs::path();
}

class IniKillTest : public ::testing::TestWithParam<Folder> {
protected:
    void SetUp() override {
        const fs::path base = GetParam().base();
        if (base.empty()) {
            GTEST_SKIP() << "no " << GetParam().name << " folder on this machine";
        }
        std::string pattern = (base / "ini_kill_test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "nms.ini").string();
        void* shared = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        m_progress = new (shared) Progress;
    }
    void TearDown() override {
        if (m_progress != nullptr) {
            m_progress->~Progress();
            ::munmap(m_progress, sizeof(Progress));
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Temporaries of killed writes; any other stray name fails the test.
    std::size_t countTemporaries() const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(kTempPrefix)) {
                ++count;
            } else {
                EXPECT_EQ(name, "nms.ini") << "unexpected file in the folder";
            }
        }
        return count;
    }

    fs::path m_dir;
    std::string m_path;
    Progress* m_progress = nullptr;
};

TEST_P(IniKillTest, WriterKilledAtRandomMomentsLeavesTheFileOfItsCompletedOperations) {
    const std::uint64_t seed = envNumber("KESTROVA_INI_KILL_SEED", std::random_device{}());
    const std::uint64_t rounds = envNumber("KESTROVA_INI_KILL_ROUNDS", kDefaultRounds);
    const auto budget =
        std::chrono::seconds(envNumber("KESTROVA_INI_KILL_SECONDS", kTimeBudgetSeconds));
    std::printf("[ kill     ] seed %llu (replay: KESTROVA_INI_KILL_SEED=%llu)\n",
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
    RecordProperty("seed", std::to_string(seed));

    std::mt19937_64 delays(mix(seed));
    Model model;
    std::uint64_t round = 0;
    std::uint64_t operations = 0;
    std::uint64_t interrupted = 0;  // kills that landed while an operation was running
    std::uint64_t tookEffect = 0;   // ... of which the file showed the operation done
    std::uint64_t temporaries = 0;  // temporaries left behind by kills (kills mid-write)
    std::uint64_t longestRound = 0; // most operations completed in one round
    const Clock::time_point start = Clock::now();
    for (; round < rounds && Clock::now() - start < budget && !HasFailure(); ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round));
        const std::uint64_t roundSeed = mix(seed + round + 1);
        m_progress->started = 0;
        m_progress->completed = 0;
        m_progress->failed = 0;

        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            runWriter(roundSeed, m_path, *m_progress, parent);
        }
        const long delayUs = std::uniform_int_distribution<long>(0, kMaxKillDelayUs)(delays);
        const timespec pause{0, delayUs * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself with status " << status
            << "; operation reporting failure: " << m_progress->failed.load();

        const std::uint64_t completed = m_progress->completed.load();
        const bool inFlight = m_progress->started.load() > completed;
        operations += completed;
        longestRound = std::max(longestRound, completed);
        OpSource ops(roundSeed);
        for (std::uint64_t i = 0; i < completed; ++i) {
            applyOp(model, ops.next());
        }
        const std::string before = differences(model, m_path);
        if (inFlight) {
            ++interrupted;
            if (!before.empty()) {
                Model after = model;
                applyOp(after, ops.next());
                const std::string afterDiff = differences(after, m_path);
                ASSERT_TRUE(afterDiff.empty())
                    << "the file is neither the state before the interrupted operation:\n"
                    << before << "nor the one after it:\n"
                    << afterDiff;
                model = std::move(after);
                ++tookEffect;
            }
        } else {
            ASSERT_TRUE(before.empty()) << "after " << completed << " operations:\n" << before;
        }

        // A kill leaves at most the one temporary of the write it interrupted.
        const std::size_t now = countTemporaries();
        ASSERT_LE(now, temporaries + 1);
        if (!inFlight) {
            ASSERT_EQ(now, temporaries) << "a temporary appeared with no operation running";
        }
        temporaries = now;

        // The next write goes through, whatever the kill left behind.
        const std::string probe = "round " + std::to_string(round);
        ASSERT_TRUE(WriteToINI(kProbe, "k0", probe, m_path));
        put(model, kProbe, "K0", probe);
        ASSERT_EQ(ReadFromINI(kProbe, "K0", m_path, kAbsent), probe);
    }

    std::printf(
        "[ kill     ] %llu rounds in %.1f s, %llu operations completed (at most %llu in a "
        "round); %llu kills interrupted an operation, %llu of them after it had taken "
        "effect; %llu stale temporaries left, all ignored\n",
        static_cast<unsigned long long>(round),
        std::chrono::duration<double>(Clock::now() - start).count(),
        static_cast<unsigned long long>(operations), static_cast<unsigned long long>(longestRound),
        static_cast<unsigned long long>(interrupted), static_cast<unsigned long long>(tookEffect),
        static_cast<unsigned long long>(temporaries));
    RecordProperty("rounds", std::to_string(round));
    RecordProperty("interrupted", std::to_string(interrupted));
    RecordProperty("temporaries", std::to_string(temporaries));
}

INSTANTIATE_TEST_SUITE_P(Folders, IniKillTest,
                         ::testing::Values(Folder{"Disk", diskFolder},
                                           Folder{"Memory", memoryFolder}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace kestrova
