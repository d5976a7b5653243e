#pragma once

#include "exporter/core/http_response.h"

#include <map>
#include <optional>
#include <string>

namespace kestrova {

// Client certificates, as the web configuration file's client_auth_type names them.
enum class ClientAuth {
    NoClientCert,
    RequestClientCert,
    RequireAnyClientCert,
    VerifyClientCertIfGiven,
    RequireAndVerifyClientCert,
};

enum class TlsVersion { Tls12, Tls13 };

struct TlsServerSettings {
    std::string certFile; // paths made absolute against the configuration file's folder
    std::string keyFile;
    std::string clientCaFile; // empty when none
    ClientAuth clientAuth = ClientAuth::NoClientCert;
    TlsVersion minVersion = TlsVersion::Tls12;
    TlsVersion maxVersion = TlsVersion::Tls13;
};

// The web configuration file of the Prometheus exporters (tls_server_config, basic_auth_users,
// http_server_config), the parts this exporter serves.
struct WebConfig {
    std::optional<TlsServerSettings> tls;
    std::map<std::string, std::string> users; // user name: bcrypt hash
    HeaderFields headers;                     // added to every answer
};

// The configuration in `yamlText`; relative file names are taken from `folder`. nullopt with
// one line naming the problem (an unknown key, a hash that is not bcrypt, TLS below 1.2, ...).
std::optional<WebConfig> parseWebConfig(const std::string& yamlText, const std::string& folder,
                                        std::string& problem);

} // namespace kestrova
