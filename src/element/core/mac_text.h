#pragma once

#include <string>

namespace kestrova {

// MAC text (17 characters) to section name: colons removed, upper case; otherwise empty.
std::string Encode_MAC(const std::string& srcMAC);
// Section name (12 characters) to MAC text: six upper-cased pairs joined by ":"; otherwise empty.
std::string Decode_MAC(const std::string& sectionName);

} // namespace kestrova
