/*
 * Checks how an echo request is built and how whatever comes back is turned into one numeric
 * status. Answers arrive by three routes: ICMP messages with an IPv4 header in front, ICMP
 * messages without one, and the printed output of a ping program. Small builders put the packets
 * together byte by byte, so each case controls the id, sequence, sender and quoted packet that the
 * matching depends on. Status 0 is a reply and 11010 means that none came.
 */
#include "platform/core/icmp_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

using Kind = EchoAnswer::Kind;
using Bytes = std::vector<std::uint8_t>;

// Several codes share a status: 3/0 and 3/6 both give 11002, while 3/1, 3/7 and 3/13 give 11003.
// Types 4 and 5 have results of their own.
TEST(IcmpErrorStatus, MapsTypeAndCodeToStatus) {
    struct Case {
        std::uint8_t type, code;
        std::int32_t status;
    };
    const Case cases[] = {
        {3, 0, 11002},  {3, 1, 11003},  {3, 2, 11004},  {3, 3, 11005},  {3, 4, 11009},
        {3, 5, 11012},  {3, 6, 11002},  {3, 7, 11003},  {3, 13, 11003}, {11, 0, 11013},
        {11, 1, 11014}, {12, 0, 11015}, {12, 2, 11015}, {4, 0, 11016},  {5, 1, 11050},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(icmpErrorStatus(c.type, c.code), c.status)
            << "type " << int(c.type) << " code " << int(c.code);
    }
}

TEST(EchoRequest, CarriesIdSequencePayloadAndChecksum) {
    const Bytes packet = buildEchoRequest(0x1234, 1, "hello");
    // The checksum adds 16-bit words, with the odd last byte padded by a zero: 0800 + 1234 + 0001
    // + 6865 + 6C6C + 6F00 is 15E06, the carry folds in to 5E07, and its complement is A1F8.
    const Bytes expected = {0x08, 0x00, 0xA1, 0xF8, 0x12, 0x34, 0x00,
                            0x01, 'h',  'e',  'l',  'l',  'o'};
    EXPECT_EQ(packet, expected);
    // A correct checksum makes the sum over the whole message come out as zero.
    EXPECT_EQ(internetChecksum(packet.data(), packet.size()), 0);
}

// An IPv4 header of 20 bytes for the given protocol.
Bytes ipHeader(std::uint8_t protocol) {
    Bytes header(20, 0);
    // Version 4 and a header of five 32-bit words, which makes the 20 bytes above.
    header[0] = 0x45;
    // 1 stands for ICMP and 17 for UDP.
    header[9] = protocol;
    return header;
}

Bytes reply(std::uint16_t id, std::uint16_t sequence) {
    Bytes message = buildEchoRequest(id, sequence, "hello");
    // Only the type changes, from 8 for a request to 0 for a reply; the checksum bytes stay those
    // of the request.
    message[0] = 0;
    return message;
}

// An ICMP error quoting our request (or another packet).
Bytes error(std::uint8_t type, std::uint8_t code, const Bytes& quotedPacket) {
    // Type and code, then six zero bytes to complete the 8-byte ICMP header; the quoted packet
    // starts right after it.
    Bytes message = {type, code, 0, 0, 0, 0, 0, 0};
    message.insert(message.end(), quotedPacket.begin(), quotedPacket.end());
    return message;
}

Bytes quotedEcho(std::uint16_t id, std::uint16_t sequence) {
    Bytes packet = ipHeader(1);
    const Bytes echo = buildEchoRequest(id, sequence, "hello");
    // Eight bytes are enough to recognise the request, since the id and sequence are its bytes 4
    // to 7.
    packet.insert(packet.end(), echo.begin(), echo.begin() + 8);
    return packet;
}

Bytes withIp(const Bytes& icmp) {
    Bytes packet = ipHeader(1);
    packet[12] = 10; // sent by 10.77.0.1
    packet[13] = 77;
    // Byte 14 is left at zero, which is the third octet of the address.
    packet[15] = 1;
    packet.insert(packet.end(), icmp.begin(), icmp.end());
    return packet;
}

