#pragma once

#include "exporter/core/connection_state.h"
#include "exporter/core/http_request.h"
#include "exporter/core/http_response.h"
#include "exporter/web_config_source.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>

class QSslSocket;
class QTcpSocket;

namespace kestrova {

class HttpConnection;

// What a connection asks of the server that accepted it.
class HttpConnectionOwner {
public:
    virtual void onRequest(HttpConnection& connection, const HttpRequest& request) = 0;
    virtual void onRefused(const std::string& reason) = 0;
    // Header fields added to every answer.
    virtual const HeaderFields& answerFields() const = 0;

protected:
    ~HttpConnectionOwner() = default;
};

// One client connection of the exporter's HTTP server, on the event loop: TLS when the server
// has it, then one request head after the other (a body is never read), each answered before
// the next is read. Every wait on the client has its limit (ConnectionState); when one runs out
// or the client goes, the connection closes and deletes itself.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    // Takes the accepted socket descriptor; with `tls`, the client must open with a TLS
    // handshake under those settings (`clientAuth` as the web configuration says).
    HttpConnection(qintptr descriptor, const WebConfigSource::Settings* tls,
                   HttpConnectionOwner& owner, std::uint64_t serial);
    ~HttpConnection() override;

    ConnectionState state() const { return m_state; }
    std::uint64_t serial() const { return m_serial; }

    // Answers the request being answered (a HEAD without the body). With `close`, or when the
    // request asked for it or announced a body, the connection closes after it.
    void answer(int status, const std::string& contentType, const std::string& body,
                const HeaderFields& extra = {}, bool close = false);
    // A plain-text answer with the line `text`.
    void answerText(int status, const std::string& text, const HeaderFields& extra = {});
    // Closes at once, unanswered.
    void drop();

Q_SIGNALS:
    void closed(kestrova::HttpConnection* connection);

private:
    void onReadyRead();
    void onEncrypted();
    void onWritten();
    void onDeadline();
    void onGone();
    void takeBytes();
    void readHeads();
    void move(ConnectionEvent event);
    void write(const std::string& bytes, bool close);

    QTcpSocket* m_socket = nullptr;
    QSslSocket* m_tlsSocket = nullptr; // the same socket, when TLS
    ClientAuth m_clientAuth = ClientAuth::NoClientCert;
    HttpConnectionOwner& m_owner;
    std::uint64_t m_serial;
    ConnectionState m_state;
    QTimer m_deadline;
    std::string m_received;
    HttpRequest m_request;
    bool m_closeAfterAnswer = false;
};

} // namespace kestrova
