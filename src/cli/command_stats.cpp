/*
 * Asks one element for its statistics record over UDP and prints it as a table or as raw rows.
 * runStats checks the options and stored settings, asks before a reset, then sends its requests
 * and waits for one reply on the same session. readStatistics turns the reply into lines that both
 * outputs use: tableText prints them through shown, while rawRow decodes the fields from the
 * received bytes and takes only the computed values from the lines. The stored role and "sfn"
 * steer the reading, so the record alone is not enough to interpret it.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/event_record.h"
#include "cli/output_format.h"
#include "cli/udp_session.h"
#include "protocol/core/statistics_readout.h"
#include "protocol/core/stored_config.h"

#include "element/core/stored_value.h"
#include "platform/eight_bit_text.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/element_destination.h"
#include "protocol/core/event_texts.h"
#include "protocol/core/reading_numbers.h"
#include "protocol/core/sender_check.h"
#include "session/platform_store.h"
#include "text/diagnostics_window_text.h"

#include <QTextStream>

namespace kestrova::cli {

namespace {

constexpr int kReplyWaitMs = 3000;
constexpr int kFewestRatioDecimals = 2; // as the window's labels

// Copies the characters with an explicit length, so the view needs no closing zero and need not
// outlive the result.
QByteArray bytes(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A line's value as the window's label shows it ("-", "1500 nS"), but the error ratio with
// enough decimals to tell it from zero: "3 (0.003%)" where the window shows "3 (0%)".
QString shown(const StatisticsLine& line) {
    // A missing value prints as a dash, so it cannot be mistaken for a count of zero.
    if (!line.value) {
        return QStringLiteral("-");
    }
    if (!line.exactRatio) {
        return statisticsValueText(*line.value, std::nullopt, line.unit);
    }
    // The ratio is already a percentage and is printed without scaling; ratioDecimals chooses the
    // number of digits from its size.
    const double ratio = *line.exactRatio;
    return QStringLiteral("%1 (%2%)%3")
        .arg(*line.value)
        .arg(ratio, 0, 'f', ratioDecimals(ratio, kFewestRatioDecimals))
        .arg(QLatin1String(line.unit));
}

QString tableText(const StoredElement& element, const StatisticsReadout& readout) {
    // A name of blanks counts as none, and the element's label takes its place.
    const QString name = element.value(QStringLiteral("name")).trimmed();
    QString text = terminalText(name.isEmpty() ? element.label() : name) + QStringLiteral(":\n");
    for (const StatisticsLine& line : readout.lines) {
        // Captions are padded to 20 characters but not cut: "Measured delay:" has 15, so 5 blanks
        // follow, and with the indent the value starts after 22 characters. A longer caption
        // pushes its value to the right.
        text += QStringLiteral("  ") + QString::fromLatin1(line.caption).leftJustified(20) +
                shown(line) + QLatin1Char('\n');
    }
    return text;
}

// Every field of the record as received, plus the ratios and the measured delay as computed.
Row rawRow(const StoredElement& element, const QByteArray& record,
           const StatisticsReadout& readout) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(record.constData());
    const auto length = static_cast<std::size_t>(record.size());
    // The element's identity leads the row; an address that no record holds gives an empty MAC
    // text.
    Row row{{QStringLiteral("mac"), element.mac},
            {QStringLiteral("name"), element.value(QStringLiteral("name")).trimmed()},
            {QStringLiteral("ip"), element.value(QStringLiteral("ip"))}};
    // These names become keys of the output, so renaming one changes what scripts read from JSON
    // or CSV.
    const std::pair<const char*, DiagField> fields[] = {
        {"Tx_Frames_OK", Tx_Frames_OK},
        {"Rx_Frames_OK", Rx_Frames_OK},
        {"Tx_Frames_Err", Tx_Frames_Err},
        {"Rx_Frames_Err", Rx_Frames_Err},
        {"PTP_Sync_OK", PTP_Sync_OK},
        {"PTP_Sync_Err", PTP_Sync_Err},
        {"PTP_Sync_Value", PTP_Sync_Value},
        {"PTP_Sync_Latency", PTP_Sync_Latency},
        {"Rx_Audio_Frames_OK", Rx_Audio_Frames_OK},
        {"Rx_Audio_Frames_Err", Rx_Audio_Frames_Err},
        {"PTP_Propagation_Delay_Average", PTP_Propagation_Delay_Average},
        {"PTP_Propagation_Delay_Minimum", PTP_Propagation_Delay_Minimum},
        {"PTP_Propagation_Delay_Maximum", PTP_Propagation_Delay_Maximum},
        {"Additional_Latency", Additional_Latency},
        {"PTP_Auto_Servo_Correction", PTP_Auto_Servo_Correction},
    };
    // Decoded straight from the received bytes, not through `readout`. `length` goes along because
    // a reply shorter than the full record can be accepted.
    for (const auto& [name, offset] : fields) {
        row.append({QString::fromLatin1(name), decodeDiagField(data, length, offset)});
    }
    row.append({QStringLiteral("PTP_Auto_Servo"), decodeAutoServo(data, length)});
    for (const StatisticsLine& line : readout.lines) {
        // Ratios are added only for lines that have one, so the set of keys depends on the
        // readout.
        if (line.exactRatio) {
            row.append(
                {QString::fromLatin1(line.field) + QStringLiteral("_Ratio"), *line.exactRatio});
        }
        // The line is found by its caption. If the text here and the one from readStatistics
        // differ, the measured delay drops out of the row without a message.
        if (QLatin1String(line.caption) == QLatin1String("Measured delay:") && line.value) {
            row.append({QStringLiteral("Measured_Delay"), *line.value});
        }
    }
    return row;
}

} // namespace

int runStats(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("stats"),
        QStringLiteral("stats TARGET [--reset [--yes]] [--interface ADDR] [--db PATH]\n"
                       "       [--format table|json|csv]"),
        QStringLiteral(
            "Asks the element for its counters on UDP port 2978 and shows them as the\n"
            "statistics window does: frames, PTP (SFN elements only) and audio frames with\n"
            "their error ratios. JSON and CSV give the raw values of the record.\n"
            "--reset first sets the element's counters to zero (asks unless --yes)."),
        {QCommandLineOption(QStringLiteral("reset"), QStringLiteral("reset the counters first")),
         QCommandLineOption(QStringLiteral("yes"), QStringLiteral("do not ask before a reset")),
         interfaceOption(), databaseOption(), formatOption()},
        1,
        1};
    QCommandLineParser parser;
    int status = Success;
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    // Settled before anything is sent, so a mistyped format cannot cost a reset of the counters.
    const std::optional<Format> format = requestedFormat(parser, usage.name);
    if (!format) {
        return BadUsage;
    }
    // Without a reset there is no question to answer, so a lone --yes is refused instead of
    // ignored.
    if (parser.isSet(QStringLiteral("yes")) && !parser.isSet(QStringLiteral("reset"))) {
        reportError(usage.name, QStringLiteral("--yes goes with --reset"));
        return BadUsage;
    }
    // `true` allows an address that no record holds. Its other settings then read as the key
    // defaults, which also decide `sfn` and `decoder` below.
    const std::optional<StoredElement> element = targetElement(parser, positional->front(), true);
    if (!element) {
        return Failed;
    }
    QString reason;
    const QString ip = element->value(QStringLiteral("ip"));
    // The statistics window reads "sfn" for each reply; a value that is no number is its
    // "Error 5".
    const std::optional<double> sfn =
        storedValue(toEightBit(element->value(QStringLiteral("sfn"))));
    // Tested before the sending, so a bad setting cannot end the run after the counters were
    // reset.
    if (!sfn) {
        reportError(element->label(), QStringLiteral("the stored \"sfn\" is not a number"));
        return Failed;
    }
    // A role that is no number gives an empty optional, which does not equal 2.0, so the element
    // is then read as no decoder.
    const bool decoder = storedValue(toEightBit(element->value(QStringLiteral("role")))) == 2.0;

    // The && keeps the question from being asked when no reset is wanted.
    if (parser.isSet(QStringLiteral("reset")) &&
        !confirmed(QStringLiteral("You will reset all counters of %1 to zero. Are you sure?")
                       .arg(element->label()),
                   parser.isSet(QStringLiteral("yes")), reason)) {
        reportError(element->label(), QStringLiteral("reset ") + reason);
        // A reason that begins with "needs" counts as wrong usage and another one as a failure, so
        // this depends on the wording from `confirmed`.
        return reason.startsWith(QLatin1String("needs")) ? BadUsage : Failed;
    }

    UdpSession session;
    const QString local = localAddress(parser, usage.name);
    // Bound before either request goes out, so that a quick reply finds the port open.
    if (!session.bind(local, DIAG_UDP_PORT, reason)) {
        reportError(element->label(), reason);
        return Failed;
    }
    // The reset goes out ahead of the request for the counters; if it cannot be sent, the counters
    // are not asked for.
    if (parser.isSet(QStringLiteral("reset"))) {
        if (!session.send(ip, DIAG_UDP_PORT, bytes(kResetStatsRequest), reason)) {
            reportError(element->label(), reason);
            return Failed;
        }
        // Records that the reset request was sent; no answer to it is awaited.
        logEvent(systemStore(databasePath(parser)), *element, kStatisticsResetEvent);
    }
    if (!session.send(ip, DIAG_UDP_PORT, bytes(kGetStatsRequest), reason)) {
        reportError(element->label(), reason);
        return Failed;
    }
    // Replies only from the element's address, not the request itself come back, and no longer
    // than a statistics record.
    const std::uint32_t destination = addressValue(toEightBit(ip)).value_or(0);
    // Datagrams that fail the test are passed over while the wait goes on. The size test sets only
    // an upper limit, so a shorter record can pass, and its true size is handed to the readout.
    const std::optional<Datagram> reply = session.waitFor(
        [&](const Datagram& d) {
            return isElementReply(toEightBit(d.sender), destination,
                                  std::string_view(d.data.constData(),
                                                   static_cast<std::size_t>(d.data.size())),
                                  kGetStatsRequest) &&
                   d.data.size() <= static_cast<qsizetype>(kDiagStatsRecordLength);
        },
        kReplyWaitMs);
    if (!reply) {
        reportError(element->label(),
                    QStringLiteral("no statistics reply from %1 within 3 s").arg(ip));
        return Failed;
    }
    // Only a stored "sfn" of exactly 1 selects the SFN reading; 0 or 2 does not.
    const StatisticsReadout readout =
        readStatistics(reinterpret_cast<const std::uint8_t*>(reply->data.constData()),
                       static_cast<std::size_t>(reply->data.size()), *sfn == 1, decoder);
    if (*format == Format::Table) {
        QTextStream(stdout) << tableText(*element, readout);
    } else {
        QTextStream(stdout) << formatRows(*format, {rawRow(*element, reply->data, readout)});
    }
    // Tested after the printing: the output still reaches stdout, while the exit status tells a
    // script that the readout had an error.
    if (readout.retrievalError) {
        reportError(element->label(),
                    QStringLiteral("Error 5 while retrieving values. Please reset the device "
                                   "and try again."));
        return Failed;
    }
    return Success;
}

} // namespace kestrova::cli
