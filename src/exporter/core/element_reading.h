#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// One element of the database as the exporter labels it (texts in UTF-8).
struct ElementIdentity {
    std::string mac;     // "02:4B:56:00:00:0B"
    std::string name;    // without the padding blanks
    std::string role;    // "encoder", "decoder" or "unknown"
    std::string ip;      // as stored
    std::string version; // "ver"
    std::string serial;  // "sn"
    bool sfn = false;    // "sfn" = 1: the element's PTP values mean something
};

// What one scrape learnt of an element.
struct ElementReading {
    ElementIdentity element;
    std::optional<std::vector<std::uint8_t>> statistics; // the statistics reply, when one came
    std::optional<double> roundTripSeconds;              // the echo reply, when one came
    // An encoder's level report, when one came: its positive peak in dBFS as the window reads
    // it (one decimal), minus infinity for a report without a positive sample.
    std::optional<double> peakDbfs = std::nullopt;
};

// The stored "role" ("1" encoder, "2" decoder) as a label value.
std::string roleName(std::string_view storedRole);
// A stored number ("sfn") that equals 1, blanks aside.
bool storedOne(std::string_view stored);
// The element a /probe target names: its MAC text (":" or "-" between the pairs, any letter
// case) or its stored IPv4 address.
bool matchesTarget(const ElementIdentity& element, std::string_view target);

} // namespace kestrova
