/*
 * Lists the differences between two views as key, old text and new text, going through the fields
 * in a fixed order and adding nothing for equal ones. An empty result therefore means that no
 * compared setting differs.
 */
#include "protocol/core/config_changes.h"

#include "protocol/core/name_text.h"

#include <string_view>

namespace kestrova {

namespace {

// Names pass through Pad_Name, as they do when the command is built, so two names that would be
// sent alike are not reported as a change. A name of blanks only becomes empty.
std::string trimmedName(std::string_view name) {
    std::string padded = Pad_Name(name);
    while (!padded.empty() && padded.back() == ' ') {
        padded.pop_back();
    }
    return padded;
}

void compare(std::vector<FieldChange>& changes, const char* key, const std::string& before,
             const std::string& after) {
    if (before != after) {
        changes.push_back({key, before, after});
    }
}

// The flags sfn and lowLatency also come here, as a bool converts to int: switching one on is
// reported as "0" to "1".
void compare(std::vector<FieldChange>& changes, const char* key, int before, int after) {
    compare(changes, key, std::to_string(before), std::to_string(after));
}

} // namespace

std::vector<FieldChange> configChanges(const ConfigView& stored, const ConfigView& sent,
                                       ConfigForm form) {
    std::vector<FieldChange> changes;
    compare(changes, "ip", stored.ip, sent.ip);
    compare(changes, "mask", stored.mask, sent.mask);
    compare(changes, "gw", stored.gw, sent.gw);
    compare(changes, "remote", stored.remote, sent.remote);
    compare(changes, "input", stored.audioInput, sent.audioInput);
    compare(changes, "type", stored.audioType, sent.audioType);
    compare(changes, "tx", stored.txType, sent.txType);
    compare(changes, "sfn", stored.sfn, sent.sfn);
    compare(changes, "name", trimmedName(stored.name), trimmedName(sent.name));
    // Only the decoder command has bytes for these four; for an encoder a difference would be
    // reported but not sent.
    if (form == ConfigForm::Decoder) {
        compare(changes, "buf", stored.buffer, sent.buffer);
        compare(changes, "sdm", stored.silDetMode, sent.silDetMode);
        compare(changes, "sdl", stored.silDetLevel, sent.silDetLevel);
        compare(changes, "sdt", stored.silDetTime, sent.silDetTime);
    }
    compare(changes, "llo", stored.lowLatency, sent.lowLatency);
    return changes;
}

} // namespace kestrova
