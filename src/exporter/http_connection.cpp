/*
 * Serves one client connection, plain or TLS, from the accepted descriptor to its close. Socket
 * signals and one deadline timer become events for move(), the single place where the state
 * changes after construction. Bytes go through takeBytes() into m_received, readHeads() cuts one
 * request head from them and passes it to the owner, and the owner replies through answer().
 * Requests are handled one at a time: the next head is looked at once onWritten() has seen the
 * previous answer leave. The object deletes itself when it reaches Closed.
 */
#include "exporter/http_connection.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace kestrova {

namespace {

// The first byte of every TLS connection: a handshake record.
constexpr char kTlsHandshakeRecord = 0x16;

// What a client that speaks plain HTTP to the TLS port is told, in plain text.
constexpr const char* kPlainToTlsPort =
    "HTTP/1.0 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
    "Connection: close\r\n\r\nClient sent an HTTP request to an HTTPS server.\n";

} // namespace

HttpConnection::HttpConnection(qintptr descriptor, const WebConfigSource::Settings* tls,
                               HttpConnectionOwner& owner, std::uint64_t serial)
    : m_owner(owner), m_serial(serial),
      m_state(tls && tls->tls ? ConnectionState::Handshaking : ConnectionState::ReadingHead) {
    if (m_state == ConnectionState::Handshaking) {
        m_tlsSocket = new QSslSocket(this);
        m_tlsSocket->setSslConfiguration(*tls->tls);
        m_clientAuth = tls->config.tls->clientAuth;
        m_socket = m_tlsSocket;
        connect(m_tlsSocket, &QSslSocket::encrypted, this, &HttpConnection::onEncrypted);
        connect(m_tlsSocket, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::onWritten);
        connect(m_tlsSocket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            // VerifyClientCertIfGiven: no certificate at all is fine, a bad one is not.
            const bool onlyNoCertificate =
                std::all_of(errors.begin(), errors.end(), [](const QSslError& e) {
                    return e.error() == QSslError::NoPeerCertificate;
                });
            // Errors not ignored here make Qt fail the handshake, so a certificate that was sent
            // but does not verify still ends the connection.
            if (m_clientAuth == ClientAuth::VerifyClientCertIfGiven && onlyNoCertificate) {
                m_tlsSocket->ignoreSslErrors();
            }
        });
    } else {
        m_socket = new QTcpSocket(this);
    }
    // Nothing beyond one request head is taken from the client before its answer is out.
    m_socket->setReadBufferSize(static_cast<qint64>(kMaxRequestHead) + 1);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &HttpConnection::onDeadline);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onGone);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (m_state == ConnectionState::Handshaking &&
            error == QAbstractSocket::SslHandshakeFailedError) {
            m_owner.onRefused("tls_handshake");
        }
        onGone();
    });
    // On success the socket owns the descriptor. On failure it never took it over, so it has to be
    // closed by hand.
    if (!m_socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        move(ConnectionEvent::PeerGone);
        return;
    }
    m_deadline.start(stateDeadlineMs(m_state));
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::answer(int status, const std::string& contentType, const std::string& body,
                            const HeaderFields& extra, bool close) {
    // An answer is already on its way or the connection is over, so a late or second one is
    // dropped.
    if (m_state == ConnectionState::Writing || m_state == ConnectionState::Draining ||
        m_state == ConnectionState::Closed) {
        return;
    }
    // The caller can add a reason to close but cannot cancel one that readHeads() found in the
    // request.
    m_closeAfterAnswer = m_closeAfterAnswer || close;
    HeaderFields fields = m_owner.answerFields();
    fields.insert(fields.end(), extra.begin(), extra.end());
    // HTTP/1.0 closes by default, so the client must be told that the connection stays open; in
    // HTTP/1.1 that goes without saying.
    if (!m_closeAfterAnswer && m_request.minorVersion == 0) {
        fields.emplace_back("Connection", "keep-alive");
    }
    std::string bytes = answerHead(status, contentType, body.size(), !m_closeAfterAnswer, fields);
    // A HEAD answer carries no body, though the head above was built with the size the body would
    // have.
    if (m_request.method != "HEAD") {
        bytes += body;
    }
    write(bytes, m_closeAfterAnswer);
}

void HttpConnection::answerText(int status, const std::string& text, const HeaderFields& extra) {
    answer(status, "text/plain; charset=utf-8", text + "\n", extra);
}

// Uses the Deadline event directly and so bypasses onDeadline(), which would count a
// header_timeout.
void HttpConnection::drop() {
    move(ConnectionEvent::Deadline);
}

