// The exporter's HTTP server against hostile and odd clients, in the test network with emulated
// elements: slow clients and idle connections never keep a scrape out, request bodies are not
// read, paths are exact, methods and malformed requests are answered as HTTP says, IPv6
// listening, and /-/healthy and /-/ready.

#include "exporter_process.h"
#include "test_bed.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Runs the exporter against clients that trickle, flood, idle or send malformed requests, and
// checks what comes back over raw sockets. Before each test init() writes a two-element nms.ini;
// the test then starts the exporter itself, so that it can choose the listen address or remove the
// database first, and cleanup() stops it to free the port. slowClients() opens connections that
// hold unfinished heads, while verifyScrapeInTime() proves that a normal scrape still gets
// through. The tests share one temporary directory and one port, so they depend on that order of
// writing, starting and stopping.
constexpr quint16 kPort = 9978;
const QHostAddress kLoopback(QHostAddress::LocalHost);

// A whole header line with its CRLF, ready to be put into a request: timeoutField(2) ends in
// "Seconds: 2" and the line break.
QByteArray timeoutField(double seconds) {
    return "X-Prometheus-Scrape-Timeout-Seconds: " + QByteArray::number(seconds) + "\r\n";
}

QByteArray refusals(const char* reason) {
    return QByteArray("kestrova_exporter_requests_refused_total{reason=\"") + reason + "\"}";
}

// Connections that send the start of a request head and then nothing more, as a client that
// trickles its head would.
std::vector<std::unique_ptr<QTcpSocket>> slowClients(int count) {
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(kLoopback, kPort);
        // A failed connection ends the loop early and returns a shorter list, which is why callers
        // compare its size with the count they asked for.
        if (!socket->waitForConnected(2000)) {
            break;
        }
        // The empty line that would end the head is left out, so the server has to keep waiting
        // for more.
        socket->write("GET /metrics HTTP/1.1\r\nHost: x\r\n");
        // No event loop runs here, so the bytes go out during this wait.
        socket->waitForBytesWritten(1000);
        clients.push_back(std::move(socket));
    }
    return clients;
}

// How many of the clients the server has closed, waiting for them up to `timeoutMs`.
int closedByServer(std::vector<std::unique_ptr<QTcpSocket>>& clients, int timeoutMs) {
    // One deadline for all clients together: 200 sockets with 4000 ms take about 4 s at worst, not
    // 800 s.
    QDeadlineTimer deadline(timeoutMs);
    int closed = 0;
    for (auto& socket : clients) {
        while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            // The wait also returns when the peer closes, and that is when the state changes. The
            // lower bound of 1 ms covers a deadline that runs out between the check above and this
            // call.
            socket->waitForReadyRead(
                static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
            socket->readAll();
        }
        closed += socket->state() != QAbstractSocket::ConnectedState ? 1 : 0;
    }
    return closed;
}

} // namespace

class ExporterHttpNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ExporterProcess m_exporter;

    QString database() const { return m_dir.filePath(QStringLiteral("nms.ini")); }

    // QVERIFY returns from this helper alone, but a failure inside init() makes Qt Test skip the
    // test function.
    void writeDatabase() const {
        QFile file(database());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Section names are MAC addresses without colons. The first arg() call fills %1 to %3 in
        // one pass and the second fills %4, giving ROLE=1 for STUDIO and ROLE=2 for TX SITE.
        for (int i = 0; i < 2; ++i) {
            file.write(QStringLiteral("[%1]\nNAME=%2\nIP=%3\nROLE=%4\n")
                           .arg(QString(m_bed->elementMacs[i]).remove(QLatin1Char(':')),
                                i == 0 ? QStringLiteral("STUDIO") : QStringLiteral("TX SITE"),
                                m_bed->elementIps[i])
                           .arg(i + 1)
                           .toLatin1());
        }
    }

    // Points the settings lookup at the temporary directory, so the settings of the user running
    // the tests do not change the result.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        return env;
    }

    // The listen text goes to the command line and the host to ExporterProcess, so the two must
    // agree: ":9978" covers the default loopback, while "[::1]:9978" needs the IPv6 address passed
    // as well.
    bool startExporter(const QString& listen = QStringLiteral("127.0.0.1:9978"),
                       const QHostAddress& host = kLoopback) {
        return m_exporter.start(
            {QStringLiteral("--listen"), listen, QStringLiteral("--db"), database()}, environment(),
            host, kPort);
    }

    // Announces the timeout to the exporter but waits 3 s longer itself: scrape(2) allows 5000 ms,
    // so a late answer is measured as late instead of being lost.
    HttpReply scrape(double timeoutSeconds) {
        return exchange(kLoopback, kPort, getRequest("/metrics", timeoutField(timeoutSeconds)),
                        static_cast<int>(timeoutSeconds * 1000) + 3000);
    }

    // A normal scrape, answered within its deadline with every element up.
    void verifyScrapeInTime() {
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply = scrape(2);
        const qint64 took = clock.elapsed();
        QCOMPARE(reply.status, 200);
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("the scrape took %1 ms").arg(took)));
        for (const QString& mac : m_bed->elementMacs) {
            QCOMPARE(sampleValue(reply.body, "kestrova_element_up{mac=\"" + mac.toLatin1() + "\"}"),
                     1.0);
        }
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        writeDatabase();
    }

    void cleanup() { m_exporter.stop(); }

    void slowClientsKeepNoScrapeOut() {
        QVERIFY(startExporter());
        QElapsedTimer opened;
        opened.start();
        std::vector<std::unique_ptr<QTcpSocket>> clients = slowClients(200);
        QCOMPARE(clients.size(), std::size_t(200));
        verifyScrapeInTime();
        // Their heads did not come within the limit: each was closed after about 2 s.
        QCOMPARE(closedByServer(clients, 4000), 200);
        // The clock started before the first connection, so this shows that the last close came no
        // sooner than 1.9 s; the 100 ms are slack.
        QVERIFY2(opened.elapsed() >= 1900, qPrintable(QString::number(opened.elapsed())));
        // Clients that come back as soon as they are closed get no further.
        clients = slowClients(200);
        QCOMPARE(clients.size(), std::size_t(200));
        verifyScrapeInTime();
        // At least, not exactly, 200: clients of the second batch may have timed out by now too. A
        // missing sample is an empty optional, which compares as less and fails.
        QVERIFY(sampleValue(scrape(2).body, refusals("header_timeout")) >= 200);
    }

    void moreWaitingClientsThanTheBoundMakeRoomForNewOnes() {
        QVERIFY(startExporter());
        // Beyond the bound, the oldest waiting connections are closed for the newcomers.
        std::vector<std::unique_ptr<QTcpSocket>> clients = slowClients(600);
        QCOMPARE(clients.size(), std::size_t(600));
        verifyScrapeInTime();
        const std::optional<double> madeRoom =
            sampleValue(scrape(2).body, refusals("connection_limit"));
        // 88 closed out of 600 leaves 512 waiting. The message prints -1 when the sample is
        // missing, to tell that from a low count.
        QVERIFY2(madeRoom && *madeRoom >= 88, qPrintable(QString::number(madeRoom.value_or(-1))));
    }

    void bodyOfAGetIsNotWaitedFor() {
        QVERIFY(startExporter());
        QElapsedTimer clock;
        clock.start();
        // A body announced and never sent: the answer comes at once, and the connection closes.
        const HttpReply reply = exchange(
            kLoopback, kPort,
            "GET /-/healthy HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n", 10000);
        QCOMPARE(reply.status, 200);
        // The announced body stays unread, so the connection cannot carry another request: later
        // bytes could not be told from the body.
        QCOMPARE(reply.fields.value("connection"), QByteArray("close"));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    }

    void keepAliveCarriesRequestsAndIdleConnectionsEnd() {
        QVERIFY(startExporter());
        QTcpSocket socket;
        socket.connectToHost(kLoopback, kPort);
        QVERIFY(socket.waitForConnected(2000));
        // Two requests sent at once on one connection, answered in order.
        socket.write("GET /-/healthy HTTP/1.1\r\nHost: x\r\n\r\nHEAD /-/ready HTTP/1.1\r\nHost: "
                     "x\r\n\r\n");
        // The answers may arrive in one piece or several, so they are gathered until both status
        // lines are there.
        QByteArray raw;
        QDeadlineTimer deadline(5000);
        while (raw.count("HTTP/1.1 200") < 2 && !deadline.hasExpired()) {
            socket.waitForReadyRead(200);
            raw += socket.readAll();
        }
        QCOMPARE(raw.count("HTTP/1.1 200"), 2);
        QVERIFY(raw.contains("healthy"));
        QVERIFY(!raw.contains("ready."));
        // Then idle: closed by the server after its idle limit (30 s), not before 25 s.
        QElapsedTimer idle;
        idle.start();
        // waitForDisconnected() returns false on a socket that is closed already, hence the look
        // at the state.
        QVERIFY(socket.waitForDisconnected(40000) ||
                socket.state() != QAbstractSocket::ConnectedState);
        QVERIFY2(idle.elapsed() > 25000, qPrintable(QString::number(idle.elapsed())));
    }

    void requestsAreAnsweredAsHttpSays_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("expected"); // in the body, or "name: value" of a field
        // Ends the head and asks for the connection to be closed, so that the reply has a clear
        // end.
        const QByteArray close = "Host: x\r\nConnection: close\r\n\r\n";
        const QByteArray allow = "allow: GET, HEAD";
        QTest::newRow("exact path")
            << "GET /-/healthy HTTP/1.1\r\n" + close << 200 << QByteArray("healthy");
        QTest::newRow("query") << "GET /-/healthy?x=1 HTTP/1.1\r\n" + close << 200
                               << QByteArray("healthy");
        QTest::newRow("upper case")
            << "GET /METRICS HTTP/1.1\r\n" + close << 404 << QByteArray("not found");
        QTest::newRow("suffix") << "GET /metricsX HTTP/1.1\r\n" + close << 404
                                << QByteArray("not found");
        QTest::newRow("parameter")
            << "GET /metrics;x HTTP/1.1\r\n" + close << 404 << QByteArray("not found");
        QTest::newRow("trailing slash")
            << "GET /metrics/ HTTP/1.1\r\n" + close << 404 << QByteArray("not found");
        QTest::newRow("absolute URI")
            << "GET http://x/-/healthy HTTP/1.1\r\n" + close << 200 << QByteArray("healthy");
        for (const char* method : {"POST", "OPTIONS", "PUT", "DELETE", "PATCH"}) {
            QTest::addRow("%s", method)
                << QByteArray(method) + " /metrics HTTP/1.1\r\n" + close << 405 << allow;
        }
        // The path is judged before the method: an unknown path gives 404 even for POST.
        QTest::newRow("POST elsewhere")
            << "POST /nowhere HTTP/1.1\r\n" + close << 404 << QByteArray("not found");
        QTest::newRow("long probe target")
            << "GET /probe?target=" + QByteArray(256, 'a') + " HTTP/1.1\r\n" + close << 400
            << QByteArray("target is longer than 64 characters");
        QTest::newRow("missing probe target")
            << "GET /probe HTTP/1.1\r\n" + close << 400 << QByteArray("missing target");
        // 3001 characters pass the 2048 limit for the target but stay below the 8192 limit for the
        // head, so 414 and not 431 is due.
        QTest::newRow("long request target")
            << "GET /" + QByteArray(3000, 'a') + " HTTP/1.1\r\n" + close << 414
            << QByteArray("longer than 2048 bytes");
        // Each filler line has 10 + 90 + 2 = 102 bytes, so 100 of them make 10200, above 8192,
        // while the target stays short.
        QTest::newRow("long head")
            << "GET / HTTP/1.1\r\n" +
                   QByteArray("X-Filler: " + QByteArray(90, 'f') + "\r\n").repeated(100) + close
            << 431 << QByteArray("longer than 8192 bytes");
        QTest::newRow("no request line")
            << QByteArray("HELLO THERE\r\n\r\n") << 400 << QByteArray("malformed request line");
        QTest::newRow("HTTP/2.0") << "GET / HTTP/2.0\r\n" + close << 505
                                  << QByteArray("HTTP/1.0 and HTTP/1.1");
        QTest::newRow("no Host") << QByteArray("GET / HTTP/1.1\r\nConnection: close\r\n\r\n") << 400
                                 << QByteArray("missing Host");
        // HTTP/1.0 does not require Host and closes after the answer by default, so neither field
        // is sent.
        QTest::newRow("HTTP/1.0 without Host")
            << QByteArray("GET /-/healthy HTTP/1.0\r\n\r\n") << 200 << QByteArray("healthy");
        QTest::newRow("folded field")
            << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n b\r\n\r\n") << 400
            << QByteArray("folded");
    }

    void requestsAreAnsweredAsHttpSays() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, expected);
        QVERIFY(startExporter());
        const HttpReply reply = exchange(kLoopback, kPort, request, 5000);
        QCOMPARE(reply.status, status);
        // "allow: GET, HEAD" has its colon at 5: the name is "allow" and the value starts at 7.
        // Without ": " the text is looked for in the body.
        const qsizetype colon = expected.indexOf(": ");
        if (colon > 0) {
            QCOMPARE(reply.fields.value(expected.left(colon)), expected.mid(colon + 2));
        } else {
            QVERIFY2(reply.body.contains(expected), reply.raw.constData());
        }
    }

    void headAnswersAsGetWithoutTheBody() {
        QVERIFY(startExporter());
        for (const char* path : {"/metrics", "/sd", "/"}) {
            const HttpReply get = exchange(kLoopback, kPort, getRequest(path));
            const HttpReply head = exchange(
                kLoopback, kPort,
                "HEAD " + QByteArray(path) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
            QCOMPARE(head.status, 200);
            QCOMPARE(head.fields.value("content-type"), get.fields.value("content-type"));
            // Not compared with the GET, since two scrapes of /metrics can differ in length.
            QVERIFY(head.fields.value("content-length").toInt() > 0);
            QVERIFY2(head.body.isEmpty(), head.raw.constData());
        }
    }

    void listensOnIpv6() {
        // The test network keeps IPv6 off on the wire; loopback in this namespace may have it.
        QFile loopbackIpv6(QStringLiteral("/proc/sys/net/ipv6/conf/lo/disable_ipv6"));
        // Opening fails without the right to change it; the probe below then decides whether to
        // skip.
        if (loopbackIpv6.open(QIODevice::WriteOnly)) {
            loopbackIpv6.write("0\n");
            loopbackIpv6.close();
        }
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHostIPv6, 0)) {
                QSKIP("the test network's namespace has no IPv6 loopback");
            }
        }
        QVERIFY2(startExporter(QStringLiteral("[::1]:9978"), QHostAddress::LocalHostIPv6),
                 qPrintable(m_exporter.errors()));
        QCOMPARE(exchange(QHostAddress::LocalHostIPv6, kPort, getRequest("/-/healthy")).status,
                 200);
        m_exporter.stop();
        // Every address: IPv4 and IPv6 alike.
        QVERIFY2(startExporter(QStringLiteral(":9978")), qPrintable(m_exporter.errors()));
        QCOMPARE(exchange(QHostAddress::LocalHostIPv6, kPort, getRequest("/-/healthy")).status,
                 200);
        QCOMPARE(exchange(kLoopback, kPort, getRequest("/-/healthy")).status, 200);
    }

    void readyOnceTheDatabaseWasReadAndThePortBound() {
        QFile::remove(database());
        QVERIFY(startExporter());
        HttpReply ready = exchange(kLoopback, kPort, getRequest("/-/ready"));
        QCOMPARE(ready.status, 503);
        QVERIFY2(ready.body.contains("database") && ready.body.contains("no such file"),
                 ready.body.constData());
        QCOMPARE(exchange(kLoopback, kPort, getRequest("/-/healthy")).status, 200);
        {
            // DontShareAddress keeps the exporter from binding 2978 until this block ends.
            QUdpSocket holder;
            QVERIFY(
                holder.bind(QHostAddress(m_bed->nmsIp), 2978, QAbstractSocket::DontShareAddress));
            writeDatabase();
            ready = exchange(kLoopback, kPort, getRequest("/-/ready"));
            QCOMPARE(ready.status, 503);
            QVERIFY2(ready.body.contains("2978"), ready.body.constData());
        }
        QCOMPARE(exchange(kLoopback, kPort, getRequest("/-/ready")).status, 200);
        // Once ready, it stays so: the window may hold the port later, the scrapes say it.
        QFile::remove(database());
        // The file is missing as at the start, when the answer was 503; now it stays 200.
        QCOMPARE(exchange(kLoopback, kPort, getRequest("/-/ready")).status, 200);
    }
};

QTEST_GUILESS_MAIN(ExporterHttpNetworkTest)
#include "exporter_http_network_test.moc"
