#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// Four "."-separated parts, each (blanks around it allowed) a decimal 0..255, leading zeros ok.
bool Validate_IP(std::string_view text);
// The parts between the "." characters, unconverted; the empty text gives no parts.
std::vector<std::string> Split_IP(std::string_view text);

} // namespace kestrova
