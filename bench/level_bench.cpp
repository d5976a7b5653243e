// Level processing of a level report next to a plain pass over the same bytes: the ratio shows
// what the sample decoding costs over merely touching every byte.
#include "protocol/core/level_report.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> toneReport(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i + 2 < length; i += 3) {
        const auto sample =
            static_cast<std::int32_t>(4194304.0 * std::sin(static_cast<double>(i) / 30.0));
        bytes[i] = static_cast<std::uint8_t>((sample >> 16) & 0xFF);
        bytes[i + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
        bytes[i + 2] = static_cast<std::uint8_t>(sample & 0xFF);
    }
    return bytes;
}

void BM_LevelProcessing(benchmark::State& state) {
    const auto report = toneReport(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kestrova::processLevelReport(report.data(), report.size()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LevelProcessing)->Arg(1203)->Arg(4803);

// The floor: the largest byte of the report, one pass.
void BM_PlainPass(benchmark::State& state) {
    const auto report = toneReport(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::uint8_t largest = 0;
        for (const std::uint8_t byte : report) {
            largest = byte > largest ? byte : largest;
        }
        benchmark::DoNotOptimize(largest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainPass)->Arg(1203)->Arg(4803);

} // namespace
