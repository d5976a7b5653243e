#pragma once

#include "exporter/core/element_metrics.h"
#include "exporter/core/element_reading.h"
#include "exporter/core/scrape_budget.h"
#include "protocol/core/silence_detector.h"

#include <QByteArray>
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
    // An encoder's level report below this peak is silence (kestrova_audio_silent).
    double silenceThresholdDbfs = SilenceRule::kDefaultThresholdDbfs;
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
// while at least one of them waits for statistics replies.
class ScrapeService : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(HttpAnswer)>;
    // What one round learnt of each element, and whether port 2978 could be had for it.
    using Collected = std::function<void(std::vector<ElementReading>, StatisticsPort)>;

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

Q_SIGNALS:
    void statisticsReply(const QByteArray& datagram, const QString& senderAddress);

private:
    ExporterSources m_sources;
    std::unique_ptr<UdpEndpoint> m_endpoint;
    int m_portHolders = 0;
    bool m_databaseRead = false;
    bool m_portBound = false;
    std::map<std::string, double> m_errors;
};

} // namespace kestrova
