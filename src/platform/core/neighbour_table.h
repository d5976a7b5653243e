#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// One line of the kernel's neighbour table as /proc/net/arp shows it:
// "10.77.0.11       0x1         0x2         02:4b:56:00:00:0b     *        eth0".
struct NeighbourEntry {
    std::uint32_t address = 0; // host byte order
    std::uint32_t flags = 0;
    std::array<std::uint8_t, 6> hardware{};
    std::string device;

    // The kernel marks an entry whose hardware address is known (ATF_COM).
    bool complete() const { return (flags & 0x2u) != 0; }
};

// nullopt for the header line and for lines that are not a 6-byte hardware entry.
std::optional<NeighbourEntry> parseNeighbourLine(std::string_view line);

// The hardware address of the first complete entry for the address in the whole table text.
std::optional<std::array<std::uint8_t, 6>> findCompleteNeighbour(std::string_view table,
                                                                 std::uint32_t addressHostOrder);

} // namespace kestrova
