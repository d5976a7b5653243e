#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrova {

// Echo outcomes in the status codes of the ping (0 reply, 11001..11050 ICMP status codes).
constexpr std::int32_t kEchoReply = 0;
constexpr std::int32_t kEchoTimedOut = 11010;
constexpr std::int32_t kEchoGeneralFailure = 11050;

// The status of an ICMP error message of this type and code.
std::int32_t icmpErrorStatus(std::uint8_t type, std::uint8_t code);

// An ICMP echo request (type 8) with its checksum.
std::vector<std::uint8_t> buildEchoRequest(std::uint16_t id, std::uint16_t sequence,
                                           std::string_view payload);
std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length);

// What one received ICMP message says about our echo request.
struct EchoAnswer {
    enum class Kind { Unrelated, Reply, Error };
    Kind kind = Kind::Unrelated;
    std::int32_t status = kEchoTimedOut; // for Reply and Error
    std::uint32_t offender = 0;          // sender of an Error (host order), when known
};

// Classifies a received message. With an IPv4 header first (raw sockets), the header is skipped
// and names the sender; otherwise `sender` does (the datagram socket's source address). Replies
// match by sequence, by id unless ignoreId (datagram sockets: the kernel chooses the id), and
// only from the pinged address: a raw socket sees every host's replies. Errors match the echo
// request quoted in them, whoever sends them. Addresses in host byte order.
EchoAnswer classifyIcmpMessage(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                               std::uint16_t id, std::uint16_t sequence, bool ignoreId,
                               std::uint32_t pinged, std::uint32_t sender);

// What one message read from the liveness socket (one socket, echoes to many elements) says.
struct EchoMessage {
    enum class Kind { Unrelated, Reply, Error };
    Kind kind = Kind::Unrelated;
    std::uint32_t address = 0; // host order: who replied, or whom the failed request was for
    std::uint16_t id = 0;
    std::uint16_t sequence = 0;
    std::int32_t status = 0; // for an Error: the status code of the ICMP error (11002...)
};

// Reads a received ICMP message. With an IPv4 header first (raw sockets) the header is skipped
// and names the sender; otherwise `sender` (host order) does. An error names the destination of
// the echo request it quotes.
EchoMessage readEchoMessage(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                            std::uint32_t sender);

// The status an ICMP error finally gives. A host unreachable that our own stack reports from our
// own address means the neighbour never answered address resolution: the echo had no reply.
std::int32_t statusOfError(std::int32_t status, std::uint32_t offenderHostOrder,
                           std::uint32_t localSourceHostOrder);

// The outcome that /bin/ping (LC_ALL=C, one request) reports by its output and exit status;
// roundTripMs (whole) and roundTripUs are 0 when the output gives no time.
struct PingProgramOutcome {
    std::int32_t status = kEchoGeneralFailure;
    std::uint32_t roundTripMs = 0;
    std::uint32_t roundTripUs = 0;
    bool hasTime = false;
};
// localSource is the dotted address the request leaves from (for statusOfError's rule).
PingProgramOutcome parsePingProgramOutput(std::string_view output, int exitStatus,
                                          std::string_view localSource);

} // namespace kestrova
