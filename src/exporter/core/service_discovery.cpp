/*
 * Builds the JSON array that Prometheus's HTTP service discovery reads, with each identity text
 * passed through jsonString() so that a quote or control character in a name cannot break the
 * document.
 */
#include "exporter/core/service_discovery.h"

#include <cstdio>

namespace kestrova {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
        // escaped as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string serviceDiscoveryJson(const std::vector<ElementIdentity>& elements) {
    std::string json = "[";
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ElementIdentity& e = elements[i];
        // The separator goes before the entry, so no comma follows the last.
        json += i == 0 ? "\n" : ",\n";
        json += "  {\"targets\": [" + jsonString(e.mac) + "], \"labels\": {" +
                "\"__meta_kestrova_mac\": " + jsonString(e.mac) +
                ", \"__meta_kestrova_name\": " + jsonString(e.name) +
                ", \"__meta_kestrova_role\": " + jsonString(e.role) +
                ", \"__meta_kestrova_ip\": " + jsonString(e.ip) + "}}";
    }
    return json + (elements.empty() ? "]\n" : "\n]\n");
}

} // namespace kestrova
