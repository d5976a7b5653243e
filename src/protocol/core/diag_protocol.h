#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

constexpr std::string_view kGetStatsRequest = "GetStats";
constexpr std::string_view kGetDelRequest = "GetDel";
constexpr std::string_view kResetStatsRequest = "RstStats";
constexpr std::size_t kDiagStatsRecordLength = 61;

// Field offsets of the 61-byte statistics record.
enum DiagField : std::size_t {
    Tx_Frames_OK = 0,
    Rx_Frames_OK = 4,
    Tx_Frames_Err = 8,
    Rx_Frames_Err = 12,
    PTP_Sync_OK = 16,
    PTP_Sync_Err = 20,
    PTP_Sync_Value = 24,
    PTP_Sync_Latency = 28,
    Rx_Audio_Frames_OK = 32,
    Rx_Audio_Frames_Err = 36,
    PTP_Propagation_Delay_Average = 40,
    PTP_Propagation_Delay_Minimum = 44,
    PTP_Propagation_Delay_Maximum = 48,
    Additional_Latency = 52,
    PTP_Auto_Servo_Correction = 56,
    PTP_Auto_Servo = 60, // one byte
};

// A big-endian signed 32-bit field; 0 when the datagram does not hold it completely.
std::int32_t decodeDiagField(const std::uint8_t* data, std::size_t length, std::size_t offset);
// The byte at offset 60, or 0 when absent.
std::uint8_t decodeAutoServo(const std::uint8_t* data, std::size_t length);

// bad / (bad + good) x 100, two decimals half to even, single precision; nullopt when the
// signed 32-bit sum overflows.
std::optional<float> errorRatio(std::int32_t bad, std::int32_t good);
// Signed 32-bit addition; nullopt on overflow.
std::optional<std::int32_t> checkedAdd(std::int32_t a, std::int32_t b);

std::string FormatNanoseconds(std::int32_t value);
std::array<std::uint8_t, 6> setDelayCommand(std::int32_t additionalDelayNs, bool autoServo);

} // namespace kestrova
