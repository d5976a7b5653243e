#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/output_format.h"
#include "cli/udp_session.h"
#include "protocol/core/stored_config.h"

#include "element/core/stored_value.h"
#include "platform/eight_bit_text.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/level_report.h"
#include "protocol/core/sender_check.h"
#include "text/number_text.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

namespace kestrova::cli {

namespace {

constexpr int kRequestIntervalMs = 50; // tmrVolume
constexpr int kDefaultSeconds = 5;

QString readingText(const LevelReading& reading) {
    return reading.dbfs ? numberText(*reading.dbfs) + QStringLiteral("dBFS")
                        : QStringLiteral("-oodBFS");
}

} // namespace

int runLevel(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("level"),
        QStringLiteral("level TARGET [--seconds N] [--db PATH] [--format table|json|csv]"),
        QStringLiteral(
            "Monitors an encoder's audio level as the window does: a level request to its\n"
            "port 2977 every 50 ms, and each level report's positive peak in dBFS. Needs UDP\n"
            "port 2976, which the kestrova-nms window holds while it runs. The table prints\n"
            "one reading per line as it arrives; JSON and CSV come at the end."),
        {QCommandLineOption(QStringLiteral("seconds"),
                            QStringLiteral("how long to monitor (default 5)"), QStringLiteral("N"),
                            QString::number(kDefaultSeconds)),
         databaseOption(), formatOption()},
        1,
        1};
    QCommandLineParser parser;
    int status = Success;
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    const std::optional<Format> format = requestedFormat(parser, usage.name);
    const std::optional<double> seconds =
        format ? positiveOption(parser, usage.name, QStringLiteral("seconds"), 86400)
               : std::nullopt;
    if (!seconds) {
        return BadUsage;
    }
    const std::optional<StoredElement> element = targetElement(parser, positional->front(), true);
    if (!element) {
        return Failed;
    }
    QString reason;
    const std::optional<double> role =
        storedValue(toEightBit(element->value(QStringLiteral("role"))));
    if (element->stored() && role != 1.0) {
        reportError(element->label(), QStringLiteral("is not an ENCODER; only encoders report "
                                                     "their audio level"));
        return Failed;
    }
    const QString ip = element->value(QStringLiteral("ip"));

    UdpSession session;
    if (!session.bind(localAddress(), NMS_UDP_PORT, reason)) {
        reportError(element->label(), reason);
        return Failed;
    }
    QList<Row> readings;
    QTextStream out(stdout);
    QElapsedTimer clock;
    clock.start();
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
        if (*format == Format::Table) {
            out << QString::number(at, 'f', 2) << QLatin1Char('\t') << readingText(reading)
                << Qt::endl;
        }
        readings.append({{QStringLiteral("seconds"), at},
                         {QStringLiteral("dbfs"),
                          reading.dbfs ? QVariant(*reading.dbfs) : QVariant::fromValue(nullptr)},
                         {QStringLiteral("bar_twips"), reading.barTwips}});
    });

    QEventLoop loop;
    QTimer ticks;
    QString sendFailure;
    const auto request = [&] {
        const QByteArray payload(kLevelRequest.data(),
                                 static_cast<qsizetype>(kLevelRequest.size()));
        if (!session.send(ip, CONTROL_UDP_PORT, payload, sendFailure)) {
            loop.quit();
        }
    };
    QObject::connect(&ticks, &QTimer::timeout, &loop, request);
    ticks.start(kRequestIntervalMs);
    request();
    QTimer::singleShot(static_cast<int>(*seconds * 1000), &loop, &QEventLoop::quit);
    if (sendFailure.isEmpty()) {
        loop.exec();
    }
    ticks.stop();
    if (!sendFailure.isEmpty()) {
        reportError(element->label(), sendFailure);
        return Failed;
    }
    if (*format != Format::Table) {
        out << formatRows(*format, readings);
    }
    if (readings.isEmpty()) {
        reportError(element->label(),
                    QStringLiteral("no level report from %1 within %2 s").arg(ip).arg(*seconds));
        return Failed;
    }
    return Success;
}

} // namespace kestrova::cli
