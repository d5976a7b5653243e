#pragma once

#include "protocol/core/config_command.h"
#include "session/core/element_store.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Reads one key of the element's nms.ini section, with the default for a missing key.
using RecordReader = std::function<std::string(const char* key, const std::string& fallback)>;
// The reader of a record read from the store.
RecordReader recordReader(const StoredRecord& record);

// An element's settings as the element view shows them after selecting its record: the view the
// configuration command is built from, the role caption that chooses its form, and what the
// view shows besides. Settings that do not apply to the role keep their initial values.
struct StoredConfig {
    ConfigView view;
    std::string elementType; // "ENCODER", "DECODER" or "UNKNOWN"
    int bufferMaximum = 22;
    int attenuation = 0; // a decoder's step as stored (the view raises a step below its range)
    std::string version; // "ver" as shown ("2.00" when missing)
    std::string serial;  // "sn"
};

StoredConfig storedConfig(const RecordReader& read, int bufferMaximum);
// The operation every reader of an element's settings shares (the element view, kestrova-cli
// set, the event log's record of a sent configuration): the record read into a typed
// configuration, with each key's default and the controls' ranges.
StoredConfig readStoredConfig(const StoredRecord& record, int bufferMaximum);

// The keys a change may name, in the order they are applied.
inline constexpr std::string_view kSettableKeys[] = {"name",   "ip",    "mask", "gw",  "tx",
                                                     "remote", "input", "type", "sfn", "buf",
                                                     "sdm",    "sdl",   "sdt",  "llo"};

// One key=value change, as the operator's edit of the control would make it. A transmission
// type changed on an encoder brings the stored multicast group or decoder address into the
// remote field, as the window does. Returns the reason when the key or value is refused.
std::optional<std::string> applyChange(StoredConfig& config, std::string_view key,
                                       std::string_view value, const RecordReader& read);

} // namespace kestrova
