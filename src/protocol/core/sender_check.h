#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova {

// A feedback record at least this long (addresses to serial number) may come from the address it
// carries; a shorter one only from the selected element.
constexpr std::size_t kSelfVouchingLength = 40;

// The value of an address text that passes the address test (blanks and leading zeros allowed).
std::optional<std::uint32_t> addressValue(std::string_view text);

// Datagrams are taken only from the element they concern. A feedback record may come from the
// address it carries in its first four bytes, or from the selected element's stored address
// (an element that was just given a new address answers from either).
bool acceptFeedbackFrom(std::string_view sender, const std::uint8_t* data, std::size_t length,
                        std::string_view selectedElementIp);
// True when the record is complete up to its serial number and carries its sender's address.
bool feedbackVouchesForSender(std::string_view sender, const std::uint8_t* data,
                              std::size_t length);
// A level report only from the selected element's stored address.
bool acceptLevelReportFrom(std::string_view sender, std::string_view selectedElementIp);

} // namespace kestrova
