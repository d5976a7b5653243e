#pragma once

#include "health/health_collector.h"

namespace kestrova {

struct ExporterSources;

// The collector's counters rounds through the exporter's collection: each round a collection of
// its own over `sources()` (read at each round: the local address may have changed), holding
// port 2978 only while it waits for the statistics replies. The echoes are left to the
// collector's own polling.
std::function<void(std::vector<ElementIdentity>, HealthSources::CountersDone)>
countersThroughExporter(std::function<ExporterSources()> sources, QObject* owner);

} // namespace kestrova
