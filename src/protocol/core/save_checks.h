#pragma once

#include <optional>
#include <string>

namespace kestrova {

// What "Save changes" checks before it sends, as read from the view (or a record plus changes).
struct SaveCheckInput {
    bool elementSelected = false;
    int audioInput = -1, audioType = -1, txType = -1; // list indexes, -1 for no entry
    std::u32string name; // the characters as typed, before they become bytes
    std::string ip, mask, gw, remote;
    bool databaseExists = false;
    // Only the decoder's command carries the routing; with no entry it would send 255.
    bool decoder = false;
    int silDetMode = -1;
    // Where the element is now (its stored record): an address and mask it already has are no
    // move, so the placement rules below do not refuse them (an emulated element on loopback
    // keeps taking its other settings).
    std::string storedIp, storedMask;
};

// The text of the first failing check (without "\rCannot save."), or nullopt when all pass.
// Beyond an empty name and invalid addresses, a name with a character that is no printable
// Latin-1 and a move of the element to an address or mask it cannot be reached at are refused,
// each naming its field.
std::optional<std::string> saveCheckFailure(const SaveCheckInput& input);

} // namespace kestrova
