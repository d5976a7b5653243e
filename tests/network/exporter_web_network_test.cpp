// The exporter behind its web configuration file (--web.config.file), in the test network:
// TLS with basic authentication, what it refuses (a wrong password, plain HTTP, TLS below 1.2,
// a bad file at start-up), a renewed certificate served without a restart, and a real
// Prometheus scraping it over TLS with basic authentication.

#include "exporter_process.h"
#include "test_bed.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// startExporter repeats this number as text in its --listen argument, so the two must change
// together. httpsExchange, sClient and the Prometheus target are built from the constant.
constexpr quint16 kPort = 9978;
constexpr quint16 kPrometheusPort = 9090;
const QHostAddress kLoopback(QHostAddress::LocalHost);

// bcrypt (cost 4, so the tests stay quick) of "secret".
const char* const kSecretHash = "$2b$04$dIYxwrUGBMTZeayUu6KIy.GG4McKY0ELPo7QZfsOFKOVcJrBQSNbu";

// Returns a complete header line, CRLF included, ready to be handed to getRequest as an extra
// header. User "a" with password "b" gives "a:b", sent as "YTpi".
QByteArray basicAuth(const QByteArray& user, const QByteArray& password) {
    return "Authorization: Basic " + (user + ':' + password).toBase64() + "\r\n";
}

