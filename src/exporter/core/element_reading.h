#pragma once

#include "session/core/element_store.h"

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
    // Why the element was not asked at all: its stored address is no unicast address of another
    // host (the label of destinationFaultLabel); it is then down with this reason.
    std::optional<std::string> refusal = std::nullopt;
};

// The stored "role" as a label value: "encoder", "decoder" or "unknown", read as the window reads
// it (the one stored-number reader, so "1.0" or "+1" is an encoder there and here).
std::string roleName(std::string_view storedRole);
// A stored number ("sfn") that equals 1, as the window reads it.
bool storedOne(std::string_view stored);
// An element's record as the exporter labels it (texts from 8-bit to UTF-8, white space around
// them removed; a key the record lacks gives an empty label).
ElementIdentity readIdentity(const StoredRecord& record);
// Every record of a listing, in file order.
std::vector<ElementIdentity> readIdentities(const StoredRecords& records);
// The element a /probe target names: its MAC text (":" or "-" between the pairs, any letter
// case) or its stored IPv4 address.
bool matchesTarget(const ElementIdentity& element, std::string_view target);

} // namespace kestrova
