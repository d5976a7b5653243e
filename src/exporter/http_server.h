#pragma once

#include "exporter/core/listen_address.h"
#include "exporter/core/server_account.h"
#include "exporter/http_connection.h"
#include "exporter/password_checker.h"

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <cstdint>
#include <list>
#include <memory>

namespace kestrova {

class ScrapeService;
class WebConfigSource;

// The exporter's HTTP server, on the event loop: /metrics, /probe?target=, /sd, /-/healthy and
// /-/ready (the last two outside authentication), over TLS and behind basic authentication when
// a web configuration file says so. Scrapes are bounded where they cost, by the rounds of
// polling (ScrapeService), not by their number; connections that wait on their clients
// (handshake, request head, keep-alive, the answer going out) are bounded apart from them: at
// kMaxWaitingConnections the oldest of those is closed to make room, so slow or idle clients
// never keep a scrape out.
class ExporterHttpServer : public QObject, private HttpConnectionOwner {
    Q_OBJECT
public:
    static constexpr int kMaxWaitingConnections = 512;
    // A probe's target is a MAC address or an IPv4 address: far shorter than this.
    static constexpr std::size_t kMaxProbeTarget = 64;

    // `service` must outlive the server; `webConfig` (may be null) too.
    ExporterHttpServer(ScrapeService& service, WebConfigSource* webConfig);
    ~ExporterHttpServer() override;

    // False with the reason when the address cannot be listened on.
    bool listen(const ListenAddress& address, QString& reason);

private:
    class Listener;
    void accept(qintptr descriptor);
    void onRequest(HttpConnection& connection, const HttpRequest& request) override;
    void onRefused(const std::string& reason) override;
    const HeaderFields& answerFields() const override { return m_answerFields; }
    void serve(HttpConnection& connection, const HttpRequest& request);
    void scrape(HttpConnection& connection, const HttpRequest& request, HttpEndpoint endpoint);

    ScrapeService& m_service;
    WebConfigSource* m_webConfig;
    ServerAccount m_account;
    PasswordChecker m_passwords;
    HeaderFields m_answerFields;
    std::uint64_t m_accepted = 0;
    std::list<HttpConnection*> m_connections; // in the order they were accepted
    std::unique_ptr<Listener> m_listener;
};

} // namespace kestrova
