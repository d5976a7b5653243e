/*
 * Parses the YAML web configuration into a WebConfig and rejects what it does not recognise
 * instead of skipping it. parseWebConfig() checks the top-level keys, then hands each section that
 * is present to its own helper. The helpers throw a ConfigError holding the complete message, and
 * parseWebConfig() turns that or a YAML error into nullopt plus the problem text. The result is
 * built in a local object, so a failure in a late section returns nothing of the earlier ones.
 */
#include "exporter/core/web_config.h"

#include "exporter/core/basic_auth.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <stdexcept>
#include <utility>

namespace kestrova {

namespace {

// A problem already worded for the operator.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// bytes above 0x7F would be where char is signed.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Gives the full name used in messages: "tls_server_config" and "cert_file" become
// "tls_server_config.cert_file", while a top-level key stands alone.
std::string qualified(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

// Checks that the section (`where`, empty for the top) is a map holding `known` keys only. Keys
// of the format that this exporter does not serve are named as such.
void checkKeys(const YAML::Node& section, const std::string& where,
               const std::set<std::string>& known, const std::set<std::string>& unsupported = {}) {
    if (!section.IsMap()) {
        throw ConfigError((where.empty() ? std::string("the file") : where) +
                          " must be a map of keys");
    }
    for (const auto& item : section) {
        const std::string key = item.first.as<std::string>();
        // Tested before the known keys, so that a valid key of the format gets the "not supported"
        // message and not "unknown key", which would suggest a typing error.
        if (unsupported.count(key) != 0) {
            throw ConfigError(qualified(where, key) +
                              " is not supported by this exporter; remove it");
        }
        if (known.count(key) == 0) {
            throw ConfigError("unknown key '" + qualified(where, key) + "'");
        }
    }
}

// A key with nothing after its colon is a null node, not a scalar, so it is refused here as well.
std::string scalar(const YAML::Node& node, const std::string& where) {
    if (!node.IsScalar()) {
        throw ConfigError(where + " must be a text");
    }
    return node.as<std::string>();
}

// With the folder "/etc/exporter", "cert.pem" becomes "/etc/exporter/cert.pem", while
// "/srv/cert.pem" stays as it is. An empty name stays empty, so it does not turn into the folder
// itself.
std::string pathIn(const std::string& folder, const std::string& file) {
    if (file.empty() || file.front() == '/' || folder.empty()) {
        return file;
    }
    return folder + "/" + file;
}

// The names are compared exactly, so "tls12" is refused. TLS10 and TLS11 have a branch of their
// own just to give the reason for the refusal.
TlsVersion tlsVersion(const YAML::Node& node, const std::string& where) {
    const std::string text = scalar(node, where);
    if (text == "TLS12") {
        return TlsVersion::Tls12;
    }
    if (text == "TLS13") {
        return TlsVersion::Tls13;
    }
    if (text == "TLS10" || text == "TLS11") {
        throw ConfigError(where + ": " + text + " is refused: TLS below 1.2 is not served");
    }
    throw ConfigError(where + ": '" + text + "' is none of TLS12, TLS13");
}

ClientAuth clientAuth(const YAML::Node& node) {
    static constexpr std::array<std::pair<const char*, ClientAuth>, 5> kNames = {{
        {"NoClientCert", ClientAuth::NoClientCert},
        {"RequestClientCert", ClientAuth::RequestClientCert},
        {"RequireAnyClientCert", ClientAuth::RequireAnyClientCert},
        {"VerifyClientCertIfGiven", ClientAuth::VerifyClientCertIfGiven},
        {"RequireAndVerifyClientCert", ClientAuth::RequireAndVerifyClientCert},
    }};
    const std::string text = scalar(node, "tls_server_config.client_auth_type");
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            return value;
        }
    }
    throw ConfigError("tls_server_config.client_auth_type: '" + text +
                      "' is none of NoClientCert, RequestClientCert, RequireAnyClientCert, "
                      "VerifyClientCertIfGiven, RequireAndVerifyClientCert");
}

TlsServerSettings tlsSettings(const YAML::Node& section, const std::string& folder) {
    const std::string where = "tls_server_config";
    checkKeys(section, where,
              {"cert_file", "key_file", "client_ca_file", "client_auth_type", "min_version",
               "max_version", "prefer_server_cipher_suites"},
              {"cipher_suites", "curve_preferences", "client_allowed_sans", "cert", "key"});
    TlsServerSettings tls;
    // This tests presence alone: a key that is there but has no value passes here and is refused
    // by scalar() below.
    if (!section["cert_file"] || !section["key_file"]) {
        throw ConfigError(where + " needs both cert_file and key_file");
    }
    tls.certFile = pathIn(folder, scalar(section["cert_file"], where + ".cert_file"));
    tls.keyFile = pathIn(folder, scalar(section["key_file"], where + ".key_file"));
    if (section["client_ca_file"]) {
        tls.clientCaFile =
            pathIn(folder, scalar(section["client_ca_file"], where + ".client_ca_file"));
    }
    if (section["client_auth_type"]) {
        tls.clientAuth = clientAuth(section["client_auth_type"]);
    }
    if (section["min_version"]) {
        tls.minVersion = tlsVersion(section["min_version"], where + ".min_version");
    }
    if (section["max_version"]) {
        tls.maxVersion = tlsVersion(section["max_version"], where + ".max_version");
    }
    // Relies on TlsVersion listing the older version first. The defaults count too: min_version
    // TLS13 alone passes, since the maximum is already Tls13, but together with max_version TLS12
    // it is refused.
    if (tls.maxVersion < tls.minVersion) {
        throw ConfigError(where + ": max_version is below min_version");
    }
    // The CA file and the verifying modes must come together. RequireAnyClientCert asks for a
    // certificate without checking its issuer, so it does not count as verifying, and a
    // client_ca_file beside it is an error, not a setting silently ignored.
    const bool verifies = tls.clientAuth == ClientAuth::VerifyClientCertIfGiven ||
                          tls.clientAuth == ClientAuth::RequireAndVerifyClientCert;
    if (verifies && tls.clientCaFile.empty()) {
        throw ConfigError(where + ": client_auth_type verifies client certificates and needs "
                                  "client_ca_file");
    }
    if (!verifies && !tls.clientCaFile.empty()) {
        throw ConfigError(where + ": client_ca_file is given but client_auth_type does not "
                                  "verify client certificates");
    }
    return tls;
}

// Accepts the header fields in the table and no others. Names match in any letter case and are
// stored in the table's spelling, while the value keeps its own: "x-frame-options: DENY" passes
// because "deny" is allowed, and gives X-Frame-Options with the value DENY.
HeaderFields headers(const YAML::Node& section) {
    // The fields an exporter may add, with the values allowed where there are few.
    struct Allowed {
        const char* name;
        std::set<std::string> values; // empty: any
    };
    static const std::array<Allowed, 5> kAllowed = {{
        {"Strict-Transport-Security", {}},
        {"X-Content-Type-Options", {"nosniff"}},
        {"X-Frame-Options", {"deny", "sameorigin"}},
        {"X-XSS-Protection", {}},
        {"Content-Security-Policy", {}},
    }};
    if (!section.IsMap()) {
        throw ConfigError("http_server_config.headers must be a map of header fields");
    }
    HeaderFields fields;
    for (const auto& item : section) {
        const std::string name = item.first.as<std::string>();
        const std::string value = scalar(item.second, "http_server_config.headers." + name);
        const auto allowed = std::find_if(kAllowed.begin(), kAllowed.end(), [&](const Allowed& a) {
            return lower(a.name) == lower(name);
        });
        if (allowed == kAllowed.end()) {
            throw ConfigError("http_server_config.headers: the header '" + name +
                              "' cannot be set here");
        }
        // An empty set of values allows any text, but the line break test still applies: a CR or
        // LF would end the field and let the rest of the value be read as further header lines.
        if ((!allowed->values.empty() && allowed->values.count(lower(value)) == 0) ||
            value.find_first_of("\r\n") != std::string::npos) {
            throw ConfigError(std::string("http_server_config.headers.")
                                  .append(name)
                                  .append(": '")
                                  .append(value)
                                  .append("' is not allowed"));
        }
        fields.emplace_back(allowed->name, value);
    }
    return fields;
}

std::map<std::string, std::string> users(const YAML::Node& section) {
    if (!section.IsMap()) {
        throw ConfigError("basic_auth_users must be a map of user: bcrypt hash");
    }
    std::map<std::string, std::string> out;
    for (const auto& item : section) {
        const std::string user = item.first.as<std::string>();
        const std::string hash = scalar(item.second, "basic_auth_users." + user);
        // Basic authentication sends "user:password" and the name ends at the first colon, so a
        // name that holds one could not be matched.
        if (user.empty() || user.find(':') != std::string::npos) {
            throw ConfigError("basic_auth_users: the user name '" + user +
                              "' is empty or holds ':'");
        }
        // The message names the user but leaves out the value, which may be a password entered in
        // plain text.
        if (!isBcryptHash(hash)) {
            throw ConfigError(
                "basic_auth_users." + user +
                ": the password is no bcrypt hash ($2b$..., e.g. from htpasswd -nBC 10)");
        }
        // emplace() keeps the first entry if a user name occurs twice.
        out.emplace(user, hash);
    }
    return out;
}

} // namespace

