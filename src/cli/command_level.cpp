/*
 * Measures an encoder's audio level by sending it requests on a timer and turning each report that
 * comes back into a reading. One event loop drives the run: the timer sends, and the session's
 * arrived signal passes each reading to the table, the kept list and the silence detector. The
 * loop ends on a time limit, on silence, on a failed send or when reports stop coming, and the
 * code after it works out the exit status from the state left behind. The lambdas capture that
 * state by reference, so it has to outlive the loop.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/number_option.h"
#include "cli/output_format.h"
#include "cli/silence_options.h"
#include "cli/udp_session.h"

#include "element/core/stored_value.h"
#include "platform/eight_bit_text.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/level_report.h"
#include "protocol/core/peak_meter.h"
#include "protocol/core/sender_check.h"
#include "protocol/core/silence_detector.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <cmath>

namespace kestrova::cli {

namespace {

constexpr int kRequestIntervalMs = 50; // tmrVolume
constexpr int kDefaultSeconds = 5;
constexpr double kLongestSeconds = 86400; // a day
// --until-silent: after this long without a report the encoder is taken to have stopped
// answering, which is no silence it could measure.
constexpr double kReportsStoppedSeconds = 5;
// Exit status of --until-silent when the time ran out with audio present.
constexpr int kNotSilent = 3;
// JSON and CSV hold the readings of the last ten minutes, however long the run.
constexpr qsizetype kKeptReadings = 10 * 60 * 1000 / kRequestIntervalMs;
// Room for the longest timed run: 86400 s prints as "86400.00", 8 characters. Longer text is not
// cut, as rightJustified only pads.
constexpr int kTableSecondsWidth = 9;
constexpr int kTableLevelWidth = 7;

// dBFS to one decimal, "." whatever the locale, as a script reads it; "-oo" for no level.
QString dbfsText(std::optional<double> dbfs) {
    // Adding 0.0 turns a negative zero into a plain zero, so it prints without a minus sign.
    return dbfs ? QString::number(*dbfs + 0.0, 'f', 1) : QStringLiteral("-oo");
}

QString tableLine(const QString& seconds, const QString& level) {
    return seconds.rightJustified(kTableSecondsWidth) + QLatin1String("  ") +
           level.rightJustified(kTableLevelWidth);
}

} // namespace

int runLevel(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("level"),
        QStringLiteral(
            "level TARGET [--seconds N] [--until-silent [--silence-seconds S]]\n"
            "       [--silence-threshold-dbfs DB] [--interface ADDR] [--db PATH] [--format "
            "table|json|csv]"),
        QStringLiteral(
            "Monitors an encoder's audio level as the window does: a level request to its\n"
            "port 2977 every 50 ms, and each level report's positive peak in dBFS to one\n"
            "decimal (\"-oo\" in the table, null in JSON and empty in CSV for a report without\n"
            "a positive sample). Needs UDP port 2976, which the kestrova-nms window holds while\n"
            "it runs. The table prints one reading per line as it arrives; JSON and CSV come\n"
            "at the end, with the readings of the last ten minutes.\n"
            "--until-silent monitors until the peak has stayed below the silence threshold\n"
            "for --silence-seconds, measured over the reports received (0: one quiet report),\n"
            "or until --seconds have passed when given (no limit otherwise).\n"
            "Exit status: 0 success (with --until-silent: silence was found); 1 failure: no\n"
            "level report came (with --until-silent: none for 5 s), the port is in use, the\n"
            "element is no encoder; 2 bad usage; 3 with --until-silent: --seconds passed\n"
            "with audio present."),
        {QCommandLineOption(QStringLiteral("seconds"),
                            QStringLiteral("how long to monitor (default 5; with --until-silent, "
                                           "no limit)"),
                            QStringLiteral("N"), QString::number(kDefaultSeconds)),
         QCommandLineOption(QStringLiteral("until-silent"),
                            QStringLiteral("monitor until the audio is silent (exit status 0)")),
         QCommandLineOption(
             QStringLiteral("silence-seconds"),
             QStringLiteral("how long the peak stays below the threshold to be silence "
                            "(default %1)")
                 .arg(SilenceRule::kDefaultHoldSeconds),
             QStringLiteral("S"), QString::number(SilenceRule::kDefaultHoldSeconds)),
         silenceThresholdOption(), interfaceOption(), databaseOption(), formatOption()},
        1,
        1};
    QCommandLineParser parser;
    int status = Success;
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    const bool untilSilent = parser.isSet(QStringLiteral("until-silent"));
    const std::optional<Format> format = requestedFormat(parser, usage.name);
    if (!format) {
        return BadUsage;
    }
    // With --until-silent and no --seconds, the run has no time limit.
    std::optional<double> seconds;
    // The option carries a default of 5, so reading it whenever it is not set would put a 5 second
    // limit on --until-silent. seconds stays empty only for a run without a limit.
    if (!untilSilent || parser.isSet(QStringLiteral("seconds"))) {
        seconds = numberOption(parser, usage.name, QStringLiteral("seconds"),
                               positiveSeconds(kLongestSeconds));
        if (!seconds) {
            return BadUsage;
        }
    }
    const std::optional<double> threshold = silenceThreshold(parser, usage.name);
    // Read only when the threshold was valid, so an empty hold stands for either option being
    // wrong. The one check below therefore covers both, and both can be dereferenced later.
    const std::optional<double> hold =
        threshold ? numberOption(parser, usage.name, QStringLiteral("silence-seconds"),
                                 {0, true, kLongestSeconds})
                  : std::nullopt;
    if (!hold) {
        return BadUsage;
    }
    const std::optional<StoredElement> element = targetElement(parser, positional->front(), true);
    if (!element) {
        return Failed;
    }
    QString reason;
    const std::optional<double> role =
        storedValue(toEightBit(element->value(QStringLiteral("role"))));
    // Only a stored element has a role to check; a target without a record goes through. An empty
    // optional is unequal to 1.0, so a stored element whose role yields no value is refused as
    // well.
    if (element->stored() && role != 1.0) {
        reportError(element->label(), QStringLiteral("is not an ENCODER; only encoders report "
                                                     "their audio level"));
        return Failed;
    }
    const QString ip = element->value(QStringLiteral("ip"));

    UdpSession session;
    // Done before the table header and the first request, so a port that is in use ends the
    // command with nothing printed to stdout.
    if (!session.bind(localAddress(parser, usage.name), NMS_UDP_PORT, reason)) {
        reportError(element->label(), reason);
        return Failed;
    }
    QList<Row> readings;
    QTextStream out(stdout);
    if (*format == Format::Table) {
        out << tableLine(QStringLiteral("SECONDS"), QStringLiteral("DBFS")) << Qt::endl;
    }
    // The one time base of the run: the printed seconds, the silence hold and the check for
    // missing reports are all measured from here.
    QElapsedTimer clock;
    clock.start();
    SilenceDetector silence(SilenceRule{*threshold, *hold});
    // Starting at 0 makes an encoder that never answers count as stopped once more than 5 s have
    // passed since the clock started.
    double lastReportAt = 0;
    QEventLoop loop;
    // Datagrams of another kind or from another sender are dropped before lastReportAt is touched,
    // so other traffic on the port cannot pass for a live encoder. The kind is judged from the
    // size alone, and it has to be checked before the bytes are read as a level report.
    QObject::connect(&session, &UdpSession::arrived, &session, [&](const Datagram& d) {
        if (classifyDatagram(static_cast<std::size_t>(d.data.size())) !=
                DatagramKind::LevelReport ||
            !acceptLevelReportFrom(toEightBit(d.sender), toEightBit(ip))) {
            return;
        }
        const LevelReading reading =
            processLevelReport(reinterpret_cast<const std::uint8_t*>(d.data.constData()),
                               static_cast<std::size_t>(d.data.size()));
        const double at = static_cast<double>(clock.elapsed()) / 1000.0;
        lastReportAt = at;
        if (*format == Format::Table) {
            out << tableLine(QString::number(at, 'f', 2), dbfsText(reading.dbfs)) << Qt::endl;
        }
        // CSV to one decimal, a number (never taken for a formula that starts with "-").
        const bool csv = *format == Format::Csv;
        // A report without a level becomes a null value. CSV rounds to one decimal while JSON
        // keeps the full value: -23.456 gives round(-234.56) / 10 = -23.5 in CSV. A level of -0.04
        // rounds to negative zero, which the added 0.0 turns into plain 0.
        readings.append(
            {{QStringLiteral("seconds"), std::round(at * 1000) / 1000},
             {QStringLiteral("dbfs"), !reading.dbfs ? QVariant::fromValue(nullptr)
                                      : csv ? QVariant(std::round(*reading.dbfs * 10) / 10 + 0.0)
                                            : QVariant(*reading.dbfs + 0.0)}});
        // Each report adds one reading, so dropping one is enough to hold the list at 600000 / 50
        // = 12000. The list is also filled in the table format, where it only serves to tell
        // whether any report came.
        if (readings.size() > kKeptReadings) {
            readings.removeFirst();
        }
        // The detector is fed on every run, but its verdict ends the loop only with
        // --until-silent. A report without a level is passed on as kNoLevelDbfs.
        if (silence.report(reading.dbfs.value_or(kNoLevelDbfs), at) == AudioPresence::Silent &&
            untilSilent) {
            loop.quit();
        }
    });

    QTimer ticks;
    // Empty for as long as no send has failed; the code after the loop tests this text rather than
    // a separate flag.
    QString sendFailure;
    bool stopped = false;
    // Runs on every tick: sends one request, then looks at how old the last report is. The age is
    // therefore checked only every 50 ms.
    const auto request = [&] {
        const QByteArray payload(kLevelRequest.data(),
                                 static_cast<qsizetype>(kLevelRequest.size()));
        if (!session.send(ip, CONTROL_UDP_PORT, payload, sendFailure)) {
            loop.quit();
            return;
        }
        const double now = static_cast<double>(clock.elapsed()) / 1000.0;
        // Strictly more than 5 s: with the last report at 2.00 s, a tick at 7.00 s goes on and one
        // at 7.05 s stops. Without --until-silent the time limit ends the run instead.
        if (untilSilent && now - lastReportAt > kReportsStoppedSeconds) {
            stopped = true;
            loop.quit();
        }
    };
    QObject::connect(&ticks, &QTimer::timeout, &loop, request);
    ticks.start(kRequestIntervalMs);
    // The timer first fires after a full interval, so the first request is sent by hand.
    request();
    if (seconds) {
        // The 86400 s limit on the option keeps this at 86400000 ms at most, which fits an int.
        QTimer::singleShot(static_cast<int>(*seconds * 1000), &loop, &QEventLoop::quit);
    }
    // quit() has no effect on a loop that is not running yet. If the first request failed,
    // entering exec() would lose that quit, so the loop is skipped.
    if (sendFailure.isEmpty()) {
        loop.exec();
    }
    ticks.stop();
    // A failed send outranks all other outcomes: JSON and CSV readings gathered before it are not
    // printed.
    if (!sendFailure.isEmpty()) {
        reportError(element->label(), sendFailure);
        return Failed;
    }
    // Written before the checks below, so a run that ends with status 1 or 3 still delivers the
    // readings it has.
    if (*format != Format::Table) {
        out << formatRows(*format, readings);
    }
    if (readings.isEmpty()) {
        reportError(element->label(), QStringLiteral("no level report from %1 within %2 s")
                                          .arg(ip)
                                          .arg(seconds.value_or(kReportsStoppedSeconds)));
        return Failed;
    }
    if (!untilSilent) {
        return Success;
    }
    // Tested before stopped, so silence that was found counts as success whatever else ended the
    // loop.
    if (silence.state() == AudioPresence::Silent) {
        return Success;
    }
    if (stopped) {
        reportError(element->label(),
                    QStringLiteral("no level report from %1 for %2 s (after %3 s)")
                        .arg(ip)
                        .arg(kReportsStoppedSeconds)
                        .arg(QString::number(lastReportAt, 'f', 1)));
        return Failed;
    }
    // What remains is a run that --seconds ended while reports were still coming and the detector
    // had not found silence.
    return kNotSilent;
}

} // namespace kestrova::cli
