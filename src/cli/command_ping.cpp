/*
 * Pings one or many elements at once and reports each outcome and each target's statistics. The
 * options are checked first, then pingTargets turns the names or the whole database into a list of
 * addresses, and PingRun calls back for each outcome with an index into that list. The table
 * prints outcomes as they arrive and closes with summaries from the run's tallies; the other
 * formats collect rows and print them at the end. The exit status combines targets left out at the
 * start with targets that never replied.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/number_option.h"
#include "cli/output_format.h"
#include "cli/ping_run.h"

#include "platform/core/ping_status.h"

#include <QTextStream>

#include <algorithm>

namespace kestrova::cli {

namespace {

constexpr double kDefaultTimeoutSeconds = 3.0; // as the window's ping
constexpr int kIntervalMs = 1000;
constexpr int kDefaultCount = 4;

// The elements named on the command line, or every element of the database with --all; each
// one that cannot be found, or is stored at an address no request may go to, is reported and
// left out.
QList<PingTarget> pingTargets(const QCommandLineParser& parser, const QStringList& named,
                              bool& missing) {
    QList<PingTarget> targets;
    const QString path = databasePath(parser);
    // One read of the database for every target.
    const QList<StoredElement> stored = loadElements(path);
    if (parser.isSet(QStringLiteral("all"))) {
        for (const StoredElement& element : stored) {
            if (refusedDestination(element)) {
                // missing is set here and never cleared, so one target that is left out makes the
                // final status Failed while the others are still pinged.
                missing = true;
            } else {
                targets.append({element.label(), element.value(QStringLiteral("ip"))});
            }
        }
        return targets;
    }
    // Names are not compared with each other: a target given twice becomes two entries, each with
    // its own tally.
    for (const QString& target : named) {
        QString reason;
        if (const std::optional<StoredElement> element =
                findElementIn(stored, path, target, true, reason)) {
            if (refusedDestination(*element)) {
                missing = true;
            } else {
                targets.append({element->label(), element->value(QStringLiteral("ip"))});
            }
        } else {
            reportError(target, reason);
            missing = true;
        }
    }
    return targets;
}

// Milliseconds with three decimals, as ping(8) prints them.
QString milliseconds(double us) {
    // The input is in microseconds: 1234 gives "1.234".
    return QString::number(us / 1000.0, 'f', 3);
}

// Status 0 is a reply, and only then is the round trip time used; any other status is put into
// words by PingStatusText.
QString resultLine(const PingTarget& target, const PingResult& result) {
    if (result.status == 0) {
        return QStringLiteral("reply from %1: seq=%2 time=%3 ms")
            .arg(target.ip)
            .arg(result.sequence)
            .arg(milliseconds(result.roundTripUs));
    }
    return QStringLiteral("no reply from %1: seq=%2 %3")
        .arg(target.ip)
        .arg(result.sequence)
        .arg(QString::fromStdString(PingStatusText(result.status)));
}

Row resultRow(const PingTarget& target, const PingResult& result) {
    Row row{{QStringLiteral("ip"), target.ip},
            {QStringLiteral("seq"), result.sequence},
            {QStringLiteral("status"),
             result.status == 0 ? QStringLiteral("reply")
                                : QString::fromStdString(PingStatusText(result.status))}};
    // A row without a reply has no time_ms key at all, rather than a zero that would read as a
    // very fast reply.
    if (result.status == 0) {
        row.append({QStringLiteral("time_ms"), result.roundTripUs / 1000.0});
    }
    return row;
}

void printSummary(QTextStream& out, const PingTarget& target, const PingTally& tally) {
    // tally.times holds one entry for each reply, so its size is the number received. In "%3%
    // packet loss" the second percent sign has no digit after it, so arg leaves it in the text.
    out << QStringLiteral("--- %1 ping statistics ---").arg(target.ip) << '\n'
        << QStringLiteral("%1 packets transmitted, %2 received, %3% packet loss")
               .arg(tally.sent)
               .arg(tally.times.size())
               .arg(tally.lossPercent())
        << '\n';
    // Without a reply there is nothing to average: the division below would be by zero, and
    // min_element and max_element would return the end iterator, which must not be dereferenced.
    if (tally.times.isEmpty()) {
        return;
    }
    // Summed in 64 bits, as 32 could overflow: 72 replies of 60 s each add up to 4320000000
    // microseconds, above the 4294967295 a quint32 holds.
    quint64 sum = 0;
    for (const quint32 time : tally.times) {
        sum += time;
    }
    // Times of 1000, 2000 and 4000 microseconds print as 1.000/2.333/4.000, the average being 7000
    // / 3.
    out << QStringLiteral("rtt min/avg/max = %1/%2/%3 ms")
               .arg(milliseconds(*std::min_element(tally.times.begin(), tally.times.end())))
               .arg(
                   milliseconds(static_cast<double>(sum) / static_cast<double>(tally.times.size())))
               .arg(milliseconds(*std::max_element(tally.times.begin(), tally.times.end())))
        << '\n';
}

} // namespace

int runPing(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("ping"),
        QStringLiteral("ping TARGET... | --all [-c COUNT] [-W SECONDS] [--interface ADDR] "
                       "[--db PATH] [--format table|json|csv]"),
        QStringLiteral("Sends ICMP echo requests to every target at once, one round a second, as\n"
                       "the window's ping does (payload \"hello\"), prints each outcome as it\n"
                       "arrives and then each target's loss and min/avg/max. Exit status 1 when a\n"
                       "target answered no echo (or cannot be found)."),
        {QCommandLineOption(QStringLiteral("c"),
                            QStringLiteral("echo requests per target (default 4)"),
                            QStringLiteral("COUNT"), QString::number(kDefaultCount)),
         QCommandLineOption(QStringLiteral("W"),
                            QStringLiteral("seconds to wait for each reply (default 3)"),
                            QStringLiteral("SECONDS"), QString::number(kDefaultTimeoutSeconds)),
         QCommandLineOption(QStringLiteral("all"), QStringLiteral("every element of the database")),
         interfaceOption(), databaseOption(), formatOption()},
        0,
        -1};
    QCommandLineParser parser;
    int status = Success;
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    // True when both or neither were given: no names without --all compares true with true, names
    // with --all compares false with false. Exactly one of the two passes.
    if (positional->isEmpty() == !parser.isSet(QStringLiteral("all"))) {
        reportError(usage.name, QStringLiteral("name the targets or give --all, not both"));
        return BadUsage;
    }
    const std::optional<Format> format = requestedFormat(parser, usage.name);
    // Each option is read only if the one before it was valid, so a single mistake gives a single
    // message, and the check of timeoutOption below covers the format and the count too.
    const std::optional<double> countOption =
        format ? numberOption(parser, usage.name, QStringLiteral("c"), {1, true, 100000, true})
               : std::nullopt;
    const std::optional<double> timeoutOption =
        countOption ? numberOption(parser, usage.name, QStringLiteral("W"), positiveSeconds(60))
                    : std::nullopt;
    if (!timeoutOption) {
        return BadUsage;
    }
    const std::optional<quint32> source = echoSource(parser, usage.name);
    if (!source) {
        return Failed;
    }
    bool missing = false;
    const QList<PingTarget> targets = pingTargets(parser, *positional, missing);
    // A named target is either added or sets missing, so an empty list with missing unset means
    // --all on a database without elements. In the other case the reasons have already been
    // reported.
    if (targets.isEmpty()) {
        if (!missing) {
            reportError(databasePath(parser), QStringLiteral("holds no element"));
        }
        return Failed;
    }

    QTextStream out(stdout);
    const bool text = *format == Format::Table;
    if (text) {
        for (const PingTarget& target : targets) {
            out << QStringLiteral("PING %1 (%2): 5 data bytes").arg(target.label, target.ip)
                << '\n';
        }
    }
    QList<Row> rows;
    // The timeout is cut to whole milliseconds and raised to at least 1: 2.5 s gives 2500, while
    // 0.0004 s would give 0.
    PingRun run(targets, static_cast<int>(*countOption), kIntervalMs,
                std::max(1, static_cast<int>(*timeoutOption * 1000)), *source);
    run.run([&](const PingResult& result) {
        // result.target is a position in targets, so the list must keep its order and size until
        // the run and the summaries are done.
        const PingTarget& target = targets[result.target];
        if (text) {
            // Each outcome is written as it arrives: one write a line.
            out << resultLine(target, result) << Qt::endl;
        } else {
            rows << resultRow(target, result);
        }
    });

    if (text) {
        // The tallies follow the order of targets, so the same index serves both.
        for (int index = 0; index < targets.size(); ++index) {
            printSummary(out, targets[index], run.tallies()[index]);
        }
    } else {
        out << formatRows(*format, rows);
    }
    // Pushes the results out before reportError writes its messages below.
    out.flush();
    bool silent = missing;
    for (int index = 0; index < targets.size(); ++index) {
        // One reply is enough: a target that answered 1 of 4 requests shows 75% loss and still
        // counts as a success.
        if (run.tallies()[index].times.isEmpty()) {
            reportError(targets[index].label,
                        QStringLiteral("no echo reply from %1").arg(targets[index].ip));
            silent = true;
        }
    }
    return silent ? Failed : Success;
}

} // namespace kestrova::cli
