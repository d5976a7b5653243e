#pragma once

#include "element_settings.h"

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace kestrova::element {

constexpr std::size_t kEncoderRecordLength = 45;
constexpr std::size_t kDecoderRecordLength = 54;

// The element's feedback record: 45 bytes (encoder or unknown role) or 54 bytes (decoder),
// with the record faults of the settings applied (bad role, bad serial, corruption, shortening).
std::vector<std::uint8_t> encodeFeedback(const ElementSettings& settings);

// Applies a configuration command of 37 or 38 bytes (encoder forms) or 41 bytes (decoder form).
// Any other length changes nothing and returns false.
bool applyConfigCommand(ElementSettings& settings, const std::uint8_t* data, std::size_t length);

// A level report of `length` bytes: 24-bit big-endian samples of a 1 kHz tone at 48 kHz whose
// positive peak is the given level in dBFS; all zero without a tone.
std::vector<std::uint8_t> levelReport(const std::optional<double>& toneDbfs, std::size_t length);
// The positive peak sample that a tone level gives (8388607 at 0 dBFS and above).
std::int32_t tonePeak(double dbfs);

constexpr std::size_t kStatsRecordLength = 61;

// The 61-byte statistics record of an element whose counters were reset `seconds` ago: counters
// grow with time, the measured values jitter around their base values.
std::vector<std::uint8_t> statsRecord(const ElementSettings& settings, double seconds,
                                      std::mt19937& random);

// A set-delay command (0x53, 4-byte big-endian ns, servo byte) applied; false for other bytes.
bool applySetDelay(ElementSettings& settings, const std::uint8_t* data, std::size_t length);

void putBigEndian32(std::uint8_t* out, std::uint32_t value);

} // namespace kestrova::element
