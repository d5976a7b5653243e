#include "exporter/http_server.h"

#include "exporter/core/scrape_budget.h"
#include "exporter/scrape_service.h"

#include <CivetServer.h>

#include <QMetaObject>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <string>

namespace kestrova {

namespace {

// How long a server thread waits beyond the scrape's budget before it gives up on the loop.
constexpr std::chrono::milliseconds kLoopGrace{2000};

const char* statusText(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Service Unavailable";
    }
}

void respond(mg_connection* connection, const HttpAnswer& answer) {
    mg_printf(connection,
              "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\n"
              "Connection: close\r\n\r\n",
              answer.status, statusText(answer.status), answer.contentType.c_str(),
              answer.body.size());
    mg_write(connection, answer.body.data(), answer.body.size());
}

// The server's last complaint, for the reason of a failed start (it says no more than "failed"
// in its exception).
std::mutex g_logMutex;
std::string g_lastLog;

int keepLogMessage(const mg_connection*, const char* message) {
    const std::lock_guard<std::mutex> lock(g_logMutex);
    g_lastLog = message ? message : "";
    return 0;
}

HttpAnswer textAnswer(int status, const std::string& text) {
    return {status, "text/plain; charset=utf-8", text + "\n"};
}

} // namespace

class ExporterHttpServer::Handler final : public CivetHandler {
public:
    enum class Kind { Metrics, Probe, Discovery, Home };
    Handler(ExporterHttpServer& server, Kind kind) : m_server(server), m_kind(kind) {}

    bool handleGet(CivetServer*, mg_connection* connection) override {
        respond(connection, answer(connection));
        return true;
    }

private:
    HttpAnswer answer(mg_connection* connection) {
        if (m_kind == Kind::Home) {
            return {200, "text/html; charset=utf-8",
                    "<html><head><title>Kestrova exporter</title></head><body>"
                    "<h1>Kestrova exporter</h1><p><a href=\"/metrics\">/metrics</a>: every "
                    "element of the database. <a href=\"/sd\">/sd</a>: the elements for "
                    "Prometheus HTTP service discovery. /probe?target=MAC-or-address: one "
                    "element.</p></body></html>\n"};
        }
        if (m_kind == Kind::Discovery) {
            return onLoop(connection, ScrapeBudget{5000, 0, 0},
                          [](ScrapeService& service, const ScrapeService::Done& done) {
                              service.discover(done);
                          });
        }
        std::optional<std::string> target;
        if (m_kind == Kind::Probe) {
            target = queryTarget(connection);
            if (!target) {
                return textAnswer(400, "missing target: /probe?target=MAC-or-address");
            }
        }
        // Bounded concurrency: a scrape beyond the limit is refused at once.
        if (m_server.m_scrapes.fetch_add(1) >= kMaxScrapes) {
            m_server.m_scrapes.fetch_sub(1);
            ScrapeService* service = &m_server.m_service;
            QMetaObject::invokeMethod(
                service, [service] { service->countError("busy"); }, Qt::QueuedConnection);
            return textAnswer(503, "too many scrapes at once; try again later");
        }
        const char* header = mg_get_header(connection, "X-Prometheus-Scrape-Timeout-Seconds");
        const ScrapeBudget budget =
            scrapeBudget(header ? std::optional<std::string_view>(header) : std::nullopt);
        HttpAnswer answer = onLoop(
            connection, budget, [budget, target](ScrapeService& service, ScrapeService::Done done) {
                service.scrape(budget, target, std::move(done));
            });
        m_server.m_scrapes.fetch_sub(1);
        return answer;
    }

    static std::optional<std::string> queryTarget(mg_connection* connection) {
        const mg_request_info* request = mg_get_request_info(connection);
        if (!request || !request->query_string) {
            return std::nullopt;
        }
        char value[256] = {};
        const int length = mg_get_var(request->query_string, std::strlen(request->query_string),
                                      "target", value, sizeof(value));
        if (length <= 0) {
            return std::nullopt;
        }
        return std::string(value, static_cast<std::size_t>(length));
    }

    // Runs `work` on the event loop's thread and waits here for the answer it gives, at most
    // the budget and a grace.
    template <typename Work>
    HttpAnswer onLoop(mg_connection*, const ScrapeBudget& budget, Work work) {
        auto promise = std::make_shared<std::promise<HttpAnswer>>();
        std::future<HttpAnswer> future = promise->get_future();
        ScrapeService* service = &m_server.m_service;
        QMetaObject::invokeMethod(
            service,
            [service, promise, work] {
                work(*service,
                     [promise](HttpAnswer answer) { promise->set_value(std::move(answer)); });
            },
            Qt::QueuedConnection);
        if (future.wait_for(std::chrono::milliseconds(budget.totalMs) + kLoopGrace) !=
            std::future_status::ready) {
            QMetaObject::invokeMethod(
                service, [service] { service->countError("late"); }, Qt::QueuedConnection);
            return textAnswer(503, "the collection did not finish in time");
        }
        try {
            return future.get();
        } catch (const std::future_error&) {
            return textAnswer(503, "the exporter is shutting down");
        }
    }

    ExporterHttpServer& m_server;
    Kind m_kind;
};

ExporterHttpServer::ExporterHttpServer(ScrapeService& service)
    : m_service(service), m_metrics(std::make_unique<Handler>(*this, Handler::Kind::Metrics)),
      m_probe(std::make_unique<Handler>(*this, Handler::Kind::Probe)),
      m_discovery(std::make_unique<Handler>(*this, Handler::Kind::Discovery)),
      m_home(std::make_unique<Handler>(*this, Handler::Kind::Home)) {}

ExporterHttpServer::~ExporterHttpServer() {
    m_server.reset();
}

bool ExporterHttpServer::listen(const ListenAddress& address, QString& reason) {
    // Enough threads for the scrapes allowed at once and a few quick answers beside them.
    const std::vector<std::string> options = {"listening_ports",    address.serverForm,
                                              "num_threads",        std::to_string(kMaxScrapes + 3),
                                              "request_timeout_ms", "30000"};
    CivetCallbacks callbacks{};
    callbacks.log_message = keepLogMessage;
    try {
        m_server = std::make_unique<CivetServer>(options, &callbacks);
    } catch (const CivetException& error) {
        const std::lock_guard<std::mutex> lock(g_logMutex);
        reason = QString::fromLocal8Bit(g_lastLog.empty() ? error.what() : g_lastLog.c_str());
        return false;
    }
    m_server->addHandler("/metrics", m_metrics.get());
    m_server->addHandler("/probe", m_probe.get());
    m_server->addHandler("/sd", m_discovery.get());
    m_server->addHandler("/$", m_home.get());
    return true;
}

} // namespace kestrova
