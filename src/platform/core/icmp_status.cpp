/*
 * Builds ICMP echo requests and turns what comes back, as packets or as the text of the ping
 * program, into one set of status codes. classifyIcmpMessage checks a message against one expected
 * request, while readEchoMessage reports the address, id and sequence and leaves the matching to
 * its caller. Both step over an IPv4 header with ipHeaderLength, find the request quoted inside an
 * error and get its status from icmpErrorStatus. statusOfError adjusts such a status by its
 * sender, a rule parsePingProgramOutput applies to text. No state is kept between calls.
 */
#include "platform/core/icmp_status.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace kestrova {

namespace {

constexpr std::uint8_t kEchoReplyType = 0;
constexpr std::uint8_t kDestinationUnreachable = 3;
constexpr std::uint8_t kSourceQuench = 4;
constexpr std::uint8_t kEchoRequestType = 8;
constexpr std::uint8_t kTimeExceeded = 11;
constexpr std::uint8_t kParameterProblem = 12;
constexpr std::uint8_t kProtocolIcmp = 1;

// ICMP and IPv4 fields are big-endian; building the value from single bytes works on any host byte
// order and at odd addresses.
std::uint16_t read16(const std::uint8_t* data) {
    return static_cast<std::uint16_t>((data[0] << 8) | data[1]);
}

std::uint32_t read32(const std::uint8_t* data) {
    return (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
           (std::uint32_t{data[2]} << 8) | data[3];
}

constexpr std::size_t kIcmpHeader = 8;

// Length of the IPv4 header at data, or 0 when there is none.
std::size_t ipHeaderLength(const std::uint8_t* data, std::size_t length) {
    if (length < 20 || (data[0] >> 4) != 4) {
        return 0;
    }
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes, 0x46 gives 24 with
    // options.
    const std::size_t header = std::size_t{data[0] & 0x0Fu} * 4;
    return header >= 20 && header <= length ? header : 0;
}

} // namespace

std::int32_t icmpErrorStatus(std::uint8_t type, std::uint8_t code) {
    switch (type) {
    case kDestinationUnreachable:
        switch (code) {
        case 0:  // network
        case 6:  // network unknown
        case 9:  // network administratively prohibited
        case 11: // network for this type of service
            return 11002;
        case 2:
            return 11004;
        case 3:
            return 11005;
        case 4:
            return 11009; // fragmentation needed
        case 5:
            return 11012; // source route failed
        default:
            return 11003; // host, host unknown, host prohibited, and the rest
        }
    case kTimeExceeded:
        // Code 1 is a fragment reassembly that ran out of time; the other codes are treated as an
        // expired time to live.
        return code == 1 ? 11014 : 11013;
    case kParameterProblem:
        return 11015;
    case kSourceQuench:
        return 11016;
    default:
        return kEchoGeneralFailure;
    }
}

std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        sum += read16(data + i);
    }
    // An odd last byte counts as the high half of a word whose low half is zero.
    if (length % 2 != 0) {
        sum += static_cast<std::uint32_t>(data[length - 1]) << 8;
    }
    // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000 and then 0x0001.
    while (sum >> 16) {
        sum = (sum & 0xFFFFu) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

std::vector<std::uint8_t> buildEchoRequest(std::uint16_t id, std::uint16_t sequence,
                                           std::string_view payload) {
    std::vector<std::uint8_t> packet(8 + payload.size(), 0);
    packet[0] = kEchoRequestType;
    packet[4] = static_cast<std::uint8_t>(id >> 8);
    packet[5] = static_cast<std::uint8_t>(id);
    packet[6] = static_cast<std::uint8_t>(sequence >> 8);
    packet[7] = static_cast<std::uint8_t>(sequence);
    for (std::size_t i = 0; i < payload.size(); ++i) {
        packet[8 + i] = static_cast<std::uint8_t>(payload[i]);
    }
    // The checksum comes last because it covers the whole packet, with its own two bytes still
    // zero. With id 1, sequence 1 and no payload the sum is 0x0800 + 1 + 1 = 0x0802, so 0xF7FD is
    // stored.
    const std::uint16_t checksum = internetChecksum(packet.data(), packet.size());
    packet[2] = static_cast<std::uint8_t>(checksum >> 8);
    packet[3] = static_cast<std::uint8_t>(checksum);
    return packet;
}

EchoAnswer classifyIcmpMessage(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                               std::uint16_t id, std::uint16_t sequence, bool ignoreId,
                               std::uint32_t pinged, std::uint32_t sender) {
    if (withIpHeader) {
        const std::size_t header = ipHeaderLength(data, length);
        // A nonzero header length also proves that at least 20 bytes are present, so the protocol
        // at offset 9 and the source address at 12 to 15 can be read.
        if (header == 0 || data[9] != kProtocolIcmp) {
            return {};
        }
        sender = (std::uint32_t{data[12]} << 24) | (std::uint32_t{data[13]} << 16) |
                 (std::uint32_t{data[14]} << 8) | std::uint32_t{data[15]};
        data += header;
        length -= header;
    }
    if (length < 8) {
        return {};
    }
    // Reads up to offset 7 of an echo header, so the caller must have made sure of eight bytes;
    // both uses below come after such a check.
    const auto matches = [&](const std::uint8_t* echo) {
        return read16(echo + 6) == sequence && (ignoreId || read16(echo + 4) == id);
    };
    const std::uint8_t type = data[0];
    if (type == kEchoReplyType) {
        return matches(data) && sender == pinged
                   ? EchoAnswer{EchoAnswer::Kind::Reply, kEchoReply, 0}
                   : EchoAnswer{};
    }
    // Other types end here, among them echo requests, which a raw socket can also see, for
    // instance when the host pings itself.
    if (type != kDestinationUnreachable && type != kSourceQuench && type != kTimeExceeded &&
        type != kParameterProblem) {
        return {};
    }
    // The error quotes the IPv4 header of our request and its first 8 bytes.
    const std::uint8_t* quoted = data + 8;
    const std::size_t quotedLength = length - 8;
    const std::size_t quotedHeader = ipHeaderLength(quoted, quotedLength);
    // The quote may be cut short, so the eight bytes after its header, which hold the id and
    // sequence, must be there before they are compared.
    if (quotedHeader == 0 || quoted[9] != kProtocolIcmp || quotedLength < quotedHeader + 8) {
        return {};
    }
    const std::uint8_t* echo = quoted + quotedHeader;
    if (echo[0] != kEchoRequestType || !matches(echo)) {
        return {};
    }
    // Type and code come from the outer message, not from the quoted request. The sender is not
    // compared with the pinged address, since a router on the way may report the error.
    return {EchoAnswer::Kind::Error, icmpErrorStatus(type, data[1]), sender};
}

std::int32_t statusOfError(std::int32_t status, std::uint32_t offenderHostOrder,
                           std::uint32_t localSourceHostOrder) {
    // An offender of 0 means the sender is unknown, so it must not count as equal to a local
    // address that is 0 as well.
    if (status == 11003 && offenderHostOrder != 0 && offenderHostOrder == localSourceHostOrder) {
        return kEchoTimedOut;
    }
    return status;
}

PingProgramOutcome parsePingProgramOutput(std::string_view output, int exitStatus,
                                          std::string_view localSource) {
    PingProgramOutcome outcome;
    const std::size_t time = output.find(" time=");
    if (time != std::string_view::npos) {
        // strtod needs a terminated string, which a string_view does not promise, so a short piece
        // after the six characters of the label is copied.
        const std::string number(output.substr(time + 6, 16));
        char* end = nullptr;
        const double ms = std::strtod(number.c_str(), &end);
        // If no number was read, end stays at the start of the text and the outcome keeps hasTime
        // false.
        if (end != number.c_str() && ms >= 0.0) {
            // A time of 12.7 ms gives 12 whole milliseconds and 12700 microseconds; 0.345 ms gives
            // 0 and 345.
            outcome.roundTripMs = static_cast<std::uint32_t>(std::floor(ms));
            outcome.roundTripUs = static_cast<std::uint32_t>(std::lround(ms * 1000.0));
            outcome.hasTime = true;
        }
    }
    if (exitStatus == 0) {
        outcome.status = kEchoReply;
        return outcome;
    }
    // A time may have been parsed above, but a failed run must not report one.
    outcome.hasTime = false;
    outcome.roundTripMs = 0;
    outcome.roundTripUs = 0;
    // The texts iputils prints for an ICMP error answer; specific ones before the general.
    static const std::array<std::pair<std::string_view, std::int32_t>, 13> errors = {{
        {"Destination Protocol Unreachable", 11004},
        {"Destination Port Unreachable", 11005},
        {"Frag needed", 11009},
        {"Source Route Failed", 11012},
        {"Frag reassembly time exceeded", 11014},
        {"Time to live exceeded", 11013},
        {"Parameter problem", 11015},
        {"Source Quench", 11016},
        {"Destination Net", 11002},
        {"Destination Host", 11003},
        {"Source Host Isolated", 11003},
        {"Packet filtered", 11003},
        {"Precedence", 11003},
    }};
    for (const auto& [text, status] : errors) {
        if (output.find(text) != std::string_view::npos) {
            // "From <address> icmp_seq=1 Destination Host Unreachable" names the error's sender.
            const std::string ownLine = "From " + std::string(localSource) + " ";
            const bool fromOwnStack =
                !localSource.empty() && output.find(ownLine) != std::string_view::npos;
            outcome.status = status == 11003 && fromOwnStack ? kEchoTimedOut : status;
            return outcome;
        }
    }
    // ping exits with 1 when no reply came and with another nonzero value for other errors.
    outcome.status = exitStatus == 1 ? kEchoTimedOut : kEchoGeneralFailure;
    return outcome;
}

EchoMessage readEchoMessage(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                            std::uint32_t sender) {
    // The early returns below hand this back with its default kind, Unrelated, so callers must
    // look at kind before the other fields.
    EchoMessage message;
    if (withIpHeader) {
        const std::size_t header = ipHeaderLength(data, length);
        if (header == 0) {
            return message;
        }
        sender = read32(data + 12);
        data += header;
        length -= header;
    }
    if (length < kIcmpHeader) {
        return message;
    }
    const std::uint8_t type = data[0];
    if (type == kEchoReplyType) {
        message.kind = EchoMessage::Kind::Reply;
        message.address = sender;
        message.id = read16(data + 4);
        message.sequence = read16(data + 6);
        return message;
    }
    if (type == kEchoRequestType) {
        return message;
    }
    // An error quotes the IPv4 header of our request and the first eight bytes of its ICMP part.
    const std::uint8_t* quoted = data + kIcmpHeader;
    const std::size_t quotedLength = length - kIcmpHeader;
    const std::size_t quotedHeader = ipHeaderLength(quoted, quotedLength);
    // The first byte after the quoted IPv4 header is the ICMP type; the message is dropped unless
    // that is an echo request with its eight bytes complete.
    if (quotedHeader == 0 || quotedLength < quotedHeader + kIcmpHeader ||
        quoted[quotedHeader] != kEchoRequestType) {
        return message;
    }
    message.kind = EchoMessage::Kind::Error;
    // Offset 16 of the quoted header is the destination, the element that was pinged. The sender
    // would be wrong here, as it may be a router or this host.
    message.address = read32(quoted + 16);
    message.id = read16(quoted + quotedHeader + 4);
    message.sequence = read16(quoted + quotedHeader + 6);
    message.status = icmpErrorStatus(type, data[1]);
    return message;
}

} // namespace kestrova
