#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

struct BasicCredentials {
    std::string user;
    std::string password;
};

// The user and password of an "Authorization: Basic ..." field; nullopt for another scheme or a
// value that is not base64 of "user:password".
std::optional<BasicCredentials> basicCredentials(std::string_view authorization);

// Whether `hash` is a bcrypt hash ($2a$, $2b$ or $2y$, cost 04 to 31).
bool isBcryptHash(std::string_view hash);

// Whether `password` gives `hash` under bcrypt (the system's crypt_r). Costs what the hash's cost
// says (some ten milliseconds at cost 10): never on the event loop.
bool bcryptMatches(const std::string& password, const std::string& hash);

// A bcrypt hash nobody's password gives, checked for an unknown user so that the answer takes
// as long as for a known one.
extern const char* const kUnknownUserHash;

} // namespace kestrova
