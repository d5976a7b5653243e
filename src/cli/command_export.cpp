#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/neighbour_adapter.h"

#include "exporter/core/element_reading.h"
#include "exporter/core/listen_address.h"
#include "exporter/http_server.h"
#include "exporter/scrape_service.h"
#include "platform/udp_endpoint.h"
#include "session/platform_store.h"

#include <QCoreApplication>
#include <QTextStream>
#include <utility>

namespace kestrova::cli {

namespace {

// Every record of the database at one read of the file (the exporter lists at every scrape).
std::vector<ElementIdentity> identities(const QString& databasePath) {
    std::vector<ElementIdentity> elements;
    const StoredRecords database = systemStore(databasePath).records();
    for (const std::string& section : database.sections()) {
        elements.push_back(readIdentity(database.record(section)));
    }
    return elements;
}

} // namespace

int runExport(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("export"),
        QStringLiteral("export --listen ADDR:PORT [--db PATH]"),
        QStringLiteral(
            "Serves the elements of the database to Prometheus over HTTP until it is stopped:\n"
            "  /metrics                     every element, polled when the scrape comes\n"
            "  /probe?target=MAC-or-address one element\n"
            "  /sd                          the elements for HTTP service discovery\n"
            "Each scrape sends one statistics request (UDP port 2978, held only during the\n"
            "scrape) and one ICMP echo to every element at once and answers within the\n"
            "scrape's timeout; an element that does not answer shows as down. The database is\n"
            "read anew at each scrape. ADDR may be empty (:9978) for every address."),
        {QCommandLineOption(QStringLiteral("listen"),
                            QStringLiteral("address and port of the HTTP server"),
                            QStringLiteral("ADDR:PORT")),
         databaseOption()},
        0,
        0};
    QCommandLineParser parser;
    int status = Success;
    if (!parseCommand(usage, arguments, parser, status)) {
        return status;
    }
    if (!parser.isSet(QStringLiteral("listen"))) {
        reportError(usage.name, QStringLiteral("--listen ADDR:PORT is required (see kestrova-cli "
                                               "export --help)"));
        return BadUsage;
    }
    const QString listenText = parser.value(QStringLiteral("listen"));
    std::string problem;
    const std::optional<ListenAddress> listen =
        parseListenAddress(listenText.toStdString(), problem);
    if (!listen) {
        reportError(
            usage.name,
            QStringLiteral("--listen '%1': %2").arg(listenText, QString::fromStdString(problem)));
        return BadUsage;
    }
    const QString database = databasePath(parser);

    ExporterSources sources;
    sources.readElements = [database] { return identities(database); };
    sources.echo = [](const QString& address, int timeoutMs, QObject* context,
                      std::function<void(bool)> done) {
        echoLater(
            address, timeoutMs, context,
            [done = std::move(done)](const EchoOutcome& outcome) { done(outcome.status == 0); });
    };
    sources.localAddress = localAddress();
    sources.udp = std::make_shared<QtUdpEndpointFactory>();
    ScrapeService service(std::move(sources));
    ExporterHttpServer server(service);
    QString reason;
    if (!server.listen(*listen, reason)) {
        reportError(usage.name, QStringLiteral("cannot listen on %1: %2").arg(listenText, reason));
        return Failed;
    }
    QTextStream(stderr) << QStringLiteral("kestrova-cli export: serving %1 on %2 (/metrics, "
                                          "/probe?target=, /sd)")
                               .arg(database, listenText)
                        << Qt::endl;
    return QCoreApplication::exec() == 0 ? Success : Failed;
}

} // namespace kestrova::cli
