/*
 * Serves the elements of the database over HTTP until the event loop ends. Options are checked
 * first and end the command with status 2, a refused database or a port that cannot be opened with
 * status 1. What remains is wiring: a set of functions and values is filled in and moved into the
 * scrape service, and the HTTP server is put in front of it. No element data is held here, because
 * the functions keep only the path and open the database again when they are called.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/neighbour_adapter.h"
#include "cli/number_option.h"
#include "cli/silence_options.h"

#include "exporter/core/element_reading.h"
#include "exporter/core/listen_address.h"
#include "exporter/http_server.h"
#include "exporter/scrape_service.h"
#include "exporter/web_config_source.h"
#include "platform/local_addresses.h"
#include "platform/udp_endpoint.h"
#include "session/platform_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <memory>
#include <utility>

namespace kestrova::cli {

namespace {

std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Whether the database file is there and can be read, for the exporter's readiness.
bool databaseReadable(const QString& path, std::string& reason) {
    // Asked again at every call, although the start has already tested it, because the file can
    // change or vanish while the server runs.
    if (const std::optional<QString> refused = refusedDatabase(path)) {
        reason = utf8(*refused);
        return false;
    }
    // Opening the file is what proves the right to read it; the handle closes when this object
    // leaves the function.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        reason = utf8(QStringLiteral("%1: %2").arg(
            path, QFileInfo::exists(path) ? file.errorString() : QStringLiteral("no such file")));
        return false;
    }
    return true;
}

} // namespace

int runExport(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("export"),
        QStringLiteral("export --listen ADDR:PORT [--web.config.file PATH]\n"
                       "       [--silence-threshold-dbfs DB] [--reply-wait SECONDS]\n"
                       "       [--interface ADDR] [--db PATH]"),
        QStringLiteral(
            "Serves the elements of the database to Prometheus over HTTP until it is stopped:\n"
            "  /metrics                     every element, polled when the scrape comes\n"
            "  /probe?target=MAC-or-address one element\n"
            "  /sd                          the elements for HTTP service discovery\n"
            "  /-/healthy, /-/ready         the exporter's own state (no authentication)\n"
            "Each scrape sends one statistics request (UDP port 2978, held only during the\n"
            "scrape) and one ICMP echo to every element and one level request to every encoder\n"
            "at once and answers within the scrape's timeout; an element that does not answer\n"
            "shows as down. An encoder's level report gives kestrova_audio_peak_dbfs and\n"
            "kestrova_audio_silent (1 below the silence threshold). The database is read anew\n"
            "at each scrape. --reply-wait (default 0.25 s, at most 0.9 s so that a statistics\n"
            "window on this workstation still gets port 2978) is how long a scrape waits for\n"
            "the replies of elements that stay silent. ADDR may be empty (:9978) for every "
            "address, IPv4 and IPv6; an\n"
            "IPv6 address goes in brackets ([::1]:9978). --web.config.file takes the\n"
            "Prometheus exporters' web configuration file (tls_server_config,\n"
            "basic_auth_users, http_server_config.headers), read again when it changes."),
        {QCommandLineOption(QStringLiteral("listen"),
                            QStringLiteral("address and port of the HTTP server"),
                            QStringLiteral("ADDR:PORT")),
         QCommandLineOption(QStringLiteral("web.config.file"),
                            QStringLiteral("TLS and basic authentication settings (YAML)"),
                            QStringLiteral("PATH")),
         QCommandLineOption(QStringLiteral("reply-wait"),
                            QStringLiteral("seconds to wait for silent elements (default 0.25)"),
                            QStringLiteral("SECONDS"),
                            QString::number(kDefaultReplyWaitMs / 1000.0)),
         silenceThresholdOption(), interfaceOption(), databaseOption()},
        0,
        0};
    QCommandLineParser parser;
    int status = Success;
    if (!parseCommand(usage, arguments, parser, status)) {
        return status;
    }
    // For the parser --listen is an option like the others and may be absent, so the need for it
    // has to be enforced by hand.
    if (!parser.isSet(QStringLiteral("listen"))) {
        reportError(usage.name, QStringLiteral("--listen ADDR:PORT is required (see kestrova-cli "
                                               "export --help)"));
        return BadUsage;
    }
    const QString listenText = parser.value(QStringLiteral("listen"));
    std::string problem;
    // On failure the optional is empty and problem holds the reason, which is put after the text
    // as the user typed it.
    const std::optional<ListenAddress> listen =
        parseListenAddress(listenText.toStdString(), problem);
    if (!listen) {
        reportError(
            usage.name,
            QStringLiteral("--listen '%1': %2").arg(listenText, QString::fromStdString(problem)));
        return BadUsage;
    }
    const std::optional<double> threshold = silenceThreshold(parser, usage.name);
    // The test is on the optional and not on the number, so a threshold of 0 would not be taken
    // for a missing one.
    if (!threshold) {
        return BadUsage;
    }
    // The upper limit is a constant in milliseconds turned into seconds. Dividing by 1000.0
    // matters: as integers, 900 / 1000 would give 0 and leave no room for any wait.
    const std::optional<double> replyWait =
        numberOption(parser, usage.name, QStringLiteral("reply-wait"),
                     positiveSeconds(kStatisticsWaitMs / 1000.0));
    if (!replyWait) {
        return BadUsage;
    }
    const QString database = databasePath(parser);
    if (const std::optional<QString> refused = refusedDatabase(database)) {
        reportError(usage.name, *refused);
        return Failed;
    }
    // Stays null without --web.config.file, which is why the TLS test further down looks at the
    // pointer first.
    std::unique_ptr<WebConfigSource> webConfig;
    if (parser.isSet(QStringLiteral("web.config.file"))) {
        const QString path = parser.value(QStringLiteral("web.config.file"));
        webConfig = std::make_unique<WebConfigSource>();
        QString configProblem;
        // A configuration that cannot be loaded stops the command before any port is opened, so
        // the server never starts without the TLS or passwords the user asked for.
        if (!webConfig->load(path, configProblem)) {
            reportError(usage.name,
                        QStringLiteral("--web.config.file %1: %2").arg(path, configProblem));
            return BadUsage;
        }
    }

    // The functions below hold their own copy of the database path. They are called later from the
    // event loop, once sources has been moved into the service.
    ExporterSources sources;
    // Every record of the database at one read of the file, at every scrape.
    sources.readElements = [database] { return readIdentities(systemStore(database).records()); };
    sources.databaseReadable = [database](std::string& reason) {
        return databaseReadable(database, reason);
    };
    // Reduces an echo to yes or no: status 0 means answered and any other status not. The reply
    // comes after this function has returned, so done is moved into the inner function, which
    // keeps it alive until then.
    sources.echo = [](const QString& address, int timeoutMs, QObject* context,
                      std::function<void(bool)> done) {
        echoLater(
            address, timeoutMs, 0, context,
            [done = std::move(done)](const EchoOutcome& outcome) { done(outcome.status == 0); });
    };
    // Worked out once, so the local address stays the same for the whole run and its notice is
    // printed a single time. The host's addresses are given as a function instead, which can be
    // asked again later.
    sources.localAddress = localAddress(parser, usage.name);
    sources.hostAddresses = readHostAddresses;
    sources.silenceThresholdDbfs = *threshold;
    // Whole milliseconds with the rest cut: 0.25 s gives 250, while 0.0004 s would give 0 and is
    // raised to 1.
    sources.replyWaitMs = std::max(1, static_cast<int>(*replyWait * 1000));
    sources.udp = std::make_shared<QtUdpEndpointFactory>();
    // All fields must be set by now, since sources is moved away here and must not be used
    // afterwards.
    ScrapeService service(std::move(sources));
    // The server gets the service and the web configuration without owning them. Both are declared
    // earlier and so outlive it.
    ExporterHttpServer server(service, webConfig.get());
    QString reason;
    if (!server.listen(*listen, reason)) {
        reportError(usage.name, QStringLiteral("cannot listen on %1: %2").arg(listenText, reason));
        return Failed;
    }
    const bool tls = webConfig && webConfig->current().tls;
    // Written only after listen() succeeded, so a script that waits for this line can connect at
    // once. It goes to stderr and names the scheme in use.
    QTextStream(stderr) << QStringLiteral("kestrova-cli export: serving %1 on %2 over %3 "
                                          "(/metrics, /probe?target=, /sd, /-/healthy, /-/ready)")
                               .arg(database, listenText,
                                    tls ? QStringLiteral("HTTPS") : QStringLiteral("HTTP"))
                        << Qt::endl;
    // The command stays here until the application is told to quit; a code other than 0 from the
    // loop becomes status 1.
    return QCoreApplication::exec() == 0 ? Success : Failed;
}

} // namespace kestrova::cli
