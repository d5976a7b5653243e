#pragma once

#include <optional>

namespace kestrova {

constexpr int kAttenMinimum = 14;
constexpr int kAttenMaximum = 255;

// nullopt at the minimum ("Mute"), otherwise (value - 255) x 0.5 dB.
std::optional<double> attenuationDb(int value);
// Buffer latency in ms for buffer step v.
double bufferLatencyMs(int v, bool gpsEdition, bool sfnChecked, bool lowLatency);
// Silence threshold in dBu and timeout in seconds, already rounded to one decimal.
double thresholdDbu(int value);
double timeoutSeconds(int value);

} // namespace kestrova
