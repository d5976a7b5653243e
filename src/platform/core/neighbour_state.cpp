/*
 * Walks a buffer of netlink messages, turns the IPv4 neighbour messages in it into entries, and
 * judges whether an entry's hardware address can be used. The outer loop checks the framing of
 * each message and hands its payload to a second loop over the attributes, which fills one entry.
 * The two predicates at the end work on such entries alone, through the state bits and the flags
 * that tell which attributes were present.
 */
#include "platform/core/neighbour_state.h"

#include <cstring>

namespace kestrova {

namespace {

// Netlink framing (linux/netlink.h, linux/rtnetlink.h, linux/neighbour.h).
constexpr std::uint16_t kMessageError = 2;
constexpr std::uint16_t kMessageDone = 3;
constexpr std::uint16_t kNewNeighbour = 28;
constexpr std::size_t kMessageHeader = 16;
constexpr std::size_t kNeighbourHeader = 12;
constexpr std::size_t kAttributeHeader = 4;
constexpr std::uint16_t kAttributeDestination = 1;
constexpr std::uint16_t kAttributeHardware = 2;
constexpr std::uint16_t kAttributeCacheInfo = 3;
constexpr std::uint8_t kFamilyInet = 2;

// Messages and attributes start on 4-byte boundaries, but their length fields leave the padding
// out: a length of 13 steps on by 16, one of 16 by 16.
constexpr std::size_t align4(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

// Copied with memcpy because the buffer need not be aligned for T. It checks no bounds, so callers
// compare with the length first.
template <typename T> T read(const std::uint8_t* data) {
    T value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

// The attributes of one neighbour message into the entry; false when it is no IPv4 entry.
bool parseNeighbour(const std::uint8_t* data, std::size_t length, NeighbourState& entry) {
    if (length < kNeighbourHeader || data[0] != kFamilyInet) {
        return false;
    }
    entry.state = read<std::uint16_t>(data + 8);
    bool hasAddress = false;
    std::size_t offset = kNeighbourHeader;
    while (offset + kAttributeHeader <= length) {
        const auto attributeLength = read<std::uint16_t>(data + offset);
        // The top two bits of the type field are flags, so they are masked off before the
        // comparison.
        const auto type =
            static_cast<std::uint16_t>(read<std::uint16_t>(data + offset + 2) & 0x3FFF);
        // A length below the header's 4 bytes could leave the offset where it is and loop for
        // ever. What was parsed before the break still counts.
        if (attributeLength < kAttributeHeader || offset + attributeLength > length) {
            break;
        }
        const std::uint8_t* value = data + offset + kAttributeHeader;
        const std::size_t valueLength = attributeLength - kAttributeHeader;
        if (type == kAttributeDestination && valueLength == 4) {
            // Addresses travel in network order: the bytes 10, 77, 0, 11 become 0x0A4D000B on any
            // host.
            entry.address = (std::uint32_t{value[0]} << 24) | (std::uint32_t{value[1]} << 16) |
                            (std::uint32_t{value[2]} << 8) | std::uint32_t{value[3]};
            hasAddress = true;
        } else if (type == kAttributeHardware && valueLength == entry.hardware.size()) {
            std::memcpy(entry.hardware.data(), value, entry.hardware.size());
            entry.hasHardware = true;
        } else if (type == kAttributeCacheInfo && valueLength >= 12) {
            // The third 32-bit field of the cache information, hence 12 bytes at least.
            entry.updatedAgeCs = read<std::uint32_t>(value + 8);
            entry.hasCacheInfo = true;
        }
        offset += align4(attributeLength);
    }
    return hasAddress;
}

} // namespace

std::vector<NeighbourState> parseNeighbourMessages(const std::uint8_t* data, std::size_t length,
                                                   bool& finished) {
    std::vector<NeighbourState> entries;
    std::size_t offset = 0;
    while (offset + kMessageHeader <= length) {
        const auto messageLength = read<std::uint32_t>(data + offset);
        const auto type = read<std::uint16_t>(data + offset + 4);
        // `finished` is only ever set to true here, never cleared, so the caller must start it at
        // false. Entries gathered before the break are still returned.
        if (messageLength < kMessageHeader || offset + messageLength > length) {
            finished = true; // a broken buffer ends the dump
            break;
        }
        if (type == kMessageDone || type == kMessageError) {
            finished = true;
            break;
        }
        NeighbourState entry;
        if (type == kNewNeighbour &&
            parseNeighbour(data + offset + kMessageHeader, messageLength - kMessageHeader, entry)) {
            entries.push_back(entry);
        }
        offset += align4(messageLength);
    }
    return entries;
}

bool confirmedNeighbour(const NeighbourState& entry) {
    if (!entry.hasHardware) {
        return false;
    }
    if ((entry.state & (kNudReachable | kNudPermanent | kNudNoArp)) != 0) {
        return true;
    }
    // The limit is inclusive: a stale entry changed 300 hundredths of a second ago passes, one of
    // 301 does not, and one without cache information never does.
    return (entry.state & kNudStale) != 0 && entry.hasCacheInfo &&
           entry.updatedAgeCs <= kFreshStaleCs;
}

bool expectedNeighbour(const NeighbourState& entry, const std::array<std::uint8_t, 6>& expected) {
    return entry.hasHardware && entry.hardware == expected &&
           (entry.state & (kNudStale | kNudDelay | kNudProbe)) != 0;
}

} // namespace kestrova
