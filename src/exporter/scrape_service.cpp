/*
 * Answers scrapes by polling the database's elements and rendering the readings as Prometheus
 * text, and lends the rounds of polling one shared UDP endpoint. scrape() joins a fitting round in
 * m_rounds or starts one through collect(), whose callback renders the text once for all the
 * scrapes waiting on it. Users of the endpoint call holdPort() before sendStatisticsRequest() and
 * pair each successful hold with one releasePort().
 */
#include "exporter/scrape_service.h"

#include "exporter/core/element_metrics.h"
#include "exporter/core/service_discovery.h"
#include "exporter/element_scrape.h"

#include "platform/udp_endpoint.h"
#include "protocol/core/diag_protocol.h"
#include "protocol/core/element_commands.h"

#include <QElapsedTimer>

#include <prometheus/text_serializer.h>

#include <algorithm>
#include <sstream>

namespace kestrova {

ScrapeService::ScrapeService(ExporterSources sources) : m_sources(std::move(sources)) {
    m_clock.start();
    // Counters start at zero so that a known reason is there to report before its first error, and
    // Prometheus can see the step from 0 to 1.
    for (const std::string& reason : kScrapeErrorReasons) {
        m_errors[reason] = 0;
    }
}

ScrapeService::~ScrapeService() = default;

void ScrapeService::scrape(const ScrapeBudget& budget, const std::optional<std::string>& target,
                           Done done) {
    std::vector<ElementIdentity> elements = m_sources.readElements();
    if (target) {
        std::erase_if(elements,
                      [&](const ElementIdentity& e) { return !matchesTarget(e, *target); });
        if (elements.empty()) {
            done({404, "text/plain; charset=utf-8",
                  "no element of the database has the MAC address or address '" + *target + "'\n"});
            return;
        }
        // One element: the first that matches, as a stored address may be held twice.
        elements.resize(1);
    }
    // Keyed by the element's MAC, not by the text asked for, so a probe by MAC and one by address
    // can share a round.
    const std::string polled = target ? elements.front().mac : std::string();
    const qint64 now = m_clock.elapsed();
    const auto [first, last] = m_rounds.equal_range(polled);
    for (auto it = first; it != last; ++it) {
        // A round ending at 10000 suits a scrape made at 4000 with a budget of 8000 (deadline
        // 12000), but not one with 5000 (deadline 9000), which needs a second round under the same
        // key.
        if (it->second->endsAtMs <= now + budget.totalMs) {
            it->second->waiting.push_back(std::move(done));
            return;
        }
    }
    if (m_rounds.size() >= kMaxRounds) {
        countError("busy");
        done({503, "text/plain; charset=utf-8", "too many scrapes at once; try again later\n"});
        return;
    }
    auto round = std::make_shared<Round>();
    round->endsAtMs = now + budget.totalMs;
    round->waiting.push_back(std::move(done));
    m_rounds.emplace(polled, round);
    QElapsedTimer clock;
    clock.start();
    collect(
        std::move(elements), withReplyWait(budget, m_sources.replyWaitMs),
        [this, polled, round, clock](const std::vector<ElementReading>& readings,
                                     StatisticsPort port, double repliesWaited) {
            const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            std::vector<prometheus::MetricFamily> families =
                elementFamilies(readings, port, m_sources.silenceThresholdDbfs);
            for (prometheus::MetricFamily& family :
                 exporterFamilies(seconds, m_errors, port, repliesWaited)) {
                families.push_back(std::move(family));
            }
            std::ostringstream text;
            prometheus::TextSerializer().Serialize(text, families);
            const HttpAnswer answer{200, "text/plain; version=0.0.4; charset=utf-8", text.str()};
            // Several rounds can share the key, so this one is found by its pointer. It leaves the
            // map before the answers go out: a scrape begun from a callback must not join a list
            // that is being walked.
            const auto [from, to] = m_rounds.equal_range(polled);
            for (auto it = from; it != to; ++it) {
                if (it->second == round) {
                    m_rounds.erase(it);
                    break;
                }
            }
            for (const Done& waiting : round->waiting) {
                waiting(answer);
            }
        });
}

void ScrapeService::collect(std::vector<ElementIdentity> elements, const ScrapeBudget& budget,
                            Collected done) {
    auto* round = new ElementScrape(*this, std::move(elements), budget, std::move(done));
    round->start();
}

void ScrapeService::discover(const Done& done) {
    done({200, "application/json", serviceDiscoveryJson(m_sources.readElements())});
}

void ScrapeService::countError(const std::string& reason) {
    m_errors[reason] += 1;
}

bool ScrapeService::ready(std::string& reason) {
    if (!m_databaseRead) {
        std::string problem;
        // Without a databaseReadable function the database counts as read. Success is kept, so
        // later calls do not ask again.
        m_databaseRead = !m_sources.databaseReadable || m_sources.databaseReadable(problem);
        if (!m_databaseRead) {
            reason = "the database has not been read yet: " + problem;
            return false;
        }
    }
    // A trial hold, given back at once. A scrape that has bound the port sets m_portBound too and
    // makes the trial needless.
    if (!m_portBound && holdPort()) {
        releasePort();
    }
    if (!m_portBound) {
        reason = "UDP port 2978 could not be bound yet (another program holds it)";
        return false;
    }
    return true;
}

// The first holder binds; later ones only add to the count. A failed bind leaves the count at 0,
// so the next call tries afresh. m_portBound means bound at least once and stays true after the
// release.
bool ScrapeService::holdPort() {
    if (m_portHolders == 0) {
        m_endpoint = m_sources.udp->create();
        connect(m_endpoint.get(), &UdpEndpoint::datagramArrived, this,
                &ScrapeService::statisticsReply);
        if (!m_endpoint->bind(m_sources.localAddress, DIAG_UDP_PORT)) {
            m_endpoint.reset();
            return false;
        }
        m_portBound = true;
    }
    ++m_portHolders;
    return true;
}

// With two holders, the first release leaves 1 and the port open; the second reaches 0 and closes
// it. A release with no holder does nothing.
void ScrapeService::releasePort() {
    if (m_portHolders > 0 && --m_portHolders == 0) {
        m_endpoint->close();
        m_endpoint.reset();
    }
}

bool ScrapeService::sendStatisticsRequest(const QString& address) {
    if (!m_endpoint) {
        return false;
    }
    return m_endpoint->sendTo(
        address, DIAG_UDP_PORT,
        QByteArray(kGetStatsRequest.data(), static_cast<qsizetype>(kGetStatsRequest.size())));
}

} // namespace kestrova
