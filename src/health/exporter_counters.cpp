/*
 * Makes a function that runs one counters round as a collection by a ScrapeService created for
 * that round. The sources are fetched anew each time, their echo is replaced by a stub, and the
 * readings go to the caller's `done` with whether the statistics port was busy.
 */
#include "health/exporter_counters.h"

#include "exporter/core/scrape_budget.h"
#include "exporter/scrape_service.h"

#include <QTimer>

namespace kestrova {

namespace {

// A round: the statistics and level waits of a scrape, and a little for the answer.
ScrapeBudget countersBudget() {
    ScrapeBudget budget;
    budget.statisticsMs = kStatisticsWaitMs;
    budget.levelMs = kLevelWaitMs;
    budget.echoMs = 0;
    // Allows for the longer of the two waits, not their sum, plus 500 ms.
    budget.totalMs = std::max(kStatisticsWaitMs, kLevelWaitMs) + 500;
    return budget;
}

} // namespace

std::function<void(std::vector<ElementIdentity>, HealthSources::CountersDone)>
countersThroughExporter(std::function<ExporterSources()> sources, QObject* owner) {
    return [sources = std::move(sources), owner](std::vector<ElementIdentity> elements,
                                                 HealthSources::CountersDone done) {
        ExporterSources round = sources();
        // No echo: the collector polls every element every 5 s already.
        round.echo = [](const QString&, int, QObject* context, std::function<void(bool)> replied) {
            // Replies from the event loop instead of inside the call, and not at all once
            // `context` is gone.
            QTimer::singleShot(0, context, [replied = std::move(replied)] { replied(false); });
        };
        auto* service = new ScrapeService(std::move(round));
        // A round still running when the owner is destroyed goes with it.
        service->setParent(owner);
        service->collect(std::move(elements), countersBudget(),
                         [service, done = std::move(done)](std::vector<ElementReading> readings,
                                                           StatisticsPort port, double) {
                             done(std::move(readings), port == StatisticsPort::Busy);
                             // Deferred, because this callback is held by the service's own
                             // collection.
                             service->deleteLater();
                         });
    };
}

} // namespace kestrova
