#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova::element {

enum class Role : std::uint8_t { Unknown = 0, Encoder = 1, Decoder = 2 };

// Everything the emulated element reports and acts on; configuration commands, attenuation and
// set-delay commands change it, and the test control channel may change any of it.
struct ElementSettings {
    Role role = Role::Encoder;
    std::array<std::uint8_t, 16> name{}; // blank padded, as the element stores it
    std::uint32_t serial = 1000;
    std::uint8_t verMajor = 3;
    std::uint8_t verMinor = 49;
    bool sfn = false;
    bool lowLatency = false;

    // Addresses in host byte order.
    std::uint32_t ip = 0;
    std::uint32_t mask = 0xFFFFFF00u;
    std::uint32_t gw = 0;
    std::uint32_t remote = 0xEFFFFFEFu; // 239.255.255.239
    std::uint8_t input = 0;
    std::uint8_t type = 1;
    std::uint8_t tx = 1;
    std::uint8_t buffer = 10;
    std::uint8_t atten = 255;
    std::uint8_t sdm = 0;
    std::uint8_t sdl = 37;
    std::uint8_t sdt = 43;

    // Diagnostics protocol.
    std::int32_t additionalDelayNs = 0;
    bool autoServo = false;
    std::int32_t latencyNs = 150000; // base of the measured network latency

    // Level reports: peak of the test tone in dBFS, or no tone at all.
    std::optional<double> toneDbfs = -6.0;
    int levelBytes = 1203;

    // Answers go to this broadcast address (host byte order) instead of to the sender; 0: off.
    std::uint32_t answerBroadcast = 0;

    // Fault injection.
    int answerDelayMs = 0;
    double dropRate = 0.0;
    int shortRecord = -1; // -1: the whole record
    bool corruptRecord = false;
    bool duplicate = false;
    bool badRole = false;
    bool badSerial = false;
    bool noArp = false;
    bool silent = false;
    // The element's namespace answers no ICMP echo (with --interface only: the sysctl is the
    // namespace's own).
    bool ignoreEcho = false;
};

// The 16 name bytes from a text: Latin-1 bytes, blank padded; false when longer than 16.
bool setName(ElementSettings& settings, const std::string& latin1);
std::string nameText(const ElementSettings& settings); // trailing blanks removed

std::string addressText(std::uint32_t hostOrder);
std::optional<std::uint32_t> parseAddress(const std::string& text);
// Leading one bits of a mask (24 for 255.255.255.0); non-contiguous masks count their ones.
int prefixLength(std::uint32_t mask);

} // namespace kestrova::element
