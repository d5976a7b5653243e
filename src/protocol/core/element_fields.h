#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// The rules of the fields that name and place an element, shared by the window's "Save changes"
// and kestrova-cli set.

// A character an element name may hold: printable Latin-1 (0x20-0x7E, 0xA0-0xFF). Each goes to
// the element as one byte; anything else would arrive as other bytes or control characters.
bool isNameCharacter(char32_t c);
// The first character the name may not hold, as the refusal names it; nullopt when all may.
std::optional<std::string> nameFault(std::u32string_view name);

// The element's own address and mask, both valid address texts: the mask contiguous, the address
// a unicast host address (not in 0/8, 127/8 or 224/4 and above, nor the network or broadcast
// address of its mask). The refusal names the field; nullopt when both are sound.
std::optional<std::string> elementAddressFault(std::string_view ip, std::string_view mask);
// The same rules for a change from the stored address and mask: an address and mask the element
// already has are no move and are not refused (an element answering there is reachable there).
// With no stored address to compare, nothing is refused here.
std::optional<std::string> elementMoveFault(std::string_view ip, std::string_view mask,
                                            std::string_view storedIp, std::string_view storedMask);

} // namespace kestrova
