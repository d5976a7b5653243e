#pragma once

#include "exporter/core/element_metrics.h"
#include "exporter/core/element_reading.h"
#include "exporter/core/scrape_budget.h"
#include "platform/core/address_table.h"
#include "protocol/core/silence_detector.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

class UdpEndpoint;
class UdpEndpointFactory;

// What the exporter takes from the program around it.
struct ExporterSources {
    // The database's elements, read anew at each call.
    std::function<std::vector<ElementIdentity>()> readElements;
    // One ICMP echo to the address; `done` runs from the event loop with the outcome (true for
    // a reply), not at all once `context` is gone.
    std::function<void(const QString& address, int timeoutMs, QObject* context,
                       std::function<void(bool replied)> done)>
        echo;
    // Whether the database can be read now; false with the reason.
    std::function<bool(std::string& reason)> databaseReadable;
    // Local address port 2978 (and the level requests' port) is bound to during a scrape.
    QString localAddress;
    // This host's addresses and masks, read at each scrape: an element stored at one of them,
    // or at a broadcast or multicast address, is not asked (elementDestination).
    std::function<std::vector<HostAddress>()> hostAddresses = [] {
        return std::vector<HostAddress>{};
    };
    // An encoder's level report below this peak is silence (kestrova_audio_silent).
    double silenceThresholdDbfs = SilenceRule::kDefaultThresholdDbfs;
    // How long a scrape waits for the replies of silent elements (capped: scrape_budget.h).
    int replyWaitMs = kDefaultReplyWaitMs;
    std::shared_ptr<UdpEndpointFactory> udp;
};

// An HTTP answer, made on the event loop and written out by the server's thread.
struct HttpAnswer {
    int status = 200;
    std::string contentType;
    std::string body;
};

// The exporter's work on the event loop: scrapes (every element, or the one a probe names),
// service discovery, and the error counts. Scrapes that run at once share port 2978, bound
// while at least one of them waits for statistics replies. What is bounded is the polling, not
// the requests: a scrape of the same elements (all of them, or the one a probe names) as a round
// under way that ends within the scrape's own deadline is answered by that round, so any number
// of scrapes at once cost at most one round per element and one of them all.
class ScrapeService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(HttpAnswer)>;
    // What one round learnt of each element, whether port 2978 could be had for it, and how long
    // it waited for replies (seconds from its start).
    using Collected =
        std::function<void(std::vector<ElementReading>, StatisticsPort, double repliesWaited)>;

    explicit ScrapeService(ExporterSources sources);
    ~ScrapeService() override;

    // Polls the elements (the one `target` names, when given) within the budget; `done` runs
    // once, from the event loop, with the metrics or, for a target no element matches, 404.
    void scrape(const ScrapeBudget& budget, const std::optional<std::string>& target, Done done);
    // One round as a scrape's (an echo and a statistics request to every element, a level
    // request to every encoder, replies matched by their source address) over the elements,
    // within the budget; `done` runs once, from the event loop. The scrapes and the health
    // window's counters collect through it.
    void collect(std::vector<ElementIdentity> elements, const ScrapeBudget& budget, Collected done);
    // The HTTP service discovery answer for the database's elements.
    void discover(const Done& done);
    void countError(const std::string& reason);
    // Ready to serve once the database has been read and port 2978 could be bound, once each;
    // false with what is still missing. Tries what is missing at each call.
    bool ready(std::string& reason);
    const std::map<std::string, double>& errorCounts() const { return m_errors; }

    // The port-2978 endpoint of the scrapes under way: held while at least one holds it.
    bool holdPort();
    void releasePort();
    bool sendStatisticsRequest(const QString& address);

    const ExporterSources& sources() const { return m_sources; }

    // Rounds under way at most; a scrape beyond is refused (503, counted as busy). More than the
    // elements the database can hold, and /metrics.
    static constexpr std::size_t kMaxRounds = 64;

Q_SIGNALS:
    void statisticsReply(const QByteArray& datagram, const QString& senderAddress);

private:
    // One round of polling and the scrapes it answers.
    struct Round {
        qint64 endsAtMs = 0; // on m_clock
        std::vector<Done> waiting;
    };

    ExporterSources m_sources;
    QElapsedTimer m_clock;
    // Rounds under way by the elements they poll ("" for every element, else the probe's MAC).
    std::multimap<std::string, std::shared_ptr<Round>> m_rounds;
    std::unique_ptr<UdpEndpoint> m_endpoint;
    int m_portHolders = 0;
    bool m_databaseRead = false;
    bool m_portBound = false;
    std::map<std::string, double> m_errors;
};

} // namespace kestrova
