#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrova {

std::string PingStatusText(std::int32_t status);
// Six bytes as upper-case hex pairs joined by the delimiter; any other count gives "".
std::string FormatMacText(const std::uint8_t* bytes, std::size_t count,
                          const std::string& delimiter);

} // namespace kestrova
