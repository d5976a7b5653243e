/*
 * Chooses a command form from the role and stored version, then lays the view out at fixed byte
 * offsets in a buffer of that form's length. The forms share bytes 0 to 35 and differ from 36 on.
 * Lengths and offsets depend on each other: a byte added to a form needs a longer
 * configCommandLength, because the writes are not range-checked.
 */
#include "protocol/core/config_command.h"

#include "protocol/core/address_text.h"
#include "protocol/core/name_text.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace kestrova {

namespace {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal number with "." as separator whatever the locale says; the whole text must be it.
std::optional<double> readDecimal(std::string_view text) {
    // from_chars does not skip leading blanks itself.
    text = trimBlanks(text);
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // from_chars stops at the first character it cannot use, so the end test refuses "3.4b" and
    // "1e2". It does accept "inf" and "nan", which isfinite turns away.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::uint8_t flag(bool on) {
    return on ? 1 : 0;
}

void putAddress(std::vector<std::uint8_t>& command, std::size_t offset, std::string_view text) {
    const std::vector<std::string> parts = Split_IP(text);
    // Missing parts leave the buffer's zeros in place, and parts after the fourth are ignored.
    for (std::size_t k = 0; k < 4 && k < parts.size(); ++k) {
        command[offset + k] = addressPartToOctet(parts[k]);
    }
}

} // namespace

ConfigForm chooseConfigForm(Role role, std::string_view storedVersion) {
    if (role == Role::Decoder) {
        return ConfigForm::Decoder;
    }
    // An empty or unreadable version counts as 2.0, below the limit, and so gets the short form.
    const double version = readDecimal(storedVersion).value_or(2.0);
    // Single precision, so that a stored "3.49" is not below the 3.49 limit.
    if (static_cast<float>(version) < static_cast<float>(3.49)) {
        return ConfigForm::EncoderShort;
    }
    return ConfigForm::EncoderLong;
}

std::size_t configCommandLength(ConfigForm form) {
    switch (form) {
    case ConfigForm::Decoder:
        return 41;
    case ConfigForm::EncoderShort:
        return 37;
    case ConfigForm::EncoderLong:
        return 38;
    }
    // Reached only by a value outside the enumerators.
    return 37;
}

std::vector<std::uint8_t> buildConfigCommand(ConfigForm form, const ConfigView& view) {
    std::vector<std::uint8_t> command(configCommandLength(form), 0);
    putAddress(command, 0, view.ip);
    putAddress(command, 4, view.mask);
    putAddress(command, 8, view.gw);
    putAddress(command, 12, view.remote);
    // Each setting takes one byte and the cast keeps the low eight bits, so values must lie in
    // 0..255; 256 would become 0.
    command[16] = static_cast<std::uint8_t>(view.audioInput);
    command[17] = static_cast<std::uint8_t>(view.audioType);
    command[18] = static_cast<std::uint8_t>(view.txType);
    command[19] = flag(view.sfn);
    const std::string name = Pad_Name(view.name);
    // The name starts at byte 20 and byte 36 belongs to the next field, so Pad_Name must give at
    // most 16 characters.
    for (std::size_t i = 0; i < name.size(); ++i) {
        command[20 + i] = static_cast<std::uint8_t>(name[i]);
    }
    switch (form) {
    case ConfigForm::Decoder:
        command[36] = static_cast<std::uint8_t>(view.buffer);
        command[37] = static_cast<std::uint8_t>(view.silDetMode);
        command[38] = static_cast<std::uint8_t>(view.silDetLevel);
        command[39] = static_cast<std::uint8_t>(view.silDetTime);
        command[40] = flag(view.lowLatency);
        break;
    case ConfigForm::EncoderLong:
        // The long form is the short one plus this constant byte, so it falls through to share
        // byte 36.
        command[37] = 1;
        [[fallthrough]];
    case ConfigForm::EncoderShort:
        command[36] = flag(view.lowLatency);
        break;
    }
    return command;
}

std::uint8_t addressPartToOctet(std::string_view part) {
    const std::optional<double> value = readDecimal(part);
    if (!value) {
        return 0;
    }
    // Checked texts are whole numbers 0..255; anything else is held to the byte's range.
    const double rounded = std::nearbyint(*value);
    // Both limits are tested before the cast, since converting a double beyond the byte's range is
    // undefined: "300" gives 255 and "-5" gives 0.
    if (rounded <= 0) {
        return 0;
    }
    if (rounded >= 255) {
        return 255;
    }
    return static_cast<std::uint8_t>(rounded);
}

} // namespace kestrova
