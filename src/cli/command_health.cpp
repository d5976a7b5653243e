/*
 * Polls the elements of the database by ICMP echo and prints their state as a table. A single run
 * polls once and waits until each element with an address has answered or a time limit has passed,
 * then sets the exit status from the elements not answering. With --watch the collector polls by
 * itself and a timer only prints, set off from the polls so that replies have time to come in. The
 * collector holds the state in both cases; the functions here just read its table.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/output_format.h"

#include "exporter/core/element_reading.h"
#include "health/health_collector.h"
#include "platform/echo_socket.h"
#include "platform/icmp_echo.h"
#include "session/platform_store.h"

#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

namespace kestrova::cli {

namespace {

QCommandLineOption watchOption() {
    return QCommandLineOption(
        QStringLiteral("watch"),
        QStringLiteral("Poll every 5 s and print the table after each poll."));
}

// The window's health table as rows: the same texts, keys for JSON and CSV.
QList<Row> healthRows(const HealthCollector& collector) {
    QList<Row> rows;
    // Taken once for the whole table, so that all rows are judged at the same moment.
    const HealthMillis now = collector.now();
    for (const HealthEntry& entry : collector.table().entries()) {
        const HealthRowText row = rowText(entry, now);
        const auto text = [](const std::string& value) { return QString::fromStdString(value); };
        rows.append(Row{{QStringLiteral("status"), text(row.status)},
                        {QStringLiteral("name"), text(row.name)},
                        {QStringLiteral("mac"), text(row.mac)},
                        {QStringLiteral("address"), text(row.address)},
                        {QStringLiteral("role"), text(row.role)},
                        {QStringLiteral("last_seen"), text(row.lastSeen)},
                        {QStringLiteral("round_trip"), text(row.roundTrip)},
                        {QStringLiteral("loss"), text(row.loss)}});
    }
    return rows;
}

// Every element with an address has answered its echo.
bool allAnswered(const HealthCollector& collector) {
    for (const HealthEntry& entry : collector.table().entries()) {
        // Elements without an address can never answer, so they are passed over and do not hold up
        // the run. An empty table counts as answered for the same reason: there is nothing to wait
        // for.
        if (entry.address && !entry.health.lastSeen()) {
            return false;
        }
    }
    return true;
}

} // namespace

int runHealth(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("health"),
        QStringLiteral("health [--db PATH] [--watch] [--format table|json|csv]"),
        QStringLiteral(
            "Sends one ICMP echo to every element of the database and prints each one's status\n"
            "(Online, Not answering), as the window's element health table shows it. With\n"
            "--watch it polls every 5 s and prints the table after each poll until ended.\n"
            "Exit status 1 when any element is not answering."),
        {databaseOption(), formatOption(), watchOption()}};
    QCommandLineParser parser;
    int status = Success;
    if (!parseCommand(usage, arguments, parser, status)) {
        return status;
    }
    const std::optional<Format> format = requestedFormat(parser, usage.name);
    if (!format) {
        return BadUsage;
    }
    const std::optional<QString> database = readableDatabase(parser, usage.name);
    if (!database) {
        return Failed;
    }
    const QString& path = *database;
    // The order of these objects matters. The socket is built on icmp and the collector borrows
    // the socket by plain pointer, so each must outlive the one declared after it.
    const std::unique_ptr<IcmpEcho> icmp = createSystemIcmpEcho();
    const std::unique_ptr<EchoSocket> socket = createSystemEchoSocket(*icmp);
    HealthSources sources;
    sources.readElements = [path] { return readIdentities(systemStore(path).records()); };
    sources.echoSocket = socket.get();
    HealthCollector collector(std::move(sources));
    QTextStream out(stdout);
    const auto print = [&] {
        out << formatRows(*format, healthRows(collector));
        // Flushed after each table, so that with --watch a reader behind a pipe sees it at once
        // and not when a buffer fills.
        out.flush();
    };

    QEventLoop loop;
    QTimer answerWait;
    answerWait.setSingleShot(true);
    QObject::connect(&answerWait, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (parser.isSet(QStringLiteral("watch"))) {
        // Each poll's table once its echoes had time to return.
        QTimer printer;
        printer.setInterval(static_cast<int>(HealthTimings::kEchoInterval));
        QObject::connect(&printer, &QTimer::timeout, &loop, print);
        // The repeating timer starts only after this first delay and ticks at the echo interval,
        // so later tables keep the same distance from their polls.
        QTimer::singleShot(static_cast<int>(HealthTimings::kFirstEchoLimit), &loop, [&] {
            print();
            printer.start();
        });
        collector.setWatching(true);
        // Nothing in this branch quits the loop, so it runs until it is ended from outside. The
        // timers are locals and stay alive because exec() blocks here.
        return loop.exec();
    }
    // Connected before pollNow(), so that even a very quick reply is noticed.
    QObject::connect(&collector, &HealthCollector::echoReplied, &loop, [&] {
        if (allAnswered(collector)) {
            loop.quit();
        }
    });
    collector.pollNow();
    // Tested again before waiting, because quit() has no effect on a loop that is not running yet.
    // If all replies came during pollNow(), or no element has an address, the loop would otherwise
    // sit out the whole limit.
    if (!allAnswered(collector)) {
        // Past the limit, never before it: a coarse timer may fire early, and an element judged
        // a moment too soon still reads "Unknown" rather than "Not answering".
        answerWait.setTimerType(Qt::PreciseTimer);
        answerWait.start(static_cast<int>(HealthTimings::kFirstEchoLimit) + 250);
        // Ends with the last missing answer or with the timer, whichever comes first.
        loop.exec();
    }
    print();
    // The time is read anew here, after the wait, so an element whose limit has just passed counts
    // as not answering.
    return collector.table().notAnswering(collector.now()) > 0 ? Failed : Success;
}

} // namespace kestrova::cli
