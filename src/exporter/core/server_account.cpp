/*
 * Keeps the server's figures about itself and turns them into metric families on request. Ended
 * scrapes are sorted into per-handler histograms with separate counts per bucket; the running
 * totals Prometheus expects are formed only when the families are built. Building them changes no
 * figure, so it can be repeated.
 */
#include "exporter/core/server_account.h"

#include <algorithm>
#include <limits>

namespace kestrova {

void ServerAccount::scrapeEnded(const std::string& handler, double seconds) {
    // The count stops at zero, so an end without a matching start cannot make it negative.
    m_inFlight = std::max(m_inFlight - 1, 0);
    Histogram& histogram = m_durations[handler];
    // A handler's first scrape creates its histogram here; later calls leave the size and counts
    // alone. The extra slot takes durations above the last bound.
    histogram.counts.resize(kScrapeDurationBounds.size() + 1);
    // lower_bound finds the first bound not below the duration, so one equal to a bound falls into
    // that bound's bucket, as Prometheus's inclusive upper bounds require. Past the last bound it
    // yields the extra slot.
    const auto bucket =
        std::lower_bound(kScrapeDurationBounds.begin(), kScrapeDurationBounds.end(), seconds);
    histogram.counts[static_cast<std::size_t>(bucket - kScrapeDurationBounds.begin())] += 1;
    histogram.count += 1;
    histogram.sum += seconds;
}

// Looks up with find because a const map has no operator[]; a reason not recorded yet counts as
// zero.
double ServerAccount::refusals(const std::string& reason) const {
    const auto found = m_refused.find(reason);
    return found == m_refused.end() ? 0 : found->second;
}

std::vector<prometheus::MetricFamily> ServerAccount::families() const {
    using prometheus::ClientMetric;
    using prometheus::MetricFamily;
    using prometheus::MetricType;
    std::vector<MetricFamily> families;

    MetricFamily inFlight{"kestrova_exporter_scrapes_in_flight",
                          "Scrapes being answered now, this one included",
                          MetricType::Gauge,
                          {}};
    ClientMetric current;
    current.gauge.value = m_inFlight;
    inFlight.metric.push_back(current);
    families.push_back(std::move(inFlight));

    MetricFamily durations{"kestrova_exporter_scrape_duration_seconds",
                           "Time the scrapes answered so far took, from the request to the "
                           "answer, by handler",
                           MetricType::Histogram,
                           {}};
    for (const auto& [handler, histogram] : m_durations) {
        ClientMetric metric;
        metric.label = {{"handler", handler}};
        std::uint64_t cumulative = 0;
        for (std::size_t i = 0; i <= kScrapeDurationBounds.size(); ++i) {
            // Each bucket includes all smaller ones: counts of 2, 1 and 0 are reported as 2, 3 and
            // 3. The last one, with the infinite bound, therefore equals the sample count.
            cumulative += histogram.counts[i];
            metric.histogram.bucket.push_back(
                {cumulative, i < kScrapeDurationBounds.size()
                                 ? kScrapeDurationBounds[i]
                                 : std::numeric_limits<double>::infinity()});
        }
        metric.histogram.sample_count = histogram.count;
        metric.histogram.sample_sum = histogram.sum;
        durations.metric.push_back(std::move(metric));
    }
    // The family is left out until a first scrape has ended, as it would have no series.
    if (!durations.metric.empty()) {
        families.push_back(std::move(durations));
    }

    MetricFamily refused{"kestrova_exporter_requests_refused_total",
                         "Requests the HTTP server refused and connections it closed "
                         "unanswered, by reason",
                         MetricType::Counter,
                         {}};
    // Going through the fixed list rather than the recorded map gives every listed reason a series
    // from the start, at zero if need be.
    for (const std::string& reason : kRefusalReasons) {
        ClientMetric metric;
        metric.label = {{"reason", reason}};
        metric.counter.value = refusals(reason);
        refused.metric.push_back(std::move(metric));
    }
    families.push_back(std::move(refused));

    // Without a recorded reload result the family is absent, which keeps "no result" apart from 0
    // for a failed reload.
    if (m_configReloaded) {
        MetricFamily reload{"kestrova_exporter_web_config_last_reload_successful",
                            "1 when the web configuration file was last read without fault",
                            MetricType::Gauge,
                            {}};
        ClientMetric metric;
        metric.gauge.value = *m_configReloaded ? 1 : 0;
        reload.metric.push_back(metric);
        families.push_back(std::move(reload));
    }
    return families;
}

} // namespace kestrova
