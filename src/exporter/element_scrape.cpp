#include "exporter/element_scrape.h"

#include "exporter/core/element_metrics.h"

#include "diagnostics/core/diag_protocol.h"
#include "protocol/core/sender_check.h"

#include <QHostAddress>

#include <prometheus/text_serializer.h>

#include <sstream>

namespace kestrova {

ElementScrape::ElementScrape(ScrapeService& service, std::vector<ElementIdentity> elements,
                             const ScrapeBudget& budget, ScrapeService::Done done)
    : QObject(&service), m_service(service), m_budget(budget), m_done(std::move(done)) {
    for (ElementIdentity& element : elements) {
        m_readings.push_back({std::move(element), std::nullopt, std::nullopt});
    }
    for (QTimer* timer : {&m_statisticsWait, &m_deadline}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    connect(&m_statisticsWait, &QTimer::timeout, this, &ElementScrape::endStatistics);
    connect(&m_deadline, &QTimer::timeout, this, &ElementScrape::finish);
}

void ElementScrape::start() {
    m_clock.start();
    m_holdingPort = m_service.holdPort();
    if (m_holdingPort) {
        connect(&m_service, &ScrapeService::statisticsReply, this, &ElementScrape::onReply);
    } else {
        // Another program (a statistics window) has the port: this scrape knows nothing of the
        // elements' statistics, and says so rather than calling them down.
        m_port = StatisticsPort::Busy;
        m_service.countError("bind");
    }
    for (std::size_t i = 0; i < m_readings.size(); ++i) {
        const std::optional<std::uint32_t> address = addressValue(m_readings[i].element.ip);
        if (!address) {
            if (m_holdingPort) {
                m_service.countError("send");
            }
            continue;
        }
        // The normal dotted form: the stored text may carry blanks or leading zeros.
        const QString dotted = QHostAddress(*address).toString();
        if (m_holdingPort) {
            if (m_service.sendStatisticsRequest(dotted)) {
                m_awaited.emplace(*address, i);
            } else {
                m_service.countError("send");
            }
        }
        ++m_echoesOut;
        QElapsedTimer sent;
        sent.start();
        m_service.sources().echo(dotted, m_budget.echoMs, this, [this, i, sent](bool replied) {
            if (replied) {
                m_readings[i].roundTripSeconds = static_cast<double>(sent.nsecsElapsed()) / 1e9;
            }
            --m_echoesOut;
            finishWhenComplete();
        });
    }
    m_statisticsWait.start(m_budget.statisticsMs);
    m_deadline.start(m_budget.totalMs);
    if (m_awaited.empty()) {
        endStatistics();
    }
}

void ElementScrape::onReply(const QByteArray& datagram, const QString& senderAddress) {
    // As the statistics window: a datagram longer than the record is no reply.
    if (datagram.size() > static_cast<qsizetype>(kDiagStatsRecordLength)) {
        return;
    }
    const std::optional<std::uint32_t> sender = addressValue(senderAddress.toStdString());
    if (!sender) {
        return;
    }
    const auto [first, last] = m_awaited.equal_range(*sender);
    if (first == last) {
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    for (auto it = first; it != last; ++it) {
        m_readings[it->second].statistics =
            std::vector<std::uint8_t>(bytes, bytes + datagram.size());
    }
    m_awaited.erase(first, last);
    if (m_awaited.empty()) {
        endStatistics();
    }
}

void ElementScrape::endStatistics() {
    m_statisticsWait.stop();
    m_awaited.clear();
    if (m_holdingPort) {
        disconnect(&m_service, &ScrapeService::statisticsReply, this, &ElementScrape::onReply);
        m_service.releasePort();
        m_holdingPort = false;
    }
    finishWhenComplete();
}

void ElementScrape::finishWhenComplete() {
    if (!m_statisticsWait.isActive() && m_awaited.empty() && m_echoesOut == 0) {
        finish();
    }
}

void ElementScrape::finish() {
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (m_holdingPort) {
        endStatistics();
    }
    m_deadline.stop();
    const double seconds = static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
    std::vector<prometheus::MetricFamily> families = elementFamilies(m_readings, m_port);
    for (prometheus::MetricFamily& family :
         exporterFamilies(seconds, m_service.errorCounts(), m_port)) {
        families.push_back(std::move(family));
    }
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, families);
    const ScrapeService::Done done = std::move(m_done);
    // Echoes still out are dropped with this object, their outcome never delivered.
    deleteLater();
    done({200, "text/plain; version=0.0.4; charset=utf-8", text.str()});
}

} // namespace kestrova
