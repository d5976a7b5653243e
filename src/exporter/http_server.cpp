/*
 * Takes clients from the listening socket, settles who is asking and routes each request to its
 * answer. A descriptor goes from Listener to accept(), which builds and lists an HttpConnection;
 * that hands its requests to onRequest(), and serve() follows once any credentials needed are
 * accepted. Password checks and scrapes can finish after the calling method has returned, so their
 * callbacks hold QPointers and copies, not references. m_connections holds plain pointers, removed
 * by the closed signal or deleted by the destructor.
 */
#include "exporter/http_server.h"

#include "exporter/core/basic_auth.h"
#include "exporter/core/scrape_budget.h"
#include "exporter/scrape_service.h"
#include "exporter/web_config_source.h"

#include <QElapsedTimer>
#include <QPointer>

#include <prometheus/text_serializer.h>

#include <algorithm>
#include <sstream>

namespace kestrova {

namespace {

// A scrape answered this much later than its budget came too late for the scraper.
constexpr qint64 kLateMs = 250;

const HeaderFields kChallenge = {{"WWW-Authenticate", "Basic realm=\"kestrova-exporter\""}};

const char* const kHomePage =
    "<html><head><title>Kestrova exporter</title></head><body>"
    "<h1>Kestrova exporter</h1><p><a href=\"/metrics\">/metrics</a>: every element of the "
    "database. <a href=\"/sd\">/sd</a>: the elements for Prometheus HTTP service discovery. "
    "/probe?target=MAC-or-address: one element. <a href=\"/-/healthy\">/-/healthy</a>, "
    "<a href=\"/-/ready\">/-/ready</a>: the exporter's own state.</p></body></html>\n";

} // namespace

// Overriding incomingConnection() keeps QTcpServer from making a plain QTcpSocket of its own, so
// HttpConnection can build the socket it needs, TLS or not, from the raw descriptor.
class ExporterHttpServer::Listener final : public QTcpServer {
public:
    explicit Listener(ExporterHttpServer& server) : m_server(server) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_server.accept(descriptor); }

private:
    ExporterHttpServer& m_server;
};

ExporterHttpServer::ExporterHttpServer(ScrapeService& service, WebConfigSource* webConfig)
    : m_service(service), m_webConfig(webConfig) {}

// The listener goes first, so no connection can arrive during the loop. Each connection is
// disconnected before its deletion because a closed signal would remove it from m_connections
// while the loop walks that list.
ExporterHttpServer::~ExporterHttpServer() {
    m_listener.reset();
    for (HttpConnection* connection : m_connections) {
        connection->disconnect(this);
        delete connection;
    }
}

bool ExporterHttpServer::listen(const ListenAddress& address, QString& reason) {
    m_listener = std::make_unique<Listener>(*this);
    // Qt applies the backlog only when it is set before listen(). It bounds the system's queue of
    // connections not yet accepted, apart from the count in accept().
    m_listener->setListenBacklogSize(kMaxWaitingConnections);
    // Every address: IPv6 and IPv4 both, or IPv4 alone where the host has no IPv6.
    const QHostAddress host = address.host.empty()
                                  ? QHostAddress(QHostAddress::Any)
                                  : QHostAddress(QString::fromStdString(address.host));
    if (!m_listener->listen(host, static_cast<quint16>(address.port))) {
        reason = m_listener->errorString();
        m_listener.reset();
        return false;
    }
    return true;
}

void ExporterHttpServer::accept(qintptr descriptor) {
    const WebConfigSource::Settings* settings = nullptr;
    if (m_webConfig) {
        settings = &m_webConfig->current();
        m_account.setConfigReloaded(m_webConfig->lastReadSuccessful());
        m_answerFields = settings->config.headers;
    }
    // Connections whose request is being worked on are left out, so a long scrape neither uses up
    // the limit nor is closed for it.
    const auto waiting =
        std::count_if(m_connections.begin(), m_connections.end(),
                      [](const HttpConnection* c) { return waitsOnClient(c->state()); });
    if (waiting >= kMaxWaitingConnections) {
        // The search cannot come back empty, since at least 512 connections have just passed the
        // same test. The first match is the one accepted longest ago, not the one idle longest.
        const auto oldest =
            std::find_if(m_connections.begin(), m_connections.end(),
                         [](const HttpConnection* c) { return waitsOnClient(c->state()); });
        onRefused("connection_limit");
        (*oldest)->drop(); // leaves the list through its closed signal
    }
    auto* connection = new HttpConnection(descriptor, settings, *this, ++m_accepted);
    // Tested before the signal is connected and the pointer listed: a connection that closed
    // inside its constructor would otherwise stay in m_connections after deleting itself.
    if (connection->state() == ConnectionState::Closed) {
        return; // the descriptor could not be taken; the connection deletes itself
    }
    connect(connection, &HttpConnection::closed, this,
            [this](HttpConnection* closed) { m_connections.remove(closed); });
    m_connections.push_back(connection);
}

void ExporterHttpServer::onRefused(const std::string& reason) {
    m_account.refused(reason);
}

