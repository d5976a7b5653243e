#pragma once

// Text rules of the INI store that need no file: listing buffers and integer values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::ini {

// The pieces as a caller with a buffer of bufferSize characters receives them: each piece is
// followed by a NUL and the listing ends with one more NUL. A piece that does not fit whole is
// dropped together with everything after it (a cut name would read as another, wrong name). The
// walk ends at the first empty piece, and a NUL inside a piece splits it, as in the buffer.
std::vector<std::string> cutListing(const std::vector<std::string>& pieces, std::size_t bufferSize);

// Decimal integer as atoi reads it: leading white space, an optional sign, then digits up to the
// first other character; no digits give 0. Values beyond 32 bits saturate at the nearest limit.
std::int32_t parseDecimal(std::string_view text);

} // namespace kestrova::ini
