#pragma once

#include <prometheus/metric_family.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// Why the HTTP server refused a request or closed a connection unanswered: the labels of
// kestrova_exporter_requests_refused_total, every one present from the start.
inline const std::vector<std::string> kRefusalReasons = {
    "header_timeout",   // the request head did not arrive within its limit
    "connection_limit", // closed to make room: too many connections waited on their clients
    "malformed",        // 400, 414, 431 or 505
    "method",           // 405
    "unauthorized",     // 401
    "tls_handshake",    // the TLS handshake failed (plain HTTP, an old TLS version, ...)
    "password_checks",  // 503: too many password checks at once
};

// The scrape durations' bucket bounds, in seconds, up to Prometheus's default timeout.
inline const std::vector<double> kScrapeDurationBounds = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

// What the exporter's HTTP side counts about itself, given as metric families:
//   kestrova_exporter_scrapes_in_flight
//   kestrova_exporter_scrape_duration_seconds{handler} (histogram; handler /metrics or /probe)
//   kestrova_exporter_requests_refused_total{reason}
//   kestrova_exporter_web_config_last_reload_successful (only with a web configuration file)
class ServerAccount {
public:
    void scrapeStarted() { ++m_inFlight; }
    void scrapeEnded(const std::string& handler, double seconds);
    void refused(const std::string& reason) { m_refused[reason] += 1; }
    void setConfigReloaded(bool successful) { m_configReloaded = successful; }

    int scrapesInFlight() const { return m_inFlight; }
    double refusals(const std::string& reason) const;
    std::vector<prometheus::MetricFamily> families() const;

private:
    struct Histogram {
        std::vector<std::uint64_t> counts; // per bucket, not cumulative; the last is +Inf
        std::uint64_t count = 0;
        double sum = 0;
    };
    int m_inFlight = 0;
    std::map<std::string, Histogram> m_durations;
    std::map<std::string, double> m_refused;
    std::optional<bool> m_configReloaded;
};

} // namespace kestrova