void ExporterHttpServer::onRequest(HttpConnection& connection, const HttpRequest& request) {
    const HttpEndpoint endpoint = endpointOf(request.path);
    // As in Prometheus: a supervisor or a load balancer asks these without credentials.
    const bool open = endpoint == HttpEndpoint::Healthy || endpoint == HttpEndpoint::Ready;
    if (open || !m_webConfig || m_webConfig->current().config.users.empty()) {
        serve(connection, request);
        return;
    }
    const std::optional<BasicCredentials> credentials =
        basicCredentials(request.field("authorization").value_or(""));
    if (!credentials) {
        onRefused("unauthorized");
        connection.answerText(401, "Unauthorized", kChallenge);
        return;
    }
    QPointer<HttpConnection> client(&connection);
    m_passwords.check(m_webConfig->current().config.users, *credentials, &connection,
                      [this, client, request](PasswordChecker::Outcome outcome) {
                          if (!client) {
                              return;
                          }
                          switch (outcome) {
                          case PasswordChecker::Outcome::Accepted:
                              serve(*client, request);
                              return;
                          case PasswordChecker::Outcome::Refused:
                              onRefused("unauthorized");
                              client->answerText(401, "Unauthorized", kChallenge);
                              return;
                          // Not a 401: the password was never compared, so the client may hold
                          // valid credentials and can try them again.
                          case PasswordChecker::Outcome::Busy:
                              onRefused("password_checks");
                              client->answerText(503, "too many password checks at once; try "
                                                      "again later");
                              return;
                          }
                      });
}

// Unknown paths are sorted out before the method, so a POST to one gets 404 while a POST to
// /metrics gets 405. Only the 405 is counted as a refusal. HEAD takes the same route as GET.
void ExporterHttpServer::serve(HttpConnection& connection, const HttpRequest& request) {
    const HttpEndpoint endpoint = endpointOf(request.path);
    if (endpoint == HttpEndpoint::None) {
        connection.answerText(404, "not found: the exporter serves /metrics, /probe?target=, "
                                   "/sd, /-/healthy and /-/ready");
        return;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        onRefused("method");
        connection.answerText(405, request.method + " is not served: GET or HEAD",
                              {{"Allow", "GET, HEAD"}});
        return;
    }
    switch (endpoint) {
    case HttpEndpoint::Home:
        connection.answer(200, "text/html; charset=utf-8", kHomePage);
        return;
    case HttpEndpoint::Healthy:
        connection.answerText(200, "Kestrova exporter is healthy.");
        return;
    case HttpEndpoint::Ready: {
        std::string reason;
        if (m_service.ready(reason)) {
            connection.answerText(200, "Kestrova exporter is ready.");
        } else {
            connection.answerText(503, "not ready: " + reason);
        }
        return;
    }
    case HttpEndpoint::Discovery: {
        QPointer<HttpConnection> client(&connection);
        m_service.discover([client](const HttpAnswer& answer) {
            if (client) {
                client->answer(answer.status, answer.contentType, answer.body);
            }
        });
        return;
    }
    case HttpEndpoint::Metrics:
    case HttpEndpoint::Probe:
        scrape(connection, request, endpoint);
        return;
    case HttpEndpoint::None:
        break;
    }
}

void ExporterHttpServer::scrape(HttpConnection& connection, const HttpRequest& request,
                                HttpEndpoint endpoint) {
    std::optional<std::string> target;
    if (endpoint == HttpEndpoint::Probe) {
        target = queryValue(request.query, "target");
        if (!target || target->empty()) {
            connection.answerText(400, "missing target: /probe?target=MAC-or-address");
            return;
        }
        if (target->size() > kMaxProbeTarget) {
            connection.answerText(400, "the target is longer than " +
                                           std::to_string(kMaxProbeTarget) +
                                           " characters: give an element's MAC address or "
                                           "IPv4 address");
            return;
        }
    }
    const ScrapeBudget budget = scrapeBudget(request.field("x-prometheus-scrape-timeout-seconds"));
    const std::string handler = endpoint == HttpEndpoint::Metrics ? "/metrics" : "/probe";
    // Comes after the target checks, so a probe answered 400 is never counted as started and needs
    // no scrapeEnded().
    m_account.scrapeStarted();
    QElapsedTimer clock;
    clock.start();
    // The service outlives the server and may still hold this callback in a round, so the server
    // needs a guard as well as the client.
    QPointer<ExporterHttpServer> self(this);
    QPointer<HttpConnection> client(&connection);
    m_service.scrape(budget, target, [self, client, handler, clock, budget](HttpAnswer answer) {
        if (!self) {
            return;
        }
        // The server's own metrics go on /metrics but not on a probe. The answer is this
        // callback's own copy, so scrapes that share a round do not get each other's additions.
        // What scrapeEnded() records comes after this text and can show only in a later scrape.
        if (answer.status == 200 && handler == "/metrics") {
            std::ostringstream text;
            prometheus::TextSerializer().Serialize(text, self->m_account.families());
            answer.body += text.str();
        }
        // Runs even when the client has gone, which keeps starts and ends in step. The duration is
        // in seconds: 1,500,000,000 ns become 1.5.
        self->m_account.scrapeEnded(handler, static_cast<double>(clock.nsecsElapsed()) / 1e9);
        // With a total budget of 9000 ms, an answer at 9250 ms is still in time and one at 9251 ms
        // is late. A late answer is counted but sent all the same.
        if (clock.elapsed() > budget.totalMs + kLateMs) {
            self->m_service.countError("late");
        }
        if (client) {
            client->answer(answer.status, answer.contentType, answer.body);
        }
    });
}

} // namespace kestrova
