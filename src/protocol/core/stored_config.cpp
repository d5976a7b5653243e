/*
 * Turns the stored text of one element's record into typed settings, then checks and applies
 * single edits to them. Reading reports no errors: numbers that are missing or unreadable fall
 * back, and list indexes and decoder ranges are forced into what the controls can hold. Editing is
 * strict: applyChange returns a reason and leaves the configuration as it was. Edits rely on the
 * role caption and buffer maximum that storedConfig puts into StoredConfig, so it has to run
 * first.
 */
#include "protocol/core/stored_config.h"

#include "element/core/stored_keys.h"
#include "element/core/stored_value.h"
#include "protocol/core/address_text.h"

#include <algorithm>
#include <charconv>

namespace kestrova {

namespace {

constexpr std::size_t kNameLength = 16;    // txtElementName
constexpr std::size_t kAddressLength = 15; // the address fields
constexpr int kThresholdMinimum = 1, kThresholdMaximum = 154;
constexpr int kTimeoutMinimum = 1, kTimeoutMaximum = 220;
constexpr int kSilDetModes = 3;

// A stored list index: no number gives the fallback, an index outside the list no entry (-1).
int listIndex(const std::string& text, int fallback, int entries) {
    // With 2 entries, "1" stays 1 and "2" becomes -1. The fallback passes through the same test.
    const int index = storedInteger(text).value_or(fallback);
    return index < -1 || index >= entries ? -1 : index;
}

// The stored text, or the key's default when the record lacks it.
std::string text(const RecordReader& read, const char* key) {
    return read(key, std::string(storedKeyDefault(key)));
}

// The stored number; a missing key or a text that holds no number reads as the key's default.
int number(const RecordReader& read, const char* key) {
    return storedIntegerOf(key, text(read, key));
}

// Only a type above 0 reads "multi"; 0 and the unselected -1 both read "remote".
std::string remoteFor(const RecordReader& read, int txType) {
    return text(read, txType > 0 ? "multi" : "remote");
}

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so "12x" yields 12 and is refused
    // only by the end check. A leading space or plus sign and a number too large for int are
    // refused too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string rangeText(int minimum, int maximum) {
    return "not a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
}

} // namespace

RecordReader recordReader(const StoredRecord& record) {
    // The reader refers to the record without copying it, so the record must outlive the reader.
    return [&record](const char* key, const std::string& fallback) {
        return record.value(key, fallback);
    };
}

StoredConfig storedConfig(const RecordReader& read, int bufferMaximum) {
    StoredConfig config;
    // Kept for applyChange, which holds a new "buf" to the same limit. It must not be negative, or
    // the clamp of the buffer gets reversed bounds.
    config.bufferMaximum = bufferMaximum;
    ConfigView& v = config.view;
    v.name = text(read, "name");
    v.ip = text(read, "ip");
    v.mask = text(read, "mask");
    v.gw = text(read, "gw");
    v.audioInput = listIndex(text(read, "input"), -1, 2);
    v.audioType = listIndex(text(read, "type"), -1, 2);
    v.txType = listIndex(text(read, "tx"), -1, 2);
    config.version = text(read, "ver");
    // A role reads as a number only when the whole text is one ("1.0" is, "1x" is not).
    const Role role = roleFromNumber(storedValue(text(read, "role")));
    config.elementType = roleCaption(role);
    if (role == Role::Decoder) {
        v.remote = text(read, "multi");
        config.attenuation = number(read, "att");
        // A stored number beyond either end is moved to that end: with a maximum of 22, "30" reads
        // as 22.
        v.buffer = std::clamp(number(read, "buf"), 0, bufferMaximum);
        v.silDetLevel =
            std::clamp(std::max(number(read, "sdl"), 1), kThresholdMinimum, kThresholdMaximum);
        v.silDetTime =
            std::clamp(std::max(number(read, "sdt"), 1), kTimeoutMinimum, kTimeoutMaximum);
        // Text without a number selects mode 0 here, unlike the lists above, which fall to -1; a
        // stored 3 still gives -1.
        v.silDetMode = listIndex(text(read, "sdm"), 0, kSilDetModes);
    } else {
        // Depends on v.txType, so the type has to be read before this branch.
        v.remote = remoteFor(read, v.txType);
    }
    config.serial = text(read, "sn");
    // Exactly 1 turns a flag on; a stored 2 reads as off.
    v.sfn = number(read, "sfn") == 1;
    v.lowLatency = number(read, "llo") == 1;
    return config;
}