// Sets `problem` on the failure paths and leaves it untouched on success, so the caller must go by
// the returned optional and not by the text.
std::optional<WebConfig> parseWebConfig(const std::string& yamlText, const std::string& folder,
                                        std::string& problem) {
    try {
        const YAML::Node root = YAML::Load(yamlText);
        WebConfig config;
        if (root.IsNull()) {
            return config; // an empty file: plain HTTP, no users
        }
        checkKeys(root, "", {"tls_server_config", "http_server_config", "basic_auth_users"},
                  {"rate_limit"});
        // The presence test must come first, because IsNull() throws on the node yaml-cpp returns
        // for a missing key. A section whose key has no value counts as absent, so an empty
        // tls_server_config means plain HTTP.
        if (root["tls_server_config"] && !root["tls_server_config"].IsNull()) {
            config.tls = tlsSettings(root["tls_server_config"], folder);
        }
        if (const YAML::Node http = root["http_server_config"]; http && !http.IsNull()) {
            checkKeys(http, "http_server_config", {"headers", "http2"});
            if (http["headers"] && !http["headers"].IsNull()) {
                config.headers = headers(http["headers"]);
            }
        }
        if (root["basic_auth_users"] && !root["basic_auth_users"].IsNull()) {
            config.users = users(root["basic_auth_users"]);
        }
        return config;
    } catch (const ConfigError& error) {
        problem = error.what();
    } catch (const YAML::Exception& error) {
        problem = "not valid YAML: line " + std::to_string(error.mark.line + 1) + ": " + error.msg;
    }
    return std::nullopt;
}

} // namespace kestrova
