#pragma once

#include <optional>
#include <string_view>

namespace kestrova {

// What the selected element is. None while no element is selected; Unknown for a role number
// that is neither an encoder's nor a decoder's.
enum class Role { None, Encoder, Decoder, Unknown };

// The stored "role" key or the reported role: 1 is an encoder, 2 a decoder.
Role roleFromNumber(std::optional<double> number);
// The caption as the element view shows it and kestrova-cli reads it back (exact text).
Role roleFromCaption(std::string_view caption);
// The caption lblElementType shows for the role: "-", "ENCODER", "DECODER" or "UNKNOWN".
std::string_view roleCaption(Role role);

} // namespace kestrova
