#include "flood_datagrams.h"

#include "element_settings.h"
#include "element_wire.h"

#include <algorithm>
#include <string>

namespace kestrova::element {

namespace {

constexpr std::size_t kShortestShort = 4;
constexpr std::size_t kLongestShort = 16;

struct KindName {
    FloodKind kind;
    const char* name;
};
constexpr KindName kKindNames[] = {
    {FloodKind::Random, "random"},      {FloodKind::Foreign, "foreign"},
    {FloodKind::OwnBad, "own-bad"},     {FloodKind::OwnShort, "own-short"},
    {FloodKind::OwnValid, "own-valid"}, {FloodKind::Stats, "stats"},
};

std::uint8_t atLeastTwo(std::mt19937& random) {
    return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(2, 255)(random));
}

} // namespace

std::optional<FloodKind> floodKindFromName(std::string_view name) {
    for (const KindName& entry : kKindNames) {
        if (name == entry.name) {
            return entry.kind;
        }
    }
    return std::nullopt;
}

const char* floodKindName(FloodKind kind) {
    for (const KindName& entry : kKindNames) {
        if (entry.kind == kind) {
            return entry.name;
        }
    }
    return "?";
}

FloodDatagrams::FloodDatagrams(std::uint32_t own, std::vector<std::uint32_t> claims,
                               std::uint32_t seed)
    : m_own(own), m_claims(std::move(claims)), m_random(seed) {}

std::vector<std::uint8_t> FloodDatagrams::validRecord(std::uint32_t address) {
    ElementSettings settings;
    settings.role = m_records++ % 2 ? Role::Decoder : Role::Encoder;
    settings.ip = address;
    settings.gw = (address & settings.mask) | 1u;
    settings.serial = std::uniform_int_distribution<std::uint32_t>(1, 0x7FFFFFFFu)(m_random);
    setName(settings, "FLOOD " + std::to_string(m_records % 100000));
    return encodeFeedback(settings);
}

std::uint32_t FloodDatagrams::foreignAddress() {
    if (!m_claims.empty()) {
        return m_claims[m_nextClaim++ % m_claims.size()];
    }
    std::uniform_int_distribution<std::uint32_t> host(1, 254);
    std::uint32_t address = m_own;
    while (address == m_own) {
        address = (m_own & 0xFFFFFF00u) | host(m_random);
    }
    return address;
}

std::vector<std::uint8_t> FloodDatagrams::next(FloodKind kind) {
    std::uniform_int_distribution<int> byte(0, 255);
    switch (kind) {
    case FloodKind::Random: {
        std::vector<std::uint8_t> data(m_nextRandomLength);
        m_nextRandomLength = (m_nextRandomLength + 1) % (kFloodMaxLength + 1);
        for (std::uint8_t& b : data) {
            b = static_cast<std::uint8_t>(byte(m_random));
        }
        // Random bytes never claim the flooder's own address, so every one of them is a datagram
        // the workstation can drop on its sender alone.
        std::uint8_t own[4];
        putBigEndian32(own, m_own);
        if (data.size() >= 4 && std::equal(own, own + 4, data.begin())) {
            data[0] ^= 0x01;
        }
        return data;
    }
    case FloodKind::Foreign:
        return validRecord(foreignAddress());
    case FloodKind::OwnBad: {
        std::vector<std::uint8_t> record = validRecord(m_own);
        // Each fault fails a check whatever an earlier record left in the decoded fields,
        // because a complete record sets every field the checks read.
        switch (m_nextFault++ % 5) {
        case 0:
            record[16] = atLeastTwo(m_random); // audio input
            break;
        case 1:
            record[17] = atLeastTwo(m_random); // audio type
            break;
        case 2:
            record[18] = atLeastTwo(m_random); // transmission type
            break;
        case 3:
            record[35] = static_cast<std::uint8_t>(
                std::uniform_int_distribution<int>(3, 255)(m_random)); // role
            break;
        default:
            putBigEndian32(record.data() + 36, 0); // serial number
            break;
        }
        return record;
    }
    case FloodKind::OwnShort: {
        std::vector<std::uint8_t> record = validRecord(m_own);
        record.resize(
            std::uniform_int_distribution<std::size_t>(kShortestShort, kLongestShort)(m_random));
        return record;
    }
    case FloodKind::OwnValid:
        return validRecord(m_own);
    case FloodKind::Stats: {
        std::vector<std::uint8_t> data(kStatsRecordLength);
        for (std::uint8_t& b : data) {
            b = static_cast<std::uint8_t>(byte(m_random));
        }
        return data;
    }
    }
    return {};
}

} // namespace kestrova::element