// Runs a shell script in `folder`; its exit code.
int shell(const QString& folder, const QString& script) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With -e the script ends at its first failing command, and that command's code becomes the
    // exit code. Without it only the last command would count, and a failed openssl call followed
    // by a successful one would pass unnoticed.
    process.start(QStringLiteral("sh"), {QStringLiteral("-ec"), script});
    // False also when sh could not be started, so that case ends in -1 like a timeout. The second
    // wait reaps the killed process before its QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    // After a crash exitCode() means nothing, so -1 stands in for it; callers only compare with 0.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class ExporterWebNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    // Declared before m_exporter, so it is destroyed after it and the folder outlives the object
    // that runs the exporter in it.
    QTemporaryDir m_dir;
    ExporterProcess m_exporter;
    // Read from ca.crt by prepare(); httpsExchange trusts this list and nothing else.
    QList<QSslCertificate> m_authority;

    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

    // Points the configuration folder at the temporary one, so that settings in the home of
    // whoever runs the tests stay out of the result.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
        return env;
    }

    // A server certificate for 127.0.0.1 signed by the test's authority, written to
    // server.crt and server.key by way of a rename, as a renewal tool does.
    bool makeServerCertificate() const {
        // Both files are finished under new.* names before mv puts them in place, so server.key
        // and server.crt are never seen half written. The subjectAltName is needed because clients
        // connect by address and match it against that entry. Each signing takes another serial
        // number from the authority, which is what the renewal case compares. The function returns
        // only after both moves, so a request made afterwards finds a matching pair.
        return shell(m_dir.path(),
                     QStringLiteral(
                         "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                         "-subj /CN=127.0.0.1 -keyout new.key -out new.csr 2>/dev/null\n"
                         "printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext\n"
                         "openssl x509 -req -in new.csr -CA ca.crt -CAkey ca.key -CAcreateserial "
                         "-days 2 -extfile san.ext -out new.crt 2>/dev/null\n"
                         "mv new.key server.key\nmv new.crt server.crt\n")) == 0;
    }

    // QVERIFY leaves only this helper when it fails: the case is marked as failed, but its caller
    // goes on. The file is flushed and closed when the function returns, so a process started next
    // reads the whole text.
    void writeFile(const char* name, const QByteArray& text) const {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // web.yml and nms.ini must already hold what the case needs, as the exporter reads its
    // configuration at start-up. The result is false when it does not come up, which
    // badConfigurationEndsStartUp relies on.
    bool startExporter() {
        return m_exporter.start({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:9978"),
                                 QStringLiteral("--web.config.file"), path("web.yml"),
                                 QStringLiteral("--db"), path("nms.ini")},
                                environment(), kLoopback, kPort);
    }

    // One request over TLS that trusts the test's authority; the server's certificate in `peer`.
    // With `client` ("trusted", "stranger"), the client shows that certificate.
    HttpReply httpsExchange(const QByteArray& request, QSslCertificate* peer = nullptr,
                            const QString& client = {}) const {
        QSslSocket socket;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // Replaces the default authorities rather than adding to them, so a handshake succeeds
        // only with a server certificate signed by the test's own authority.
        configuration.setCaCertificates(m_authority);
        // An empty name sends no certificate at all. Otherwise "trusted" selects trusted.crt and
        // trusted.key from the folder, as written by prepare().
        if (!client.isEmpty()) {
            configuration.setLocalCertificate(
                QSslCertificate::fromPath(m_dir.filePath(client + QStringLiteral(".crt")))
                    .value(0));
            QFile key(m_dir.filePath(client + QStringLiteral(".key")));
            if (key.open(QIODevice::ReadOnly)) {
                // The algorithm has to be given to QSslKey and must match the keys that prepare()
                // makes, which are all on the prime256v1 curve.
                configuration.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
            }
        }
        socket.setSslConfiguration(configuration);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), kPort);
        // A failed handshake gives a default reply and leaves `peer` untouched, so the caller sees
        // a missing 200 and, where it looks, a null certificate.
        if (!socket.waitForEncrypted(5000)) {
            qWarning() << "TLS:" << socket.errorString();
            return {};
        }
        if (peer) {
            *peer = socket.peerCertificate();
        }
        return exchangeOn(socket, request, 10000);
    }

    // Tries one TLS handshake with openssl s_client and returns its exit code: 0 when the
    // handshake succeeded, -1 when the tool did not start or did not end within 10 seconds. By
    // default s_client reports a certificate problem without failing on it, so the code tells
    // about the protocol version and not about trust.
    int sClient(const QStringList& options) const {
        QProcess client;
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral("openssl"),
                     QStringList{QStringLiteral("s_client"), QStringLiteral("-connect"),
                                 QStringLiteral("127.0.0.1:%1").arg(kPort),
                                 QStringLiteral("-CAfile"), path("ca.crt")} +
                         options);
        // s_client keeps the connection open as long as it can read input. Ending its input makes
        // it quit after the handshake instead of running into the timeout.
        client.closeWriteChannel();
        if (!client.waitForFinished(10000)) {
            client.kill();
            client.waitForFinished();
            return -1;
        }
        return client.exitCode();
    }

    bool m_prepared = false;

    // The test's authority, the server's certificate and the database, once for every case.
    void prepare() {
        // QSKIP returns from prepare() only, but Qt Test does not run the body of a case that was
        // skipped during init(). As m_prepared is still false, every later case comes through here
        // and is skipped too.
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
            QSKIP("openssl is not installed (Debian package openssl)");
        }
        QVERIFY(m_dir.isValid());
        QCOMPARE(shell(m_dir.path(),
                       QStringLiteral("openssl req -x509 -newkey ec -pkeyopt "
                                      "ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
                                      "'/CN=Kestrova test authority' -keyout ca.key -out ca.crt "
                                      "2>/dev/null")),
                 0);
        // Client certificates: one from the test's authority, one from nobody's.
        QCOMPARE(shell(m_dir.path(),
                       QStringLiteral(
                           "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                           "-subj /CN=prometheus -keyout trusted.key -out trusted.csr 2>/dev/null\n"
                           "printf 'extendedKeyUsage=clientAuth\\n' > client.ext\n"
                           "openssl x509 -req -in trusted.csr -CA ca.crt -CAkey ca.key "
                           "-CAcreateserial -days 2 -extfile client.ext -out trusted.crt "
                           "2>/dev/null\n"
                           "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
                           "-nodes -days 2 -subj /CN=stranger -keyout stranger.key -out "
                           "stranger.crt 2>/dev/null\n")),
                 0);
        // fromPath gives an empty list for a file it cannot read, hence the check that exactly one
        // certificate was found.
        m_authority = QSslCertificate::fromPath(path("ca.crt"));
        QCOMPARE(m_authority.size(), 1);
        QVERIFY(makeServerCertificate());
        QFile database(path("nms.ini"));
        QVERIFY(database.open(QIODevice::WriteOnly));
        // One section for each of the bed's two elements, named by the MAC without its colons.
        // AA:BB:CC:DD:EE:FF as the first element would give [AABBCCDDEEFF] with NAME=E0 and
        // ROLE=1; the second gets NAME=E1 and ROLE=2.
        for (int i = 0; i < 2; ++i) {
            database.write(QStringLiteral("[%1]\nNAME=E%2\nIP=%3\nROLE=%4\n")
                               .arg(QString(m_bed->elementMacs[i]).remove(QLatin1Char(':')))
                               .arg(i)
                               .arg(m_bed->elementIps[i])
                               .arg(i + 1)
                               .toLatin1());
        }
        // Reached only when every step above passed; a failed check returns earlier and the next
        // case tries the whole preparation again.
        m_prepared = true;
    }

