// The configuration history at the size it is made for: 57 elements and 10,000 versions, one
// element holding 1,000 of them. Prints the cost of one more version (a discovery answer with one
// changed value) and of reading one element's 1,000 versions, which the history window does
// when it opens. The store is built once, in a temporary folder removed at the end.

#include "history/core/git_history.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kestrova::GitHistory;
using kestrova::RecordEntries;
using kestrova::VersionSource;

constexpr int kElements = 57;
constexpr int kVersions = 10'000;
constexpr int kVersionsOfFirst = 1'000;

std::string section(int element) {
    char text[13];
    std::snprintf(text, sizeof text, "001A2B3C%04X", element);
    return text;
}

RecordEntries decoder(int element, int serial) {
    return {{"NAME", "TX SITE " + std::to_string(element)},
            {"IP", "10.77.0." + std::to_string(element + 10)},
            {"MASK", "255.255.255.0"},
            {"GW", "10.77.0.1"},
            {"INPUT", "0"},
            {"TYPE", "1"},
            {"TX", "1"},
            {"MULTI", "239.1.1.1"},
            {"ROLE", "2"},
            {"SN", std::to_string(serial)},
            {"VER", "3.05"},
            {"SFN", "1"},
            {"BUF", "10"},
            {"ATT", "20"},
            {"SDM", "1"},
            {"SDL", "37"},
            {"SDT", "43"},
            {"LLO", "0"}};
}

struct Store {
    fs::path dir;
    std::unique_ptr<GitHistory> history;
    int serial = 0;

    Store() {
        std::string pattern = (fs::temp_directory_path() / "history_bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        history = std::make_unique<GitHistory>((dir / "history").string(), "bench");
        for (int i = 0; i < kVersions; ++i) {
            const int element = i < kVersionsOfFirst ? 0 : 1 + i % (kElements - 1);
            history->recordStored(section(element), decoder(element, ++serial),
                                  VersionSource::Discovery);
        }
    }
    ~Store() { fs::remove_all(dir); }
};

Store& store() {
    static Store built;
    return built;
}

void BM_VersionWrite(benchmark::State& state) {
    Store& s = store();
    int element = 0;
    for (auto _ : state) {
        element = (element + 1) % kElements;
        benchmark::DoNotOptimize(s.history->recordStored(
            section(element), decoder(element, ++s.serial), VersionSource::Discovery));
    }
}
BENCHMARK(BM_VersionWrite)->Unit(benchmark::kMillisecond);

void BM_VersionsOfOneElement(benchmark::State& state) {
    Store& s = store();
    std::size_t read = 0;
    for (auto _ : state) {
        read = s.history->versions(section(0)).size();
        benchmark::DoNotOptimize(read);
    }
    state.counters["versions"] = static_cast<double>(read);
}
BENCHMARK(BM_VersionsOfOneElement)->Unit(benchmark::kMillisecond);

} // namespace