void HttpConnection::write(const std::string& bytes, bool close) {
    m_closeAfterAnswer = close;
    // The state changes before the bytes are handed over, because onWritten() ignores its signals
    // in any state but Writing.
    move(ConnectionEvent::AnswerReady);
    m_socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void HttpConnection::onReadyRead() {
    switch (m_state) {
    case ConnectionState::Handshaking:
        if (m_tlsSocket->mode() == QSslSocket::UnencryptedMode) {
            char first = 0;
            // peek() leaves the byte in the socket, where the handshake still needs it as the
            // start of the client's first record.
            if (m_tlsSocket->peek(&first, 1) != 1) {
                return;
            }
            if (first == kTlsHandshakeRecord) {
                m_tlsSocket->startServerEncryption();
                return;
            }
            m_owner.onRefused("tls_handshake");
            write(kPlainToTlsPort, true);
        }
        return;
    case ConnectionState::ReadingHead:
    case ConnectionState::Idle:
        takeBytes();
        readHeads();
        return;
    case ConnectionState::Draining:
        // Read and thrown away: closing a socket with unread data can make TCP send a reset, which
        // may cost the client the end of its answer.
        m_socket->readAll();
        return;
    case ConnectionState::Answering:
    case ConnectionState::Writing:
    case ConnectionState::Closed:
        return; // left in the socket until the answer is out
    }
}

void HttpConnection::onEncrypted() {
    // This mode asks just for the presence of a certificate, so that is tested here, once the
    // handshake is through.
    if (m_clientAuth == ClientAuth::RequireAnyClientCert &&
        m_tlsSocket->peerCertificate().isNull()) {
        m_owner.onRefused("tls_handshake");
        drop();
        return;
    }
    move(ConnectionEvent::Encrypted);
    // The request may have arrived together with the end of the handshake, so it is looked for now
    // without waiting for another readyRead.
    takeBytes();
    readHeads();
}

void HttpConnection::onWritten() {
    // With TLS an empty plain buffer is not enough, as encrypted bytes may still be queued; hence
    // both counts are tested and both signals lead here.
    if (m_state != ConnectionState::Writing || m_socket->bytesToWrite() > 0 ||
        (m_tlsSocket && m_tlsSocket->encryptedBytesToWrite() > 0)) {
        return;
    }
    if (m_closeAfterAnswer) {
        move(ConnectionEvent::WrittenClose);
        if (m_tlsSocket) {
            // TLS clients expect its closing alert before the end of the stream.
            m_tlsSocket->disconnectFromHost();
            return;
        }
        // Only our direction: the client reads the answer to its end, then closes.
        ::shutdown(static_cast<int>(m_socket->socketDescriptor()), SHUT_WR);
        m_socket->readAll();
        return;
    }
    move(ConnectionEvent::WrittenKeepOpen);
    // Cleared so that the method and version of the finished request do not shape the next answer.
    m_request = HttpRequest();
    // A client may have sent its next request during the answer. Those bytes are already in
    // m_received or the socket, and no new signal need announce them.
    takeBytes();
    readHeads();
}

void HttpConnection::onDeadline() {
    // A timeout in any other state, such as an idle kept-open connection, is not a refused request
    // and is not counted.
    if (m_state == ConnectionState::Handshaking || m_state == ConnectionState::ReadingHead) {
        m_owner.onRefused("header_timeout");
    }
    move(ConnectionEvent::Deadline);
}

void HttpConnection::onGone() {
    move(ConnectionEvent::PeerGone);
}

// Keeps m_received to at most kMaxRequestHead + 1 bytes; the rest stays in the socket. Bytes left
// over from an earlier read also end Idle, even when this read brings nothing.
void HttpConnection::takeBytes() {
    const qint64 room =
        static_cast<qint64>(kMaxRequestHead + 1) - static_cast<qint64>(m_received.size());
    if (room > 0) {
        m_received += m_socket->read(room).toStdString();
    }
    if (m_state == ConnectionState::Idle && !m_received.empty()) {
        move(ConnectionEvent::RequestBytes);
    }
}

void HttpConnection::readHeads() {
    if (m_received.empty() ||
        (m_state != ConnectionState::ReadingHead && m_state != ConnectionState::Idle)) {
        return;
    }
    HeadOutcome head = readRequestHead(m_received);
    switch (head.kind) {
    case HeadOutcome::Kind::Incomplete:
        return;
    case HeadOutcome::Kind::Refused:
        m_owner.onRefused("malformed");
        m_request = HttpRequest();
        // Closes after the answer, because a head that cannot be read does not tell where a next
        // request would begin.
        answer(head.status, "text/plain; charset=utf-8", head.reason + "\n", {}, true);
        return;
    case HeadOutcome::Kind::Complete:
        // Removes just this head; what follows may be the start of the next request.
        m_received.erase(0, head.length);
        m_request = std::move(head.request);
        // Request bodies are not read, so after a request that announces one the connection must
        // close, or the body would be taken for the next head.
        m_closeAfterAnswer = m_request.announcesBody() || !m_request.keepAlive();
        // Must precede onRequest(), since the owner may answer within that call and the state has
        // to have left ReadingHead by then.
        move(ConnectionEvent::HeadComplete);
        m_owner.onRequest(*this, m_request);
        return;
    }
}

void HttpConnection::move(ConnectionEvent event) {
    const ConnectionState before = m_state;
    m_state = nextState(m_state, event);
    // An event that changes nothing leaves the deadline running, so a client that sends its head
    // byte by byte gains no time.
    if (m_state == before) {
        return;
    }
    if (m_state == ConnectionState::Closed) {
        m_deadline.stop();
        // m_state is already Closed here, as abort() can emit disconnected and so re-enter through
        // onGone(). Deletion waits for the event loop because this may run inside one of the
        // socket's own signals.
        m_socket->abort();
        Q_EMIT closed(this);
        deleteLater();
        return;
    }
    // The TLS handshake and the first request head share one limit.
    if (before == ConnectionState::Handshaking && m_state == ConnectionState::ReadingHead) {
        return;
    }
    // Each new state starts its own limit, and a value of zero or less means that the state may
    // last indefinitely.
    const int limit = stateDeadlineMs(m_state);
    if (limit > 0) {
        m_deadline.start(limit);
    } else {
        m_deadline.stop();
    }
}

} // namespace kestrova
