// Cost of the INI store on a full database (57 elements of 19 keys, the most the element list
// shows), next to a bare open/read/close of the same file. Every store call reads the file anew,
// so the ratio to the bare read is the store's own overhead. The discovery pass writes a
// database from empty, one WriteToINI per key, with and without fsync before each rename, and as
// the program stores it: one write per record, then one flush.

#include "platform/core/ini_file.h"
#include "session/core/ini_store.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kElements = 57;

using Entry = std::pair<const char*, const char*>;
// A decoder as a discovery answer writes it, plus the SFN delay: 19 keys.
constexpr std::array<Entry, 19> kDecoderKeys = {{
    {"name", "TX SITE NORTH   "},
    {"ip", "192.168.1.20"},
    {"mask", "255.255.255.0"},
    {"gw", "192.168.1.1"},
    {"input", "0"},
    {"type", "1"},
    {"tx", "1"},
    {"multi", "239.255.255.239"},
    {"role", "2"},
    {"sn", "1234567"},
    {"ver", "3.49"},
    {"sfn", "1"},
    {"buf", "10"},
    {"att", "14"},
    {"sdm", "0"},
    {"sdl", "37"},
    {"sdt", "43"},
    {"llo", "0"},
    {"dly", "0"},
}};

std::string sectionName(int index) {
    char name[13];
    std::snprintf(name, sizeof name, "001A2B3C%04X", index);
    return name;
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "ini_bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_dir = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string file(const char* name) const { return (m_dir / name).string(); }

private:
    fs::path m_dir;
};

std::string fullDatabase(const TempFolder& folder) {
    const std::string path = folder.file("nms.ini");
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < kElements; ++i) {
        out << '[' << sectionName(i) << "]\n";
        for (const auto& [key, value] : kDecoderKeys) {
            std::string upper = key;
            for (char& c : upper) {
                c = static_cast<char>(c - 'a' + 'A');
            }
            out << upper << '=' << value << '\n';
        }
    }
    return path;
}

void BM_BareOpenReadClose(benchmark::State& state) {
    TempFolder folder;
    const std::string path = fullDatabase(folder);
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ssize_t total = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
            total += n;
        }
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetLabel(std::to_string(fs::file_size(path)) + " bytes");
}
BENCHMARK(BM_BareOpenReadClose);

// The last key of the last section: the longest search.
void BM_ReadFromINI(benchmark::State& state) {
    TempFolder folder;
    const std::string path = fullDatabase(folder);
    const std::string section = sectionName(kElements - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrova::ReadFromINI(section, "dly", path, ""));
    }
}
BENCHMARK(BM_ReadFromINI);

// Replaces one value in the middle of the full file; the value alternates so every call writes.
void BM_WriteToINI(benchmark::State& state) {
    TempFolder folder;
    const std::string path = fullDatabase(folder);
    const std::string section = sectionName(kElements / 2);
    kestrova::ini::setSyncBeforeRename(state.range(0) != 0);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(kestrova::WriteToINI(section, "att", flip ? "20" : "21", path));
    }
    kestrova::ini::setSyncBeforeRename(false);
}
BENCHMARK(BM_WriteToINI)->ArgName("fsync")->Arg(0)->Arg(1);

// What the element list does: all section names, then "role" and "name" of each.
void BM_ListBuild(benchmark::State& state) {
    TempFolder folder;
    const std::string path = fullDatabase(folder);
    for (auto _ : state) {
        std::vector<std::string> sections;
        kestrova::LoadIniSectionsLB(sections, path);
        for (const std::string& section : sections) {
            benchmark::DoNotOptimize(kestrova::ReadFromINI(section, "role", path, ""));
            benchmark::DoNotOptimize(kestrova::ReadFromINI(section, "name", path, ""));
        }
    }
}
BENCHMARK(BM_ListBuild)->Unit(benchmark::kMicrosecond);

// Every key of every record, as kestrova-cli lists the database and the exporter reads it at
// each scrape: one file read per call, or one read for the whole listing.
void BM_FullListing(benchmark::State& state) {
    TempFolder folder;
    const std::string path = fullDatabase(folder);
    const bool snapshot = state.range(0) != 0;
    for (auto _ : state) {
        if (snapshot) {
            const kestrova::IniSnapshot database(path);
            for (const std::string& section : database.sections()) {
                for (const std::string& key : database.keys(section)) {
                    benchmark::DoNotOptimize(database.read(section, key, ""));
                }
            }
            continue;
        }
        std::vector<std::string> sections;
        kestrova::LoadIniSectionsLB(sections, path);
        for (const std::string& section : sections) {
            std::vector<std::string> keys;
            kestrova::LoadIniSectionKeysLB(section, keys, path);
            for (const std::string& key : keys) {
                benchmark::DoNotOptimize(kestrova::ReadFromINI(section, key, path, ""));
            }
        }
    }
}
BENCHMARK(BM_FullListing)->ArgName("snapshot")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A discovery of 57 decoders from an empty file: 57 x 18 = 1026 WriteToINI calls per pass.
void BM_DiscoveryWrites(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.file("nms.ini");
    kestrova::ini::setSyncBeforeRename(state.range(0) != 0);
    int writes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::trunc);
        state.ResumeTiming();
        for (int i = 0; i < kElements; ++i) {
            const std::string section = sectionName(i);
            for (std::size_t k = 0; k + 1 < kDecoderKeys.size(); ++k) {
                kestrova::WriteToINI(section, kDecoderKeys[k].first, kDecoderKeys[k].second, path);
                ++writes;
            }
        }
    }
    kestrova::ini::setSyncBeforeRename(false);
    state.counters["writes/pass"] =
        benchmark::Counter(static_cast<double>(writes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_DiscoveryWrites)
    ->ArgName("fsync")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The same discovery as the program stores it: one WriteRecordToINI per element, then one flush
// of the database before the list is rebuilt (flush=1).
void BM_DiscoveryRecords(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.file("nms.ini");
    std::vector<std::pair<std::string, std::string>> record;
    for (std::size_t k = 0; k + 1 < kDecoderKeys.size(); ++k) {
        record.emplace_back(kDecoderKeys[k].first, kDecoderKeys[k].second);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(path, std::ios::trunc);
        state.ResumeTiming();
        for (int i = 0; i < kElements; ++i) {
            kestrova::WriteRecordToINI(sectionName(i), record, path);
        }
        if (state.range(0) != 0) {
            kestrova::ini::flushToDisk(path);
        }
    }
}
BENCHMARK(BM_DiscoveryRecords)
    ->ArgName("flush")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
