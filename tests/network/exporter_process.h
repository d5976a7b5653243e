#pragma once

// "kestrova-cli export" as its own process in a network test, and raw HTTP exchanges with it:
// what the exporter's HTTP tests share.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMap>
#include <QProcess>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <memory>
#include <optional>

namespace kestrova::testing {

// One HTTP answer as it came over the wire.
struct HttpReply {
    int status = 0;                      // 0: no answer (closed, or nothing in time)
    QMap<QByteArray, QByteArray> fields; // names in lower case
    QByteArray body;
    QByteArray raw;
};

inline HttpReply parseReply(const QByteArray& raw) {
    HttpReply reply;
    reply.raw = raw;
    const qsizetype split = raw.indexOf("\r\n\r\n");
    if (split < 0) {
        return reply;
    }
    const QList<QByteArray> lines = raw.left(split).split('\n');
    reply.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            reply.fields.insert(lines[i].left(colon).trimmed().toLower(),
                                lines[i].mid(colon + 1).trimmed());
        }
    }
    reply.body = raw.mid(split + 4);
    return reply;
}

// Sends `request` on a connected socket and reads until the server closes it or the time is up.
inline HttpReply exchangeOn(QTcpSocket& socket, const QByteArray& request, int timeoutMs) {
    socket.write(request);
    QByteArray raw;
    QDeadlineTimer deadline(timeoutMs);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        raw += socket.readAll();
    }
    raw += socket.readAll();
    return parseReply(raw);
}

// One request on a fresh plain connection, read to the end (send Connection: close).
inline HttpReply exchange(const QHostAddress& host, quint16 port, const QByteArray& request,
                          int timeoutMs = 20000) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(2000)) {
        return {};
    }
    return exchangeOn(socket, request, timeoutMs);
}

inline QByteArray getRequest(const QByteArray& path, const QByteArray& extraFields = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraFields +
           "Connection: close\r\n\r\n";
}

// The exporter, started with `arguments` after "export", in the given environment.
class ExporterProcess {
public:
    ~ExporterProcess() { stop(); }

    // Starts it and waits until it accepts connections on host:port; false when it ended
    // instead (its exit code and stderr in exitCode() and errors()).
    bool start(const QStringList& arguments, const QProcessEnvironment& environment,
               const QHostAddress& host, quint16 port) {
        m_errors.clear();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(environment);
        m_process->start(QStringLiteral(KESTROVA_CLI),
                         QStringList{QStringLiteral("export")} + arguments);
        if (!m_process->waitForStarted()) {
            return false;
        }
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QTcpSocket probe;
            probe.connectToHost(host, port);
            if (probe.waitForConnected(200)) {
                return true;
            }
            if (m_process->waitForFinished(50)) {
                return false; // it ended instead
            }
        }
        return false;
    }

    void stop() {
        if (!m_process) {
            return;
        }
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(15000)) {
                m_process->kill();
                m_process->waitForFinished();
            }
        }
        m_errors += m_process->readAllStandardError();
        m_process.reset();
    }

    int exitCode() const { return m_process ? m_process->exitCode() : -1; }
    QString errors() {
        if (m_process) {
            m_errors += m_process->readAllStandardError();
        }
        return QString::fromUtf8(m_errors);
    }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_errors;
};

// A sample's value in the text format, by its name and labels exactly as written
// (kestrova_exporter_requests_refused_total{reason="method"}).
inline std::optional<double> sampleValue(const QByteArray& metrics, const QByteArray& series) {
    for (const QByteArray& line : metrics.split('\n')) {
        if (line.startsWith(series + ' ')) {
            return line.mid(series.size() + 1).toDouble();
        }
    }
    return std::nullopt;
}

} // namespace kestrova::testing