// Each message is held against the request with id 0x1234 and sequence 5 sent to 10.77.0.1. A
// message that fails to match is Unrelated, not an error, so other traffic cannot end the wait for
// the real answer.
TEST(ClassifyIcmpMessage, MatchesOurRequestOnly) {
    constexpr std::uint32_t pinged = 0x0A4D0001; // 10.77.0.1, the sender withIp() writes
    constexpr std::uint32_t stranger = 0x0A4D00F0;
    struct Case {
        const char* what;
        Bytes message;
        bool withIpHeader;
        // Set in the cases without an IP header, where replies carry id 0x77 and still match;
        // sequence and sender then have to tell them apart.
        bool ignoreId;
        // Zero in the cases with an IP header, where the sender is read from the packet itself.
        std::uint32_t sender; // the datagram socket's source address
        Kind kind;
        std::int32_t status;
    };
    const Bytes udpQuoted = [] {
        Bytes packet = ipHeader(17);
        // 20 bytes of IP header and 8 of UDP header, as long as a quoted echo but of the wrong
        // protocol.
        packet.resize(28, 0);
        return packet;
    }();
    const Bytes fromStranger = [] {
        Bytes packet = withIp(reply(0x1234, 5));
        packet[15] = 0xF0;
        return packet;
    }();
    const Case cases[] = {
        {"datagram reply", reply(0x77, 5), false, true, pinged, Kind::Reply, 0},
        {"datagram reply, other sequence", reply(0x77, 6), false, true, pinged, Kind::Unrelated,
         11010},
        {"datagram reply from another host", reply(0x77, 5), false, true, stranger, Kind::Unrelated,
         11010},
        {"raw reply", withIp(reply(0x1234, 5)), true, false, 0, Kind::Reply, 0},
        {"raw reply, other id", withIp(reply(0x1235, 5)), true, false, 0, Kind::Unrelated, 11010},
        {"raw reply from another host", fromStranger, true, false, 0, Kind::Unrelated, 11010},
        {"raw echo request", withIp(buildEchoRequest(0x1234, 5, "hello")), true, false, 0,
         Kind::Unrelated, 11010},
        {"host unreachable", withIp(error(3, 1, quotedEcho(0x1234, 5))), true, false, 0,
         Kind::Error, 11003},
        {"time exceeded", withIp(error(11, 0, quotedEcho(0x1234, 5))), true, false, 0, Kind::Error,
         11013},
        {"error for another request", withIp(error(3, 1, quotedEcho(0x1234, 4))), true, false, 0,
         Kind::Unrelated, 11010},
        {"error for a UDP datagram", withIp(error(3, 3, udpQuoted)), true, false, 0,
         Kind::Unrelated, 11010},
        {"truncated reply", Bytes{0, 0, 0, 0, 0, 0x77}, false, true, pinged, Kind::Unrelated,
         11010},
        {"raw packet that is not ICMP",
         [] {
             Bytes packet = ipHeader(17);
             packet.resize(40, 0);
             return packet;
         }(),
         true, false, 0, Kind::Unrelated, 11010},
    };
    for (const Case& c : cases) {
        const EchoAnswer answer =
            classifyIcmpMessage(c.message.data(), c.message.size(), c.withIpHeader, 0x1234, 5,
                                c.ignoreId, pinged, c.sender);
        EXPECT_EQ(answer.kind, c.kind) << c.what;
        // An unrelated message has no outcome, so the status in its row is not compared.
        if (answer.kind != Kind::Unrelated) {
            EXPECT_EQ(answer.status, c.status) << c.what;
        }
        if (answer.kind == Kind::Error) {
            EXPECT_EQ(answer.offender, 0x0A4D0001u) << c.what; // the error's IPv4 source
        }
    }
}

// Our own stack reports an unreachable host when a neighbour stays silent, which amounts to no
// reply. Only 11003 is changed, and only when the sender is known and is ourselves; two unknown
// addresses of 0 do not count as equal.
TEST(StatusOfError, HostUnreachableFromOurOwnAddressIsNoReply) {
    constexpr std::uint32_t own = 0x0A4D0002;    // 10.77.0.2
    constexpr std::uint32_t router = 0x0A4D0001; // 10.77.0.1
    EXPECT_EQ(statusOfError(11003, own, own), 11010);
    EXPECT_EQ(statusOfError(11003, router, own), 11003);
    EXPECT_EQ(statusOfError(11003, 0, 0), 11003); // sender unknown
    EXPECT_EQ(statusOfError(11002, own, own), 11002);
}

TEST(PingProgramOutput, GivesStatusAndTime) {
    struct Case {
        std::string output;
        int exitStatus;
        std::int32_t status;
        std::uint32_t roundTripMs;
        std::uint32_t roundTripUs;
        // Tells a time that rounds down to 0 ms from no time at all: 0.093 ms gives 0 ms and 93 µs
        // with this set, while a reply line without a time gives zeros with it unset.
        bool hasTime;
    };
    const Case cases[] = {
        {"64 bytes from 10.77.0.11: icmp_seq=1 ttl=64 time=12.7 ms\n", 0, 0, 12, 12700, true},
        {"64 bytes from 10.77.0.11: icmp_seq=1 ttl=64 time=0.093 ms\n", 0, 0, 0, 93, true},
        {"13 bytes from 10.77.0.11: icmp_seq=1 ttl=64\n", 0, 0, 0, 0, false},
        // Our own stack reports a neighbour that never answered: no reply, not an error.
        {"From 10.77.0.2 icmp_seq=1 Destination Host Unreachable\n", 1, 11010, 0, 0, false},
        {"From 10.77.0.1 icmp_seq=1 Destination Host Unreachable\n", 1, 11003, 0, 0, false},
        {"From 10.0.0.1 icmp_seq=1 Destination Net Unreachable\n", 1, 11002, 0, 0, false},
        {"From 10.0.0.1 icmp_seq=1 Destination Port Unreachable\n", 1, 11005, 0, 0, false},
        {"From 10.0.0.1 icmp_seq=1 Time to live exceeded\n", 1, 11013, 0, 0, false},
        {"From 10.0.0.1 icmp_seq=1 Frag reassembly time exceeded\n", 1, 11014, 0, 0, false},
        {"From 10.0.0.1 icmp_seq=1 Destination Net Prohibited\n", 1, 11002, 0, 0, false},
        {"1 packets transmitted, 0 received, 100% packet loss\n", 1, 11010, 0, 0, false},
        {"ping: socket: Operation not permitted\n", 2, 11050, 0, 0, false},
    };
    for (const Case& c : cases) {
        const PingProgramOutcome outcome =
            parsePingProgramOutput(c.output, c.exitStatus, "10.77.0.2");
        EXPECT_EQ(outcome.status, c.status) << c.output;
        EXPECT_EQ(outcome.roundTripMs, c.roundTripMs) << c.output;
        EXPECT_EQ(outcome.roundTripUs, c.roundTripUs) << c.output;
        EXPECT_EQ(outcome.hasTime, c.hasTime) << c.output;
    }
}

} // namespace
} // namespace kestrova
