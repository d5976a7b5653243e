#pragma once

#include "exporter/core/element_metrics.h"
#include "exporter/core/element_reading.h"
#include "exporter/core/scrape_budget.h"
#include "exporter/scrape_service.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kestrova {

class UdpEndpoint;

// One round: a statistics request and an echo to every element and a level request to every
// encoder at once, replies matched by their source address, finished when every element answered
// or the budget is spent. It deletes itself after delivering what it learnt.
class ElementScrape : public QObject {
    Q_OBJECT
public:
    ElementScrape(ScrapeService& service, std::vector<ElementIdentity> elements,
                  const ScrapeBudget& budget, ScrapeService::Collected done);
    ~ElementScrape() override;
    void start();

private:
    void onReply(const QByteArray& datagram, const QString& senderAddress);
    void endStatistics();
    // The level requests go out from a port of this scrape's own (the encoder answers the port
    // a request came from), so scrapes under way and the window never share it.
    void requestLevels();
    void onLevelReport(const QByteArray& datagram, const QString& senderAddress);
    void endLevels();
    void finishWhenComplete();
    // The replies' waits are both over: how long they took is noted once.
    void noteRepliesWaited();
    void finish();

    ScrapeService& m_service;
    std::vector<ElementReading> m_readings;
    ScrapeBudget m_budget;
    ScrapeService::Collected m_done;
    QElapsedTimer m_clock;
    double m_repliesWaitedSeconds = 0;
    bool m_repliesWaited = false;
    QTimer m_statisticsWait;
    QTimer m_levelWait;
    QTimer m_deadline;
    bool m_holdingPort = false;
    StatisticsPort m_port = StatisticsPort::Bound;
    bool m_finished = false;
    int m_echoesOut = 0;
    // Elements still awaited, by the numeric value of their stored address.
    std::multimap<std::uint32_t, std::size_t> m_awaited;
    std::unique_ptr<UdpEndpoint> m_levelEndpoint;
    std::multimap<std::uint32_t, std::size_t> m_levelAwaited;
};

} // namespace kestrova
