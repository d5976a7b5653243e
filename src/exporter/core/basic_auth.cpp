/*
 * Takes the user and password out of a Basic authorization value, and checks a password against a
 * bcrypt hash. The first half strips the scheme, decodes the base64 and splits at a colon; the
 * second tests the form of the hash before running crypt_r on it. Malformed input ends in nullopt
 * or false, not in an exception. No state is kept between calls.
 */
#include "exporter/core/basic_auth.h"

#include <crypt.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace kestrova {

namespace {

std::optional<std::string> base64Decode(std::string_view text) {
    const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') {
            return c - 'A';
        }
        if (c >= 'a' && c <= 'z') {
            return c - 'a' + 26;
        }
        if (c >= '0' && c <= '9') {
            return c - '0' + 52;
        }
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    // Padding is optional here: it is dropped before decoding.
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
    }
    // One character left over holds 6 bits, too few for a byte; two give one byte and three give
    // two.
    if (text.size() % 4 == 1) {
        return std::nullopt;
    }
    std::string out;
    unsigned int bits = 0;
    int count = 0;
    for (const char c : text) {
        const int v = value(c);
        if (v < 0) {
            return std::nullopt;
        }
        // Bits already written out drift upwards and are masked off below. "YTpi" is 24, 19, 41,
        // 34, which gives the three bytes "a:b".
        bits = (bits << 6) | static_cast<unsigned int>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

} // namespace

// Must keep a form that isBcryptHash accepts, or bcryptMatches would return before the slow part.
const char* const kUnknownUserHash = "$2b$10$I2LTUfydCdnQV056ZGkOEu6f7BKDnlfyP1mfX8WixSgo3rx.Zs5Nq";

std::optional<BasicCredentials> basicCredentials(std::string_view authorization) {
    constexpr std::string_view kScheme = "basic ";
    // The length test comes first because std::equal reads six characters of the value unchecked.
    if (authorization.size() <= kScheme.size() ||
        !std::equal(kScheme.begin(), kScheme.end(), authorization.begin(), [](char a, char b) {
            // Only the value's side is lowered, so kScheme has to stay in lower case.
            return a == std::tolower(static_cast<unsigned char>(b));
        })) {
        return std::nullopt;
    }
    std::string_view encoded = authorization.substr(kScheme.size());
    while (!encoded.empty() && encoded.front() == ' ') {
        encoded.remove_prefix(1);
    }
    const std::optional<std::string> decoded = base64Decode(encoded);
    if (!decoded) {
        return std::nullopt;
    }
    // The first colon separates, so a password may contain colons: "a:b:c" is user "a" with
    // password "b:c".
    const std::size_t colon = decoded->find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    return BasicCredentials{decoded->substr(0, colon), decoded->substr(colon + 1)};
}

bool isBcryptHash(std::string_view hash) {
    // $2b$10$ then 22 characters of salt and 31 of hash, in bcrypt's own base64 alphabet.
    if (hash.size() != 60 || hash.substr(0, 2) != "$2" ||
        (hash[2] != 'a' && hash[2] != 'b' && hash[2] != 'y') || hash[3] != '$' || hash[6] != '$' ||
        std::isdigit(static_cast<unsigned char>(hash[4])) == 0 ||
        std::isdigit(static_cast<unsigned char>(hash[5])) == 0) {
        return false;
    }
    const int cost = (hash[4] - '0') * 10 + (hash[5] - '0');
    return cost >= 4 && cost <= 31 && std::all_of(hash.begin() + 7, hash.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '/';
           });
}

bool bcryptMatches(const std::string& password, const std::string& hash) {
    if (!isBcryptHash(hash)) {
        return false;
    }
    // crypt_data is some 32 KB: not on the stack of a pool thread.
    auto data = std::make_unique<crypt_data>();
    // The hash doubles as the setting: crypt_r takes the variant, cost and salt from its start.
    const char* computed = crypt_r(password.c_str(), hash.c_str(), data.get());
    // A failure shows as null or as a string starting with '*', which no bcrypt hash does.
    if (computed == nullptr || computed[0] == '*') {
        return false;
    }
    const std::string_view result(computed);
    // Equal lengths keep the loop below within both strings.
    if (result.size() != hash.size()) {
        return false;
    }
    // The whole length always, so the time says nothing about where a mismatch is.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < hash.size(); ++i) {
        difference |= static_cast<unsigned char>(result[i] ^ hash[i]);
    }
    return difference == 0;
}

} // namespace kestrova
