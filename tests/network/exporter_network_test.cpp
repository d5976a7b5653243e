// "kestrova-cli export" against the emulated elements of the test network: scrapes of every
// element and of one, service discovery, the faults (absent or muted element, port 2978 held,
// bad --listen, scrapes at once sharing their rounds), and a real Prometheus server scraping the
// exporter, with the test's own configuration and with the shipped monitoring files.

#include "test_bed.h"

#include "protocol/core/diag_protocol.h"
#include "protocol/core/element_commands.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Runs the exporter as a child process on loopback and compares what it serves with what the
// emulated elements report having received and sent. Before each test init() unmutes the elements,
// writes nms.ini and starts the exporter; cleanup() stops it and puts the emulator settings back.
// Tests steer the elements through control(), scrape with httpGet(), and pick single values out of
// the text with sample(). The two Prometheus tests put a real server between, ask it through
// prometheusApi(), and share checkMonitoringFiles(). Because emulator counters run on between
// scrapes, a test that counts requests resets them first.
constexpr quint16 kExporterPort = 9978;
constexpr quint16 kPrometheusPort = 9090;

// Status 0 stands for no usable answer: no connection, or no complete head before the time ran
// out.
struct HttpReply {
    int status = 0;
    QByteArray body;
};

// One GET on loopback, read to the end (the servers close the connection after the answer).
HttpReply httpGet(quint16 port, const QString& path, const QByteArray& extraHeaders = {},
                  int timeoutMs = 20000) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000)) {
        return {};
    }
    // The extra headers are put in as they stand, so they have to be whole lines that each end in
    // CRLF, as timeoutHeader() gives them.
    socket.write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                 "Connection: close\r\n\r\n");
    QByteArray raw;
    QDeadlineTimer deadline(timeoutMs);
    // The servers close after the answer, and that ends the loop. When the deadline ends it
    // instead, a body cut short is still returned if the head was complete.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        raw += socket.readAll();
    }
    raw += socket.readAll();
    const qsizetype split = raw.indexOf("\r\n\r\n");
    if (split < 0) {
        return {};
    }
    // "HTTP/1.1 200 OK" splits into three parts, and the second is the status. value() gives an
    // empty text for a missing part, which turns into 0.
    const QList<QByteArray> statusLine = raw.left(raw.indexOf("\r\n")).split(' ');
    QByteArray body = raw.mid(split + 4);
    // Prometheus sends its longer answers in chunks: each a hexadecimal length, CRLF, the bytes.
    if (raw.left(split).toLower().contains("transfer-encoding: chunked")) {
        // Take 5, CRLF, hello, CRLF, 0, CRLF, CRLF: the first line ends at 1, its 5 bytes start at
        // 3, and the next length is at 1 + 2 + 5 + 2 = 10. There the 0 ends the loop.
        QByteArray joined;
        qsizetype at = 0;
        for (;;) {
            const qsizetype lineEnd = body.indexOf("\r\n", at);
            bool ok = false;
            const qsizetype length =
                body.mid(at, lineEnd - at).split(';').value(0).toLongLong(&ok, 16);
            // A body that breaks off or has an unreadable length ends the loop as well, and the
            // chunks joined so far are kept.
            if (lineEnd < 0 || !ok || length == 0) {
                break;
            }
            joined += body.mid(lineEnd + 2, length);
            at = lineEnd + 2 + length + 2;
        }
        body = joined;
    }
    return {statusLine.value(1).toInt(), body};
}

QByteArray timeoutHeader(double seconds) {
    return "X-Prometheus-Scrape-Timeout-Seconds: " + QByteArray::number(seconds) + "\r\n";
}

// The value of the sample whose name and labels are exactly `series`, e.g.
// kestrova_element_up{mac="02:4B:56:00:00:0B"}.
std::optional<double> sample(const QByteArray& metrics, const QString& series) {
    // The space after the series makes the match exact: a longer name or further labels do not
    // fit, nor do comment lines, which start with #. Labels have to be given in the order the
    // exporter writes them.
    for (const QByteArray& line : metrics.split('\n')) {
        if (line.startsWith(series.toUtf8() + ' ')) {
            return line.mid(series.toUtf8().size() + 1).toDouble();
        }
    }
    // No sample is a different result from a sample of 0, and several tests depend on that
    // difference.
    return std::nullopt;
}

// Carries the mac label alone. A series that also has a reason label is another series and is not
// found by this text.
QString up(const QString& mac) {
    return QStringLiteral("kestrova_element_up{mac=\"%1\"}").arg(mac);
}

// Serves both as the text sample() looks for and as a selector in a Prometheus query, so the
// labels stand in the order of the exporter's output.
QString sentFrames(const QString& mac) {
    return QStringLiteral("kestrova_frames_total{direction=\"sent\",mac=\"%1\",status=\"good\"}")
        .arg(mac);
}

QString scrapeErrors(const char* reason) {
    return QStringLiteral("kestrova_scrape_errors_total{reason=\"%1\"}").arg(QLatin1String(reason));
}

// An answer of Prometheus's HTTP API: /api/v1/PATH, with a PromQL `query` where one is given.
QJsonDocument prometheusApi(const QString& path, const QString& query = {}) {
    QString target = QStringLiteral("/api/v1/") + path;
    if (!query.isEmpty()) {
        target += QStringLiteral("?query=") + QString::fromLatin1(QUrl::toPercentEncoding(query));
    }
    // While the server does not answer yet, the body is empty and the document is null; lookups in
    // it give empty values, so callers can simply poll.
    return QJsonDocument::fromJson(httpGet(kPrometheusPort, target).body);
}

