#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// The reason phrase of a status the exporter answers with ("Service Unavailable").
std::string_view statusText(int status);

// The status line and header fields of an answer whose body has `bodyLength` bytes (a HEAD
// answer gives the length of the body it leaves out), ended by the blank line.
std::string answerHead(int status, std::string_view contentType, std::size_t bodyLength,
                       bool keepAlive, const HeaderFields& extra);

} // namespace kestrova
