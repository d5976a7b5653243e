#pragma once

#include <string_view>

namespace kestrova {

// What a key reads as when an element's record lacks it: one table for the window, kestrova-cli
// and the exporter. A key not listed reads as the empty text.
struct StoredKeyDefault {
    std::string_view key;
    std::string_view text;
};

inline constexpr StoredKeyDefault kStoredKeyDefaults[] = {
    {"multi", "239.255.255.239"}, // multicast group (a decoder's, or a multicast encoder's)
    {"remote", "192.168.1.91"},   // decoder address of a unicast encoder
    {"att", "0"},                 // attenuation step
    {"buf", "1"},                 // buffer step
    {"sdm", "0"},                 // silence detection mode
    {"sdl", "37"},                // silence threshold step
    {"sdt", "43"},                // silence timeout step
    {"sfn", "0"},                 // single-frequency network
    {"llo", "0"},                 // low latency
    {"ver", "2.00"},              // version, as the view shows it
    {"bound", "0"},               // index of the bound encoder in the element list
    {"dly", "0"},                 // additional delay in 100 ns steps (SFN adjustment)
    {"srv", "0"},                 // auto servo (SFN adjustment)
};

constexpr std::string_view storedKeyDefault(std::string_view key) {
    for (const StoredKeyDefault& entry : kStoredKeyDefaults) {
        if (entry.key == key) {
            return entry.text;
        }
    }
    return {};
}

// The most keys this system writes into one element's section: the 19 a discovery or a
// confirmed configuration writes, and the two the SFN adjustment adds.
constexpr int kMaxSectionKeys = 21;
// Loading refuses a section holding more keys than the program ever writes.
constexpr bool tooManyKeysToLoad(int keyCount) {
    return keyCount > kMaxSectionKeys;
}
// A confirmed reply is not stored into a section that already holds as many keys as allowed.
constexpr bool tooManyKeysToStore(int keyCount) {
    return keyCount >= kMaxSectionKeys;
}

} // namespace kestrova
