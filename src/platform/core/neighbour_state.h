#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrova {

// One IPv4 entry of the kernel's neighbour table as a netlink dump (RTM_NEWNEIGH) reports it.
struct NeighbourState {
    std::uint32_t address = 0; // host byte order
    std::uint16_t state = 0;   // NUD_... bits
    std::array<std::uint8_t, 6> hardware{};
    bool hasHardware = false;
    std::uint32_t updatedAgeCs = 0; // hundredths of a second since the entry last changed
    bool hasCacheInfo = false;
};

// Neighbour states (NUD_...).
constexpr std::uint16_t kNudIncomplete = 0x01;
constexpr std::uint16_t kNudReachable = 0x02;
constexpr std::uint16_t kNudStale = 0x04;
constexpr std::uint16_t kNudDelay = 0x08;
constexpr std::uint16_t kNudProbe = 0x10;
constexpr std::uint16_t kNudFailed = 0x20;
constexpr std::uint16_t kNudNoArp = 0x40;
constexpr std::uint16_t kNudPermanent = 0x80;

// The IPv4 entries in one buffer of netlink messages (host byte order, as the kernel sends
// them). `finished` is set when the buffer holds the dump's end or an error.
std::vector<NeighbourState> parseNeighbourMessages(const std::uint8_t* data, std::size_t length,
                                                   bool& finished);

// How recently a stale entry must have changed for its address to count as current: the kernel
// makes a stale entry from the neighbour's own address request, which announces its address.
constexpr std::uint32_t kFreshStaleCs = 300;

// Whether the entry's hardware address is the neighbour's current one: confirmed reachable,
// fixed, or learnt from the neighbour moments ago. An older stale entry (the address may since
// belong to another device) must be resolved again first.
bool confirmedNeighbour(const NeighbourState& entry);

// Whether an entry the kernel has yet to check again (stale, or waiting to be probed) holds the
// hardware address the caller expects: the element it stored, which has just answered an echo.
// Where the program may not ask the element itself (no ARP request of our own), such an entry is
// taken rather than waiting the kernel's 5 s; one that disagrees is always checked again.
bool expectedNeighbour(const NeighbourState& entry, const std::array<std::uint8_t, 6>& expected);

} // namespace kestrova
