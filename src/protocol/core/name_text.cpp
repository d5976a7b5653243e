#include "protocol/core/name_text.h"

#include <cstddef>

namespace kestrova {

std::string Pad_Name(std::string_view name) {
    constexpr std::size_t kNameLength = 16;
    std::string padded(name.substr(0, kNameLength));
    padded.resize(kNameLength, ' ');
    return upperCase(padded);
}

char32_t upperCaseChar(char32_t c) {
    // The small letters of Latin-1 sit 0x20 above their capitals; the division sign 0xF7 is no
    // letter, and 0xDF and 0xFF have no capital inside Latin-1.
    const bool ascii = c >= U'a' && c <= U'z';
    const bool latin1 = c >= 0xE0 && c <= 0xFE && c != 0xF7;
    return ascii || latin1 ? c - 0x20 : c;
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(upperCaseChar(static_cast<unsigned char>(c)));
    }
    return result;
}

} // namespace kestrova
