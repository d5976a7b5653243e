/*
 * Holds the UDP ports and request texts for talking to elements, builds the two-byte attenuation
 * command and sorts received datagrams by their length alone.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrova {

constexpr std::uint16_t NMS_UDP_PORT = 2976;
constexpr std::uint16_t CONTROL_UDP_PORT = 2977;
constexpr std::uint16_t PAGING_UDP_PORT = 1901;
constexpr std::uint16_t DIAG_UDP_PORT = 2978;

constexpr std::string_view kPagingRequest = "IPMPXSTL TARVOLEN PAGING REQUEST";
constexpr std::string_view kPagingBroadcastAddress = "255.255.255.255";
constexpr std::string_view kLevelRequest = "VOL";

inline std::array<std::uint8_t, 2> attenuationCommand(std::uint8_t step) {
    return {step, 0};
}

// How the endpoint routes a received datagram by its length.
enum class DatagramKind { LevelReport, Feedback, Discarded };
constexpr DatagramKind classifyDatagram(std::size_t length) {
    if (length > 1200) {
        return DatagramKind::LevelReport;
    }
    // Longer reports have returned above, so this drops lengths 3 and 55 to 1200. Feedback keeps
    // the rest up to 54 bytes, an empty datagram included.
    if (length == 3 || length >= 55) {
        return DatagramKind::Discarded;
    }
    return DatagramKind::Feedback;
}

} // namespace kestrova