StoredConfig readStoredConfig(const StoredRecord& record, int bufferMaximum) {
    return storedConfig(recordReader(record), bufferMaximum);
}

std::optional<std::string> applyChange(StoredConfig& config, std::string_view key,
                                       std::string_view value, const RecordReader& read) {
    ConfigView& v = config.view;
    const auto address = [&](std::string& field) -> std::optional<std::string> {
        if (value.size() > kAddressLength || !Validate_IP(value)) {
            return "not an IPv4 address";
        }
        field = std::string(value);
        return std::nullopt;
    };
    // Hides the file-level number(), which replaces bad text with a default; here bad text is
    // refused and the field keeps its value.
    const auto number = [&](int& field, int minimum, int maximum) -> std::optional<std::string> {
        const std::optional<int> parsed = wholeNumber(value);
        if (!parsed || *parsed < minimum || *parsed > maximum) {
            return rangeText(minimum, maximum);
        }
        field = *parsed;
        return std::nullopt;
    };
    const auto flag = [&](bool& field) -> std::optional<std::string> {
        int parsed = 0;
        // Parsed into a local first, so "2" returns the 0 to 1 range text and the bool stays
        // untouched.
        if (auto error = number(parsed, 0, 1)) {
            return error;
        }
        field = parsed == 1;
        return std::nullopt;
    };
    const bool decoder = config.elementType == "DECODER";
    const auto decoderOnly = [&]() -> std::optional<std::string> {
        if (!decoder) {
            return "only a DECODER takes this setting";
        }
        return std::nullopt;
    };

    if (key == "name") {
        if (value.empty() || value.size() > kNameLength) {
            return "the name must have 1 to 16 characters";
        }
        v.name = std::string(value);
        return std::nullopt;
    }
    if (key == "ip") {
        return address(v.ip);
    }
    if (key == "mask") {
        return address(v.mask);
    }
    if (key == "gw") {
        return address(v.gw);
    }
    if (key == "remote") {
        return address(v.remote);
    }
    if (key == "input") {
        return number(v.audioInput, 0, 1);
    }
    if (key == "type") {
        return number(v.audioType, 0, 1);
    }
    if (key == "tx") {
        const int before = v.txType;
        if (auto error = number(v.txType, 0, 1)) {
            return error;
        }
        // Replaces any remote address set earlier, so "tx" has to be applied before "remote" or
        // the operator's address is lost. Going from 0 to 1 loads the stored "multi"; repeating
        // the current type leaves the field alone.
        if (config.elementType == "ENCODER" && v.txType != before) {
            v.remote = remoteFor(read, v.txType);
        }
        return std::nullopt;
    }
    if (key == "sfn") {
        return flag(v.sfn);
    }
    if (key == "llo") {
        return flag(v.lowLatency);
    }
    if (key == "buf" || key == "sdm" || key == "sdl" || key == "sdt") {
        // The role is judged before the value: an encoder given an out-of-range "buf" is told
        // about the role, not the range.
        if (auto error = decoderOnly()) {
            return error;
        }
        if (key == "buf") {
            // With a maximum of 22, "23" is refused here, although storedConfig reads a stored 23
            // as 22.
            return number(v.buffer, 0, config.bufferMaximum);
        }
        if (key == "sdm") {
            return number(v.silDetMode, 0, kSilDetModes - 1);
        }
        if (key == "sdl") {
            return number(v.silDetLevel, kThresholdMinimum, kThresholdMaximum);
        }
        return number(v.silDetTime, kTimeoutMinimum, kTimeoutMaximum);
    }
    return "unknown key (known: name ip mask gw remote input type tx sfn buf sdm sdl sdt llo)";
}

} // namespace kestrova
