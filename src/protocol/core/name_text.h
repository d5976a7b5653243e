#pragma once

#include <string>
#include <string_view>

namespace kestrova {

// Exactly 16 upper-case characters: padded with blanks or cut.
std::string Pad_Name(std::string_view name);
// The one upper-case rule of names, one character for one: a-z and the Latin-1 small letters
// (0xE0-0xFE but 0xF7) become capitals, every other character stays as it is.
char32_t upperCaseChar(char32_t c);
// Upper case of 8-bit text by that rule; the length never changes.
std::string upperCase(std::string_view text);

} // namespace kestrova
