#pragma once

#include "exporter/core/listen_address.h"

#include <QString>

#include <atomic>
#include <memory>

class CivetServer;

namespace kestrova {

class ScrapeService;

// The exporter's HTTP side: /metrics, /probe?target= and /sd, served by civetweb's own threads.
// Each request is handed to the ScrapeService on the event loop's thread and its thread waits
// for the answer there, so everything that touches the database and the network stays on the
// loop. At most kMaxScrapes scrapes run at once; more get 503.
class ExporterHttpServer {
public:
    static constexpr int kMaxScrapes = 3;

    // `service` must outlive the server; it lives on the thread that runs the event loop.
    explicit ExporterHttpServer(ScrapeService& service);
    ~ExporterHttpServer();

    // False with the reason when the address cannot be listened on.
    bool listen(const ListenAddress& address, QString& reason);

    class Handler;

private:
    ScrapeService& m_service;
    std::atomic<int> m_scrapes{0};
    std::unique_ptr<Handler> m_metrics;
    std::unique_ptr<Handler> m_probe;
    std::unique_ptr<Handler> m_discovery;
    std::unique_ptr<Handler> m_home;
    std::unique_ptr<CivetServer> m_server; // last: stopped before the handlers go
};

} // namespace kestrova