private Q_SLOTS:
    // Several cases replace web.yml with a broken or different one, so the good configuration is
    // written again before each of them. Its X-Frame-Options entry exists to be looked for in a
    // reply.
    void init() {
        if (!m_prepared) {
            prepare();
        }
        // File names relative to the configuration's folder.
        writeFile("web.yml", QByteArray("tls_server_config:\n  cert_file: server.crt\n"
                                        "  key_file: server.key\n"
                                        "basic_auth_users:\n  prometheus: ") +
                                 kSecretHash +
                                 "\nhttp_server_config:\n  headers:\n"
                                 "    X-Frame-Options: deny\n");
    }

    // Qt Test calls this after a failed case as well, so the port is given back before the next
    // exporter wants it.
    void cleanup() { m_exporter.stop(); }

    void credentialsAreCheckedOverTls() {
        QVERIFY2(startExporter(), qPrintable(m_exporter.errors()));
        const HttpReply scrape =
            httpsExchange(getRequest("/metrics", basicAuth("prometheus", "secret")));
        QCOMPARE(scrape.status, 200);
        // The metric's label carries the MAC with its colons, unlike the section name in the
        // database. A value of 1 means that the scrape really reached the element.
        QCOMPARE(sampleValue(scrape.body, "kestrova_element_up{mac=\"" +
                                              m_bed->elementMacs[0].toLatin1() + "\"}"),
                 1.0);
        QCOMPARE(scrape.fields.value("x-frame-options"), QByteArray("deny"));
        // Remembered: the same credentials again need no new bcrypt, and pass the same.
        QCOMPARE(httpsExchange(getRequest("/sd", basicAuth("prometheus", "secret"))).status, 200);
        // A wrong password, an unknown user with a valid password, no header at all, and another
        // scheme: each must get the same 401 with a Basic challenge and none of the metrics.
        for (const QByteArray& credentials :
             {basicAuth("prometheus", "wrong"), basicAuth("nobody", "secret"), QByteArray(),
              QByteArray("Authorization: Bearer secret\r\n")}) {
            const HttpReply refused = httpsExchange(getRequest("/metrics", credentials));
            QCOMPARE(refused.status, 401);
            QVERIFY(refused.fields.value("www-authenticate").startsWith("Basic"));
            QVERIFY(!refused.body.contains("kestrova_element_up"));
        }
        // The exporter's own state stays open to a supervisor, as in Prometheus.
        QCOMPARE(httpsExchange(getRequest("/-/healthy")).status, 200);
        QCOMPARE(httpsExchange(getRequest("/-/ready")).status, 200);
        const HttpReply counted =
            httpsExchange(getRequest("/metrics", basicAuth("prometheus", "secret")));
        // The four refusals of the loop above, one each. The health requests carried no
        // credentials but were served, so they add nothing, and the count starts from zero because
        // this case started its own exporter.
        QCOMPARE(sampleValue(counted.body,
                             "kestrova_exporter_requests_refused_total{reason=\"unauthorized\"}"),
                 4.0);
        QCOMPARE(sampleValue(counted.body, "kestrova_exporter_web_config_last_reload_successful"),
                 1.0);
    }

    void plainHttpToTheTlsPortIsRefused() {
        QVERIFY(startExporter());
        // The credentials are right, so the refusal can only come from the missing TLS. The answer
        // has to be readable HTTP, sent in the clear to a client that never began a handshake.
        const HttpReply reply = exchange(
            kLoopback, kPort, getRequest("/metrics", basicAuth("prometheus", "secret")), 5000);
        QCOMPARE(reply.status, 400);
        QVERIFY2(reply.body.contains("HTTPS server"), reply.raw.constData());
        QVERIFY(!reply.raw.contains("kestrova_element_up"));
    }

    void tlsBelowOnePointTwoIsRefused() {
        QVERIFY(startExporter());
        // The client allows the old versions (security level 0); the server refuses them.
        const QStringList old = {QStringLiteral("-cipher"), QStringLiteral("DEFAULT@SECLEVEL=0")};
        QVERIFY(sClient(QStringList{QStringLiteral("-tls1_1")} + old) != 0);
        QVERIFY(sClient(QStringList{QStringLiteral("-tls1")} + old) != 0);
        // These two also back up the refusals above: the same command succeeds against the same
        // exporter, so the failures there were not caused by a missing tool or a dead server.
        QCOMPARE(sClient({QStringLiteral("-tls1_2")}), 0);
        QCOMPARE(sClient({QStringLiteral("-tls1_3")}), 0);
    }

    void clientCertificatesAsTheConfigurationSays_data() {
        QTest::addColumn<QString>("authType");
        QTest::addColumn<QString>("client"); // the certificate the client shows, if any
        QTest::addColumn<bool>("served");
        // Row names give the mode, then what the client shows. Requiring and verifying accepts
        // just the certificate signed by the test's authority.
        QTest::newRow("verify: none") << "RequireAndVerifyClientCert"
                                      << "" << false;
        QTest::newRow("verify: trusted") << "RequireAndVerifyClientCert"
                                         << "trusted" << true;
        QTest::newRow("verify: stranger") << "RequireAndVerifyClientCert"
                                          << "stranger" << false;
        // Here a client may stay without a certificate, but one that it does show must verify, so
        // the stranger fares worse than a client showing nothing.
        QTest::newRow("if given: none") << "VerifyClientCertIfGiven"
                                        << "" << true;
        QTest::newRow("if given: trusted") << "VerifyClientCertIfGiven"
                                           << "trusted" << true;
        QTest::newRow("if given: stranger") << "VerifyClientCertIfGiven"
                                            << "stranger" << false;
        // Any certificate will do in this mode, but there must be one. The stranger's self-signed
        // one passes because nothing is verified.
        QTest::newRow("any: none") << "RequireAnyClientCert"
                                   << "" << false;
        QTest::newRow("any: stranger") << "RequireAnyClientCert"
                                       << "stranger" << true;
    }

    void clientCertificatesAsTheConfigurationSays() {
        QFETCH(QString, authType);
        QFETCH(QString, client);
        QFETCH(bool, served);
        // True for the two modes that check a signature and so need client_ca_file.
        // "RequireAnyClientCert" matches neither prefix and gets no such line.
        const bool verifies = authType.startsWith(QLatin1String("Verify")) ||
                              authType.startsWith(QLatin1String("RequireAndVerify"));
        // This configuration has no basic_auth_users, so the outcome depends on the client
        // certificate alone.
        writeFile("web.yml", "tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                             "  client_auth_type: " +
                                 authType.toLatin1() + "\n" +
                                 (verifies ? "  client_ca_file: ca.crt\n" : ""));
        QVERIFY2(startExporter(), qPrintable(m_exporter.errors()));
        const HttpReply reply = httpsExchange(getRequest("/-/healthy"), nullptr, client);
        // Compares the status and not the handshake, because in TLS 1.3 a client can finish its
        // side before the server rejects its certificate. The refusal then shows up only when the
        // request gets no proper answer.
        QCOMPARE(reply.status == 200, served);
    }

    void renewedCertificateIsServedWithoutRestart() {
        QVERIFY(startExporter());
        QSslCertificate before;
        // Each httpsExchange opens a new connection, so `before` and `after` come from separate
        // handshakes with the same running exporter.
        QCOMPARE(httpsExchange(getRequest("/-/healthy"), &before).status, 200);
        QVERIFY(makeServerCertificate());
        QSslCertificate after;
        QCOMPARE(httpsExchange(getRequest("/-/healthy"), &after).status, 200);
        QVERIFY(!after.isNull());
        QVERIFY(after.serialNumber() != before.serialNumber());
        // A different serial number shows that something changed; equality with the file shows
        // that it is the certificate now on disk.
        QCOMPARE(after, QSslCertificate::fromPath(path("server.crt")).value(0));
        // A file broken meanwhile keeps the last good settings in force, and says so.
        writeFile("web.yml", "tls_server_config:\n  cert_file: server.crt\n  typo: 1\n");
        // The broken file has no key_file and no users, so a 200 over TLS with the old credentials
        // means that none of it was applied.
        const HttpReply kept =
            httpsExchange(getRequest("/metrics", basicAuth("prometheus", "secret")));
        QCOMPARE(kept.status, 200);
        QCOMPARE(sampleValue(kept.body, "kestrova_exporter_web_config_last_reload_successful"),
                 0.0);
        // The message comes from another process and may arrive later than the reply, so it is
        // polled for.
        QTRY_VERIFY2(m_exporter.errors().contains("unknown key 'tls_server_config.typo'"),
                     qPrintable(m_exporter.errors()));
    }

    // `named` is the part of the error message that must point at the culprit: the key, the user,
    // the file or the reason.
    void badConfigurationEndsStartUp_data() {
        QTest::addColumn<QByteArray>("yaml");
        QTest::addColumn<QString>("named");
        QTest::newRow("unknown key") << QByteArray("tls_server_confg:\n  cert_file: x\n")
                                     << "unknown key 'tls_server_confg'";
        QTest::newRow("not bcrypt")
            << QByteArray("basic_auth_users:\n  alice: secret\n") << "basic_auth_users.alice";
        // server.key exists, so only the certificate can be at fault and the message must name it.
        QTest::newRow("unreadable certificate")
            << QByteArray("tls_server_config:\n  cert_file: missing.crt\n  key_file: server.key\n")
            << "missing.crt";
        QTest::newRow("TLS 1.1")
            << QByteArray("tls_server_config:\n  cert_file: server.crt\n  key_file: server.key\n"
                          "  min_version: TLS11\n")
            << "TLS below 1.2";
        QTest::newRow("not YAML") << QByteArray("tls_server_config: [\n") << "not valid YAML";
    }

    void badConfigurationEndsStartUp() {
        QFETCH(QByteArray, yaml);
        QFETCH(QString, named);
        writeFile("web.yml", yaml);
        QVERIFY(!startExporter());
        // The exporter must have ended by itself with code 2, not merely have failed to answer.
        QCOMPARE(m_exporter.exitCode(), 2);
        const QString errors = m_exporter.errors();
        // Exactly one newline means that the whole error output is a single line, with the fixed
        // prefix first and the culprit somewhere after it.
        QVERIFY2(errors.startsWith(QLatin1String("kestrova-cli: export: --web.config.file ")) &&
                     errors.contains(named) && errors.count(QLatin1Char('\n')) == 1,
                 qPrintable(errors));
    }

    void shippedExampleIsAccepted() {
        // QFile::copy does not overwrite, and init() has just written this file; without the
        // removal the copy would fail.
        QFile::remove(path("web.yml"));
        QVERIFY(QFile::copy(QStringLiteral(KESTROVA_WEB_CONFIG_EXAMPLE), path("web.yml")));
        // Puts the test's certificate and key beside the example as kestrova-exporter.crt and
        // kestrova-exporter.key. The first letter of the kind selects the source, so "crt" takes
        // server.crt and "key" takes server.key.
        for (const char* kind : {"crt", "key"}) {
            const QString name = QStringLiteral("kestrova-exporter.") + QLatin1String(kind);
            QFile::remove(m_dir.filePath(name));
            QVERIFY(QFile::copy(path(kind[0] == 'c' ? "server.crt" : "server.key"),
                                m_dir.filePath(name)));
        }
        QVERIFY2(startExporter(), qPrintable(m_exporter.errors()));
        // Sent without credentials: the 401 shows that the example turns authentication on, and
        // the header shows that its extra headers go out with refusals too.
        const HttpReply reply = httpsExchange(getRequest("/metrics"));
        QCOMPARE(reply.status, 401);
        QCOMPARE(reply.fields.value("x-content-type-options"), QByteArray("nosniff"));
    }

    void prometheusScrapesOverTlsWithBasicAuth() {
        const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
        if (prometheus.isEmpty()) {
            QSKIP("prometheus is not installed (Debian package prometheus)");
        }
        QVERIFY(startExporter());
        // The password goes in without a line end and is read by Prometheus through password_file.
        writeFile("password", "secret");
        writeFile("prometheus.yml",
                  QStringLiteral("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                 "scrape_configs:\n"
                                 "  - job_name: kestrova\n"
                                 "    scheme: https\n"
                                 "    tls_config:\n      ca_file: %1\n"
                                 "    basic_auth:\n      username: prometheus\n"
                                 "      password_file: %2\n"
                                 "    static_configs:\n      - targets: ['127.0.0.1:%3']\n")
                      .arg(path("ca.crt"), path("password"))
                      .arg(kPort)
                      .toUtf8());
        QProcess server;
        server.setProcessChannelMode(QProcess::MergedChannels);
        // With merged channels this file takes the error output as well, so nothing piles up in a
        // pipe that the test never reads.
        server.setStandardOutputFile(path("prometheus.log"));
        server.start(prometheus,
                     {QStringLiteral("--config.file=") + path("prometheus.yml"),
                      QStringLiteral("--storage.tsdb.path=") + path("tsdb"),
                      QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(kPrometheusPort)});
        QVERIFY(server.waitForStarted());
        // The checks below return from the function when they fail, and the guard stops Prometheus
        // on that path too. It is declared after `server`, so it runs while the QProcess still
        // exists. A server that ignores terminate() for 15 seconds is killed.
        const auto stopServer = qScopeGuard([&] {
            server.terminate();
            if (!server.waitForFinished(15000)) {
                server.kill();
                server.waitForFinished();
            }
        });
        // Asks Prometheus for the metric and maps each element's MAC to its value. A refused
        // connection or a body that is not JSON gives an empty map, which lets the caller simply
        // ask again.
        const auto up = [] {
            const HttpReply reply =
                exchange(kLoopback, kPrometheusPort,
                         getRequest("/api/v1/query?query=" +
                                    QUrl::toPercentEncoding("kestrova_element_up")));
            QMap<QString, double> values;
            for (const QJsonValue& series : QJsonDocument::fromJson(reply.body)
                                                .object()[QStringLiteral("data")]
                                                .toObject()[QStringLiteral("result")]
                                                .toArray()) {
                // Each sample is a pair of a timestamp and the value as a string, such as
                // [1700000000, "1"], so element 1 is read as text first and then becomes 1.0.
                values.insert(series[QStringLiteral("metric")][QStringLiteral("mac")].toString(),
                              series[QStringLiteral("value")][1].toString().toDouble());
            }
            return values;
        };
        const QMap<QString, double> allUp{{m_bed->elementMacs[0], 1.0},
                                          {m_bed->elementMacs[1], 1.0}};
        // Calls up() again until the maps are equal, which takes both elements at 1 and no others.
        // The 30 seconds cover Prometheus's start and its first scrapes, one second apart.
        QTRY_COMPARE_WITH_TIMEOUT(up(), allUp, 30000);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(ExporterWebNetworkTest)
#include "exporter_web_network_test.moc"