// A statistics record field as the emulator's "last-stats" shows it (hex).
qint64 recordField(const QString& hex, DiagField field) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // Going through quint32 keeps large counters positive when they are widened: a field with all
    // 32 bits set becomes 4294967295 and not -1.
    return static_cast<quint32>(decodeDiagField(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                static_cast<std::size_t>(bytes.size()), field));
}

} // namespace

// All tests run on one object, so m_dir and what is left in it pass from one test to the next,
// while the exporter is a new process each time.
class ExporterNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    QTemporaryDir m_dir; // the exporter's user settings (no chosen interface: 0.0.0.0) and nms.ini
    std::unique_ptr<QProcess> m_exporter;

    QString database() const { return m_dir.filePath(QStringLiteral("nms.ini")); }

    // nms.ini with the bed's encoder and decoder, as discovery stores them, and more sections.
    void writeDatabase(const QString& extra = {}) const {
        // Each call replaces the whole file, and the file object closes it on return, so a running
        // exporter finds the new contents at its next request. The extra text is appended as it is
        // and has to hold complete sections.
        QFile file(database());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The name is padded to 16 characters: "STUDIO" gets 10 spaces. The metrics are expected
        // to show it without them, as scrapeShowsEveryElementAsItAnswered() checks for "TX SITE".
        // The MAC is copied because remove() changes the string in place.
        const auto section = [](const QString& mac, const QString& name, const QString& ip,
                                int role, int serial, const QString& version, int sfn) {
            return QStringLiteral("[%1]\nNAME=%2\nIP=%3\nROLE=%4\nSN=%5\nVER=%6\nSFN=%7\n")
                .arg(QString(mac).remove(QLatin1Char(':')), name.leftJustified(16), ip)
                .arg(role)
                .arg(serial)
                .arg(version)
                .arg(sfn);
        };
        file.write(section(m_bed->elementMacs[0], QStringLiteral("STUDIO"), m_bed->encoderIp(), 1,
                           1001, QStringLiteral("3.49"), 0)
                       .toLatin1());
        // ROLE=2 and SFN=1 make this the element for which PTP values are expected; the serial and
        // version return in its info sample.
        file.write(section(m_bed->elementMacs[1], QStringLiteral("TX SITE"), m_bed->decoderIp(), 2,
                           2002, QStringLiteral("3.5"), 1)
                       .toLatin1());
        file.write(extra.toLatin1());
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        return env;
    }

    // The exporter on 127.0.0.1:9978 of the NMS namespace, serving the test's nms.ini.
    void startExporter(const QStringList& extraArguments = {}) {
        // Callers stop a running exporter first: the old process would still hold the port.
        m_exporter = std::make_unique<QProcess>();
        m_exporter->setProcessEnvironment(environment());
        m_exporter->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_exporter->start(QStringLiteral(KESTROVA_CLI),
                          QStringList{QStringLiteral("export"), QStringLiteral("--listen"),
                                      QStringLiteral("127.0.0.1:%1").arg(kExporterPort),
                                      QStringLiteral("--db"), database()} +
                              extraArguments);
        QVERIFY(m_exporter->waitForStarted());
        // A started process does not listen yet, so connections are tried until one succeeds, with
        // 50 ms between tries and 10 s in all. The probe connection closes again when it goes out
        // of scope.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, kExporterPort);
            if (probe.waitForConnected(200)) {
                return;
            }
            QThread::msleep(50);
        }
        // Ends this helper and marks the test as failed, but a test that called it runs on to its
        // next check.
        QFAIL("the exporter does not listen");
    }

    // Does nothing when no exporter runs, so tests may call it and leave cleanup() to call it
    // again. It waits for the process to end, after 15 s by force, since the next start needs the
    // same port.
    void stopExporter() {
        if (m_exporter) {
            m_exporter->terminate();
            if (!m_exporter->waitForFinished(15000)) {
                m_exporter->kill();
                m_exporter->waitForFinished();
            }
            m_exporter.reset();
        }
    }

    // Debian's Prometheus on 127.0.0.1:9090 of the NMS namespace with `config`; stopped when the
    // returned process goes.
    std::unique_ptr<QProcess, void (*)(QProcess*)> startPrometheus(const QString& prometheus,
                                                                   const QString& config) {
        // The deleter stops the server on every way out of a test, also when a failed check
        // returns early. A plain QProcess destructor would kill it at once, without the orderly
        // end tried first.
        std::unique_ptr<QProcess, void (*)(QProcess*)> server(new QProcess, [](QProcess* p) {
            p->terminate();
            if (!p->waitForFinished(15000)) {
                p->kill();
                p->waitForFinished();
            }
            delete p;
        });
        server->setProcessChannelMode(QProcess::MergedChannels);
        server->setStandardOutputFile(m_dir.filePath(QStringLiteral("prometheus.log")));
        server->start(prometheus,
                      {QStringLiteral("--config.file=") + config,
                       // Beside the configuration: each server starts from no series.
                       QStringLiteral("--storage.tsdb.path=") + QFileInfo(config).absolutePath() +
                           QStringLiteral("/tsdb"),
                       QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(kPrometheusPort)});
        return server;
    }

    // With Prometheus running on the exporter: every target scraped, then every rule it loaded
    // evaluated anew on those series without error, and every query of the shipped dashboard
    // answering with data.
    void checkMonitoringFiles() {
        // The steps build on each other: rules and dashboard queries have data only after the
        // targets were scraped. The text is kept outside the lambda so that a failure shows the
        // last answer.
        QString targetsAnswer;
        const auto targetsUp = [&] {
            const QJsonDocument answer = prometheusApi(QStringLiteral("targets"));
            targetsAnswer = QString::fromUtf8(answer.toJson(QJsonDocument::Compact));
            const QJsonArray targets = answer.object()[QStringLiteral("data")]
                                           .toObject()[QStringLiteral("activeTargets")]
                                           .toArray();
            // all_of is true for an empty list, so a server that has no targets yet, or does not
            // answer, has to be ruled out first.
            return !targets.isEmpty() &&
                   std::all_of(targets.begin(), targets.end(), [](const QJsonValue& t) {
                       return t[QStringLiteral("health")].toString() == QLatin1String("up");
                   });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(targetsUp(), qPrintable(targetsAnswer), 60000);

        const auto evaluations = [] {
            QStringList times;
            QStringList errors;
            for (const QJsonValue& group : prometheusApi(QStringLiteral("rules"))
                                               .object()[QStringLiteral("data")]
                                               .toObject()[QStringLiteral("groups")]
                                               .toArray()) {
                times << group[QStringLiteral("lastEvaluation")].toString();
                for (const QJsonValue& rule : group[QStringLiteral("rules")].toArray()) {
                    if (rule[QStringLiteral("health")].toString() == QLatin1String("err")) {
                        errors << rule[QStringLiteral("name")].toString() + QStringLiteral(": ") +
                                      rule[QStringLiteral("lastError")].toString();
                    }
                }
            }
            return std::pair{times, errors};
        };
        // The starting point for the comparison below. An empty list would mean that no rule file
        // was loaded, and there would be nothing to check.
        const QStringList before = evaluations().first;
        QVERIFY2(!before.isEmpty(), prometheusApi(QStringLiteral("rules")).toJson().constData());
        // A rule evaluated before the series existed proves little, so each group has to show a
        // time other than its earlier one. Groups are matched by position, and a group without an
        // earlier entry counts as new.
        const auto evaluatedAnew = [&] {
            const QStringList now = evaluations().first;
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (now[i] == before.value(i)) {
                    return false;
                }
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(evaluatedAnew(), 60000);
        const QStringList ruleErrors = evaluations().second;
        QVERIFY2(ruleErrors.isEmpty(), qPrintable(ruleErrors.join(QLatin1Char('\n'))));

        // With every element chosen and Grafana's rate interval for a 15 s scrape.
        QFile dashboardFile(QDir(QStringLiteral(KESTROVA_MONITORING_DIR))
                                .filePath(QStringLiteral("kestrova-dashboard.json")));
        QVERIFY(dashboardFile.open(QIODevice::ReadOnly));
        const QJsonArray panels = QJsonDocument::fromJson(dashboardFile.readAll())
                                      .object()[QStringLiteral("panels")]
                                      .toArray();
        QVERIFY(!panels.isEmpty());
        for (const QJsonValue& panel : panels) {
            for (const QJsonValue& target : panel[QStringLiteral("targets")].toArray()) {
                // Grafana would fill in these variables. With them replaced, a selector
                // mac=~"$mac" matches each element as mac=~".*", and a range [$__rate_interval]
                // becomes [1m].
                const QString expr =
                    target[QStringLiteral("expr")]
                        .toString()
                        .replace(QStringLiteral("$mac"), QStringLiteral(".*"))
                        .replace(QStringLiteral("$__rate_interval"), QStringLiteral("1m"));
                QString answer;
                const auto answers = [&] {
                    // Success with an empty result is not enough. The query is tried for up to 60
                    // s because rates need more than one sample in their range.
                    const QJsonObject reply = prometheusApi(QStringLiteral("query"), expr).object();
                    answer = QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
                    return reply[QStringLiteral("status")].toString() == QLatin1String("success") &&
                           !reply[QStringLiteral("data")]
                                .toObject()[QStringLiteral("result")]
                                .toArray()
                                .isEmpty();
                };
                QTRY_VERIFY2_WITH_TIMEOUT(answers(),
                                          qPrintable(panel[QStringLiteral("title")].toString() +
                                                     QStringLiteral(": ") + expr +
                                                     QStringLiteral(" -> ") + answer),
                                          60000);
            }
        }
    }

    QString control(const QString& ip, const QString& command) const {
        return controlElement(*m_bed, ip, command);
    }

    // The status stays -1 when the program did not end by itself within the time or crashed.
    struct Run {
        int status = -1;
        QString err;
    };
    Run cli(const QStringList& arguments) const {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(QStringLiteral(KESTROVA_CLI), arguments);
        // Meant for command lines that are refused: an exporter that does start serves on, is
        // killed after 10 s and comes back as -1.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }

private Q_SLOTS:
    // Runs before each data row too. The elements are unmuted so that each test begins with ones
    // that answer, and the database is written before the exporter starts.
    void init() {
        QVERIFY(m_dir.isValid());
        for (const QString& ip : m_bed->elementIps) {
            control(ip, QStringLiteral("SET silent=0"));
        }
        writeDatabase();
        startExporter();
    }

    // Runs after failed tests too, and undoes settings the emulator would carry into the next
    // test: mutes and the tone, whose usual level is -6.
    void cleanup() {
        stopExporter();
        for (const QString& ip : m_bed->elementIps) {
            control(ip, QStringLiteral("SET silent=0"));
        }
        control(m_bed->encoderIp(), QStringLiteral("SET tone-dbfs=-6"));
    }

    // The encoder's input goes silent (it still answers), then audio returns: the next scrape
    // says so each time, from one level request per scrape.
    void deadAirAndBack() {
        const QString encoder = m_bed->elementMacs[0];
        const QString peak = QStringLiteral("kestrova_audio_peak_dbfs{mac=\"%1\"}").arg(encoder);
        const QString silent = QStringLiteral("kestrova_audio_silent{mac=\"%1\"}").arg(encoder);
        struct Step {
            const char* tone;
            const char* peak; // the sample's text
            double silent;
        };
        // Around the default threshold of -50: -55 counts as silent, -49.9 does not, and no tone
        // at all is -Inf and silent.
        const Step steps[] = {{"-6", "-6", 0},
                              {"off", "-Inf", 1},
                              {"-55", "-55", 1},
                              {"-49.9", "-49.9", 0},
                              {"-6", "-6", 0}};
        for (const Step& step : steps) {
            QCOMPARE(control(m_bed->encoderIp(),
                             QStringLiteral("SET tone-dbfs=") + QLatin1String(step.tone)),
                     QStringLiteral("OK"));
            control(m_bed->encoderIp(), QStringLiteral("RESET received"));
            const HttpReply reply =
                httpGet(kExporterPort, QStringLiteral("/metrics"), timeoutHeader(3));
            QCOMPARE(reply.status, 200);
            // The line break belongs to the match: without it "-6" would also fit a value such as
            // "-60".
            QVERIFY2(reply.body.contains(
                         (peak + QLatin1Char(' ') + QLatin1String(step.peak) + QLatin1Char('\n'))
                             .toUtf8()),
                     qPrintable(step.tone));
            QCOMPARE(sample(reply.body, silent), step.silent);
            QCOMPARE(receivedBy(m_bed->encoderIp()).value(QStringLiteral("vol")),
                     QStringLiteral("1"));
        }
        // No audio values for a decoder (never asked), nor for an encoder that did not answer.
        control(m_bed->encoderIp(), QStringLiteral("SET silent=1"));
        QElapsedTimer clock;
        clock.start();
        const HttpReply muted =
            httpGet(kExporterPort, QStringLiteral("/metrics"), timeoutHeader(2));
        // The exporter waits in vain for the muted encoder, and that wait has to fit into the
        // announced 2 s.
        QVERIFY2(clock.elapsed() < 2000, "the scrape keeps its deadline");
        QVERIFY(!muted.body.contains("kestrova_audio_peak_dbfs"));
        QVERIFY(!muted.body.contains("kestrova_audio_silent"));
    }

    // The tone is -20 in each row. At a threshold of -10 it lies below and is silent; at -20 it is
    // equal, and only a level below the threshold is silent.
    void silenceThresholdIsTheOperators_data() {
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<double>("silent"); // with the encoder's tone at -20 dBFS
        QTest::newRow("default -50") << QString() << 0.0;
        QTest::newRow("-10") << "-10" << 1.0;
        QTest::newRow("-20: at the threshold is sound") << "-20" << 0.0;
    }

    void silenceThresholdIsTheOperators() {
        QFETCH(QString, threshold);
        QFETCH(double, silent);
        stopExporter();
        startExporter(threshold.isEmpty()
                          ? QStringList{}
                          : QStringList{QStringLiteral("--silence-threshold-dbfs"), threshold});
        control(m_bed->encoderIp(), QStringLiteral("SET tone-dbfs=-20"));
        const HttpReply reply = httpGet(kExporterPort, QStringLiteral("/metrics"));
        QCOMPARE(
            sample(reply.body,
                   QStringLiteral("kestrova_audio_silent{mac=\"%1\"}").arg(m_bed->elementMacs[0])),
            silent);
    }

    void scrapeShowsEveryElementAsItAnswered() {
        // From here one scrape is made, so the counts read later must be exactly 1.
        control(m_bed->encoderIp(), QStringLiteral("RESET received"));
        const HttpReply reply =
            httpGet(kExporterPort, QStringLiteral("/metrics"), timeoutHeader(5));
        QCOMPARE(reply.status, 200);
        for (const QString& mac : m_bed->elementMacs) {
            QCOMPARE(sample(reply.body, up(mac)), 1.0);
            QCOMPARE(sample(reply.body, QStringLiteral("kestrova_ping_up{mac=\"%1\"}").arg(mac)),
                     1.0);
        }
        QVERIFY(reply.body.contains(
            QStringLiteral("kestrova_element_info{ip=\"%1\",mac=\"%2\",name=\"TX SITE\","
                           "role=\"decoder\",serial=\"2002\",version=\"3.5\"} 1")
                .arg(m_bed->decoderIp(), m_bed->elementMacs[1])
                .toUtf8()));
        // One statistics request per element and scrape; the counter is the element's own.
        const QMap<QString, QString> received = receivedBy(m_bed->encoderIp());
        QCOMPARE(received.value(QStringLiteral("getstats")), QStringLiteral("1"));
        // The emulator keeps the record it sent last, as hex. The exporter has to show the same
        // number, which proves that it passes on the element's counter and not one of its own.
        QCOMPARE(sample(reply.body, sentFrames(m_bed->elementMacs[0])),
                 static_cast<double>(
                     recordField(received.value(QStringLiteral("last-stats")), Tx_Frames_OK)));
        // PTP values only for the SFN decoder.
        QVERIFY(sample(reply.body, QStringLiteral("kestrova_ptp_measured_delay_seconds{mac=\"%1\"}")
                                       .arg(m_bed->elementMacs[1])));
        QVERIFY(
            !reply.body.contains(QStringLiteral("kestrova_ptp_clock_difference_seconds{mac=\"%1\"}")
                                     .arg(m_bed->elementMacs[0])
                                     .toUtf8()));
    }

    void promtoolAcceptsTheOutput() {
        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        if (promtool.isEmpty()) {
            QSKIP("promtool is not installed (Debian package prometheus)");
        }
        const HttpReply reply = httpGet(kExporterPort, QStringLiteral("/metrics"));
        QCOMPARE(reply.status, 200);
        QProcess check;
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        check.write(reply.body);
        // Without the end of input, promtool would go on waiting for more metrics and never
        // finish.
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(20000));
        QVERIFY2(check.exitCode() == 0, check.readAll().constData());
    }

    void silentOrAbsentElementIsDownWithinTheDeadline_data() {
        QTest::addColumn<bool>("muted"); // the decoder muted, or an address nobody holds
        QTest::newRow("muted element") << true;
        QTest::newRow("absent element") << false;
    }

    void silentOrAbsentElementIsDownWithinTheDeadline() {
        QFETCH(bool, muted);
        const QString absentMac = QStringLiteral("02:4B:56:00:00:99");
        QString downMac = m_bed->elementMacs[1];
        if (muted) {
            QCOMPARE(control(m_bed->decoderIp(), QStringLiteral("SET silent=1")),
                     QStringLiteral("OK"));
        } else {
            writeDatabase(
                QStringLiteral("[024B56000099]\nNAME=GONE\nIP=%1\nROLE=2\n").arg(m_bed->absentIp));
            downMac = absentMac;
        }
        QElapsedTimer clock;
        clock.start();
        const HttpReply reply =
            httpGet(kExporterPort, QStringLiteral("/metrics"), timeoutHeader(2));
        const qint64 took = clock.elapsed();
        QCOMPARE(reply.status, 200);
        // Counted from before the connection, so the whole exchange fits into the timeout
        // announced to the exporter.
        QVERIFY2(took < 2000, qPrintable(QStringLiteral("the scrape took %1 ms").arg(took)));
        QCOMPARE(sample(reply.body, up(downMac)), 0.0);
        QCOMPARE(sample(reply.body, QStringLiteral("kestrova_ping_up{mac=\"%1\"}").arg(downMac)),
                 muted ? 1.0 : 0.0); // a muted element still answers echo
        QCOMPARE(sample(reply.body, up(m_bed->elementMacs[0])), 1.0);
        if (!muted) {
            QCOMPARE(sample(reply.body, up(m_bed->elementMacs[1])), 1.0);
        }
        // A count of 0 would look like a reset, so an element that did not answer has no sample at
        // all.
        QVERIFY(!sample(reply.body, sentFrames(downMac)));
    }

    // A statistics window on the workstation holds port 2978: the scrape asks no element, so it
    // calls none down (no kestrova_element_up at all) and says the port was busy.
    void portHeldLeavesTheElementsUnjudgedAndCountsIt() {
        {
            // Bound without sharing, so the exporter's own bind fails while this block lasts.
            QUdpSocket holder;
            QVERIFY(
                holder.bind(QHostAddress(m_bed->nmsIp), 2978, QAbstractSocket::DontShareAddress));
            const HttpReply reply = httpGet(kExporterPort, QStringLiteral("/metrics"));
            QCOMPARE(reply.status, 200);
            // The line break before the name and the brace after it leave out the comment lines
            // about the metric; a sample at the start of a line is what must be missing.
            QVERIFY2(!reply.body.contains("\nkestrova_element_up{"), reply.body.constData());
            for (const QString& mac : m_bed->elementMacs) {
                QVERIFY(!sample(reply.body, sentFrames(mac)));
                QCOMPARE(
                    sample(reply.body, QStringLiteral("kestrova_ping_up{mac=\"%1\"}").arg(mac)),
                    1.0);
            }
            QCOMPARE(sample(reply.body, QStringLiteral("kestrova_diagnostics_port_busy")), 1.0);
            QCOMPARE(sample(reply.body, scrapeErrors("bind")), 1.0);
        }
        // Held only during a scrape: the next one, with the port free, reaches every element.
        const HttpReply reply = httpGet(kExporterPort, QStringLiteral("/metrics"));
        for (const QString& mac : m_bed->elementMacs) {
            QCOMPARE(sample(reply.body, up(mac)), 1.0);
        }
        // The gauge describes the last scrape and is back to 0, while the error counter runs on
        // and keeps its 1.
        QCOMPARE(sample(reply.body, QStringLiteral("kestrova_diagnostics_port_busy")), 0.0);
        QCOMPARE(sample(reply.body, scrapeErrors("bind")), 1.0);
        // Binding works again, so the exporter gave the port back after the scrape and does not
        // hold it in between.
        QUdpSocket after;
        QVERIFY(after.bind(QHostAddress(m_bed->nmsIp), 2978, QAbstractSocket::DontShareAddress));
    }

    // An element stored at this host's own address, or at a broadcast or multicast address, is
    // down with the reason, and nothing is sent there: listeners on those addresses hear no
    // level request (each is stored as an encoder; port 2978 the exporter binds itself).
    void addressThatIsNoElementIsDownWithItsReason() {
        // The reason is the label value expected in the metrics, and listen tells whether the test
        // opens a socket on that address.
        struct Stored {
            QString mac;
            QString ip;
            QString reason;
            bool listen;
        };
        const QList<Stored> stored = {
            {QStringLiteral("02:4B:56:00:00:A1"), QStringLiteral("127.0.0.1"),
             QStringLiteral("loopback"), true},
            {QStringLiteral("02:4B:56:00:00:A2"), m_bed->nmsIp, QStringLiteral("own_address"),
             false},
            {QStringLiteral("02:4B:56:00:00:A3"), QStringLiteral("10.77.0.255"),
             QStringLiteral("broadcast"), true},
            {QStringLiteral("02:4B:56:00:00:A4"), QStringLiteral("255.255.255.255"),
             QStringLiteral("broadcast"), true},
            {QStringLiteral("02:4B:56:00:00:A5"), QStringLiteral("239.255.255.239"),
             QStringLiteral("multicast"), true},
        };
        QString extra;
        std::vector<std::unique_ptr<QUdpSocket>> listeners;
        for (const Stored& element : stored) {
            extra += QStringLiteral("[%1]\nNAME=NOT AN ELEMENT\nIP=%2\nROLE=1\n")
                         .arg(QString(element.mac).remove(QLatin1Char(':')), element.ip);
            if (element.listen) {
                auto socket = std::make_unique<QUdpSocket>();
                // Shared binding lets these sockets use the control port beside one another and
                // beside others on the host.
                QVERIFY2(
                    socket->bind(QHostAddress(element.ip), CONTROL_UDP_PORT,
                                 QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint),
                    qPrintable(element.ip + QLatin1Char(' ') + socket->errorString()));
                // Datagrams to a multicast address reach a socket after it has joined the group;
                // without this, silence would prove nothing.
                if (QHostAddress(element.ip).isMulticast()) {
                    QVERIFY(socket->joinMulticastGroup(QHostAddress(element.ip)));
                }
                listeners.push_back(std::move(socket));
            }
        }
        // Written once the listeners are open, so nothing sent for these entries could be missed.
        writeDatabase(extra);

        const HttpReply reply =
            httpGet(kExporterPort, QStringLiteral("/metrics"), timeoutHeader(3));
        QCOMPARE(reply.status, 200);
        for (const Stored& element : stored) {
            QCOMPARE(
                sample(reply.body, QStringLiteral("kestrova_element_up{mac=\"%1\",reason=\"%2\"}")
                                       .arg(element.mac, element.reason)),
                0.0);
            QVERIFY(!sample(reply.body, up(element.mac)));
        }
        for (const QString& mac : m_bed->elementMacs) {
            QCOMPARE(sample(reply.body, up(mac)), 1.0);
        }
        // A datagram that came during the scrape waits in the socket's buffer, so reading now is
        // soon enough.
        for (const auto& socket : listeners) {
            QVERIFY2(receive(*socket, 300).empty(),
                     qPrintable(socket->localAddress().toString() + QStringLiteral(" heard")));
        }
    }

    void probeAnswersForOneElement() {
        const QString decoder = m_bed->elementMacs[1];
        // One element, named in three ways: its MAC as stored, the same with dashes and in lower
        // case, and its IP address.
        for (const QString& target :
             {decoder, QString(decoder).replace(':', '-').toLower(), m_bed->decoderIp()}) {
            const HttpReply reply =
                httpGet(kExporterPort, QStringLiteral("/probe?target=") + target);
            QCOMPARE(reply.status, 200);
            QCOMPARE(sample(reply.body, up(decoder)), 1.0);
            QVERIFY(!sample(reply.body, up(m_bed->elementMacs[0])));
        }
        QCOMPARE(httpGet(kExporterPort, QStringLiteral("/probe?target=10.77.0.250")).status, 404);
        QCOMPARE(httpGet(kExporterPort, QStringLiteral("/probe")).status, 400);
    }

    void serviceDiscoveryListsTheDatabase() {
        const HttpReply reply = httpGet(kExporterPort, QStringLiteral("/sd"));
        QCOMPARE(reply.status, 200);
        const QJsonArray groups = QJsonDocument::fromJson(reply.body).array();
        QCOMPARE(groups.size(), 2);
        QStringList targets;
        for (const QJsonValue& group : groups) {
            targets << group[QStringLiteral("targets")][0].toString();
            QVERIFY(group[QStringLiteral("labels")][QStringLiteral("__meta_kestrova_ip")]
                        .toString()
                        .startsWith(QLatin1String("10.77.0.")));
        }
        // The order of the groups is left open, so the list is sorted; elementMacs has to be in
        // ascending order for this to match.
        targets.sort();
        QCOMPARE(targets, m_bed->elementMacs);
        // Read anew at each request: an emptied database is an empty list, still 200.
        QFile::remove(database());
        const HttpReply empty = httpGet(kExporterPort, QStringLiteral("/sd"));
        QCOMPARE(empty.status, 200);
        // Service discovery needs valid JSON, so no elements means an empty array and not an empty
        // body.
        QCOMPARE(empty.body.trimmed(), QByteArray("[]"));
    }

    // Scrapes at once are all answered, and those that poll the same elements share one round:
    // each element is asked for its statistics once, however many scrapes asked for it.
    void scrapesAtOnceShareOneRoundPerElement() {
        // Muted elements keep every round waiting for their statistics replies until the
        // last scrape has come.
        for (const QString& ip : m_bed->elementIps) {
            control(ip, QStringLiteral("SET silent=1"));
            // The counts are reset after muting, just before the scrapes, so they cover these
            // alone.
            control(ip, QStringLiteral("RESET received"));
        }
        // Five times one /metrics and one /probe for each of the two elements: 15 requests.
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            paths << QStringLiteral("/metrics");
            for (const QString& mac : m_bed->elementMacs) {
                paths << QStringLiteral("/probe?target=") + mac;
            }
        }
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // Every request is sent before the first answer is read, so all of them are open together.
        for (const QString& path : paths) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, kExporterPort);
            QVERIFY(socket->waitForConnected(2000));
            socket->write("GET " + path.toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                          timeoutHeader(3) + "Connection: close\r\n\r\n");
            socket->flush();
            sockets.push_back(std::move(socket));
        }
        QMap<int, int> statuses;
        for (auto& socket : sockets) {
            QByteArray raw;
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->waitForReadyRead(10000)) {
                raw += socket->readAll();
            }
            raw += socket->readAll();
            // An answer that never came has no second word and is counted under 0.
            statuses[raw.split(' ').value(1).toInt()] += 1;
        }
        QCOMPARE(statuses.value(200), static_cast<int>(paths.size()));
        // One round of every element and one round of each element alone.
        for (const QString& ip : m_bed->elementIps) {
            // Fifteen requests, but two rounds reach each element: the one for all and the one for
            // it alone. The line break keeps a count such as 20 or 25 from passing for 2.
            const QString received = control(ip, QStringLiteral("GET received"));
            QVERIFY2(received.contains(QLatin1String("getstats=2\n")), qPrintable(received));
            control(ip, QStringLiteral("SET silent=0"));
        }
        const HttpReply reply = httpGet(kExporterPort, QStringLiteral("/metrics"));
        QCOMPARE(sample(reply.body, scrapeErrors("busy")), 0.0);
    }

    // Status 2 is a usage error and 1 a failure at run time. The last row works because the
    // exporter started by init() already holds 9978.
    void badListenIsAUsageError_data() {
        QTest::addColumn<QString>("listen");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no port") << "127.0.0.1" << 2 << "expected ADDR:PORT";
        QTest::newRow("port 0") << "127.0.0.1:0" << 2 << "port must be a number";
        QTest::newRow("no address") << "nowhere:9979" << 2 << "no IPv4 address";
        QTest::newRow("port in use") << "127.0.0.1:9978" << 1 << "cannot listen on";
    }

    // Covers text that is no number, 3 and -250 as levels out of range, and "nan", which many
    // number parsers accept.
    void badSilenceThresholdIsAUsageError() {
        for (const char* value : {"loud", "3", "-250", "nan"}) {
            const Run run =
                cli({QStringLiteral("export"), QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1:9979"), QStringLiteral("--silence-threshold-dbfs"),
                     QLatin1String(value), QStringLiteral("--db"), database()});
            QCOMPARE(run.status, 2);
            QVERIFY2(run.err.contains(QLatin1String("--silence-threshold-dbfs")),
                     qPrintable(run.err));
        }
    }

    void badListenIsAUsageError() {
        QFETCH(QString, listen);
        QFETCH(int, status);
        QFETCH(QString, reason);
        const Run run = cli({QStringLiteral("export"), QStringLiteral("--listen"), listen,
                             QStringLiteral("--db"), database()});
        QCOMPARE(run.status, status);
        // The note on which interface was taken may come first; the refusal is one line.
        QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        lines.removeIf([](const QString& line) { return line.contains(u"using the interface"); });
        QVERIFY2(lines.size() == 1 && lines.first().startsWith(u"kestrova-cli: export: ") &&
                     lines.first().contains(reason),
                 qPrintable(run.err));
    }

    void prometheusScrapesTheExporter() {
        const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
        if (prometheus.isEmpty()) {
            QSKIP("prometheus is not installed (Debian package prometheus)");
        }
        const QString encoder = m_bed->elementMacs[0];
        const QString decoder = m_bed->elementMacs[1];
        // Every element through /metrics; the decoder also through /sd and /probe; the shipped
        // rules.
        QFile config(m_dir.filePath(QStringLiteral("prometheus.yml")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The last three relabelling steps make the probe work: /sd lists each MAC as the address,
        // which is copied into the target parameter and the instance label and then replaced by
        // the exporter's own address. The encoder is dropped by role, so it is asked by the first
        // job alone. Each arg() fills its number wherever it occurs.
        config.write(QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                    "  evaluation_interval: 1s\n"
                                    "rule_files: ['%2/kestrova-alerts.yml']\n"
                                    "scrape_configs:\n"
                                    "  - job_name: kestrova\n"
                                    "    static_configs:\n      - targets: ['127.0.0.1:%1']\n"
                                    "  - job_name: kestrova_probe\n"
                                    "    metrics_path: /probe\n"
                                    "    http_sd_configs:\n      - url: http://127.0.0.1:%1/sd\n"
                                    "    relabel_configs:\n"
                                    "      - source_labels: [__meta_kestrova_role]\n"
                                    "        regex: decoder\n        action: keep\n"
                                    "      - source_labels: [__address__]\n"
                                    "        target_label: __param_target\n"
                                    "      - source_labels: [__param_target]\n"
                                    "        target_label: instance\n"
                                    "      - target_label: __address__\n"
                                    "        replacement: 127.0.0.1:%1\n")
                         .arg(kExporterPort)
                         .arg(QStringLiteral(KESTROVA_MONITORING_DIR))
                         .toUtf8());
        config.close();
        // Counted from here: the emulator's statistics requests against Prometheus's samples.
        stopExporter();
        // Reset while no exporter runs, so the emulator's count and Prometheus's samples start
        // from the same point.
        control(m_bed->encoderIp(), QStringLiteral("RESET received"));
        startExporter();
        const auto server = startPrometheus(prometheus, config.fileName());
        QVERIFY(server->waitForStarted());
        const auto query = [](const QString& promql) {
            QMap<QString, double> values; // by the series' mac label
            for (const QJsonValue& series : prometheusApi(QStringLiteral("query"), promql)
                                                .object()[QStringLiteral("data")]
                                                .toObject()[QStringLiteral("result")]
                                                .toArray()) {
                // A second series with the same MAC would overwrite the first, so queries have to
                // name a job where both jobs scrape an element. The value is a pair of time and
                // text, hence index 1 and the conversion.
                values.insert(series[QStringLiteral("metric")][QStringLiteral("mac")].toString(),
                              series[QStringLiteral("value")][1].toString().toDouble());
            }
            return values;
        };
        const QMap<QString, double> allUp{{encoder, 1.0}, {decoder, 1.0}};
        QTRY_COMPARE_WITH_TIMEOUT(query(QStringLiteral("kestrova_element_up{job=\"kestrova\"}")),
                                  allUp, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(
            query(QStringLiteral("kestrova_element_up{job=\"kestrova_probe\"}")),
            (QMap<QString, double>{{decoder, 1.0}}), 30000);
        // The decoder's series come from both jobs: the shipped rules and dashboard join them
        // per job.
        checkMonitoringFiles();

        // The encoder's sent frames as Prometheus stored them, against the record the emulator
        // made for its last statistics request. Stopping the exporter ends the requests; a scrape
        // it cut short (request answered, sample never stored) shows as one request more than
        // samples, and the comparison is made again.
        bool compared = false;
        for (int attempt = 0; attempt < 3 && !compared; ++attempt) {
            stopExporter();
            // Longer than the 1 s scrape interval and timeout, so a scrape under way has ended
            // before the counts are read.
            QThread::msleep(1500);
            const QMap<QString, QString> received = receivedBy(m_bed->encoderIp());
            const double requests = received.value(QStringLiteral("getstats")).toDouble();
            // One sample is stored for each scrape by the first job, and the probe job leaves the
            // encoder alone, so samples and statistics requests can be set against each other. The
            // 10 min range has to reach back to the reset.
            const double samples = query(QStringLiteral("count_over_time(kestrova_element_up{job="
                                                        "\"kestrova\",mac=\"%1\"}[10m])")
                                             .arg(encoder))
                                       .value(encoder);
            if (samples == requests) {
                // With the exporter stopped, a plain selector finds nothing once its series is
                // marked stale; last_over_time still gives the last stored value.
                const double stored =
                    query(QStringLiteral("last_over_time(%1[10m])").arg(sentFrames(encoder)))
                        .value(encoder);
                QCOMPARE(stored, static_cast<double>(recordField(
                                     received.value(QStringLiteral("last-stats")), Tx_Frames_OK)));
                // Two zeros would be equal as well, also when the query found nothing, since a
                // missing entry reads as 0.
                QVERIFY(stored > 0);
                compared = true;
            } else {
                startExporter();
                QTest::qWait(2500);
            }
        }
        QVERIFY2(compared, "every try had a scrape cut short");
    }

    // The monitoring files as shipped: Prometheus scrapes the exporter with the shipped scrape
    // configuration, evaluates every shipped rule without error, and every query of the shipped
    // dashboard answers with data.
    void shippedMonitoringFilesWork() {
        const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
        if (prometheus.isEmpty()) {
            QSKIP("prometheus is not installed (Debian package prometheus)");
        }
        // Side by side, as installed: the configuration names the rules file beside it.
        const QDir shipped(QStringLiteral(KESTROVA_MONITORING_DIR));
        // A folder of its own also gives this server its own database directory, apart from the
        // one of the test above.
        const QString folder = m_dir.filePath(QStringLiteral("shipped"));
        QVERIFY(QDir().mkpath(folder));
        // QFile::copy does not overwrite, so the folder must not hold these files yet; each test
        // object has a fresh m_dir.
        for (const char* file : {"prometheus-kestrova.yml", "kestrova-alerts.yml"}) {
            QVERIFY(QFile::copy(shipped.filePath(QLatin1String(file)),
                                folder + QLatin1Char('/') + QLatin1String(file)));
        }
        const auto server =
            startPrometheus(prometheus, folder + QStringLiteral("/prometheus-kestrova.yml"));
        QVERIFY(server->waitForStarted());

        // The targets come from the shipped configuration, so they are up only if it names the
        // address this exporter listens on.
        checkMonitoringFiles();
    }
};

QTEST_GUILESS_MAIN(ExporterNetworkTest)
#include "exporter_network_test.moc"
