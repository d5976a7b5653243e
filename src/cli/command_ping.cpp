#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/neighbour_adapter.h"
#include "cli/number_option.h"

#include "platform/core/ping_status.h"

#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <algorithm>

namespace kestrova::cli {

namespace {

constexpr int kEchoTimeoutMs = 3000; // as the window's ping
constexpr int kIntervalMs = 1000;
constexpr int kDefaultCount = 4;

} // namespace

int runPing(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("ping"),
        QStringLiteral("ping TARGET [-c COUNT] [--db PATH]"),
        QStringLiteral("Sends ICMP echo requests to the element, one a second, as the window's\n"
                       "ping does (payload \"hello\", 3 s time-out each), prints the round-trip\n"
                       "time of each and then the loss and min/avg/max. Exit status 1 when no\n"
                       "echo was answered."),
        {QCommandLineOption(QStringLiteral("c"),
                            QStringLiteral("number of echo requests (default 4)"),
                            QStringLiteral("COUNT"), QString::number(kDefaultCount)),
         databaseOption()},
        1,
        1};
    QCommandLineParser parser;
    int status = Success;
    const std::optional<QStringList> positional = parseCommand(usage, arguments, parser, status);
    if (!positional) {
        return status;
    }
    const std::optional<double> countOption =
        numberOption(parser, usage.name, QStringLiteral("c"), {1, true, 100000, true});
    if (!countOption) {
        return BadUsage;
    }
    const int count = static_cast<int>(*countOption);
    const std::optional<StoredElement> element = targetElement(parser, positional->front(), true);
    if (!element) {
        return Failed;
    }
    const QString ip = element->value(QStringLiteral("ip"));
    QTextStream out(stdout);
    out << QStringLiteral("PING %1 (%2): 5 data bytes").arg(element->label(), ip) << Qt::endl;
    QList<quint32> times;
    for (int sequence = 1; sequence <= count; ++sequence) {
        const EchoOutcome echo = echoOnce(ip, kEchoTimeoutMs);
        if (echo.status == 0) {
            times << echo.roundTripMs;
            out << QStringLiteral("reply from %1: seq=%2 time=%3 ms")
                       .arg(ip)
                       .arg(sequence)
                       .arg(echo.roundTripMs)
                << Qt::endl;
        } else {
            out << QStringLiteral("no reply from %1: seq=%2 %3")
                       .arg(ip)
                       .arg(sequence)
                       .arg(QString::fromStdString(PingStatusText(echo.status)))
                << Qt::endl;
        }
        if (sequence < count) {
            QEventLoop pause;
            QTimer::singleShot(kIntervalMs, &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
    const int received = static_cast<int>(times.size());
    out << QStringLiteral("--- %1 ping statistics ---").arg(ip) << Qt::endl
        << QStringLiteral("%1 packets transmitted, %2 received, %3% packet loss")
               .arg(count)
               .arg(received)
               .arg((count - received) * 100 / count)
        << Qt::endl;
    if (received == 0) {
        reportError(element->label(), QStringLiteral("no echo reply from %1").arg(ip));
        return Failed;
    }
    quint64 sum = 0;
    for (const quint32 time : times) {
        sum += time;
    }
    out << QStringLiteral("rtt min/avg/max = %1/%2/%3 ms")
               .arg(*std::min_element(times.begin(), times.end()))
               .arg(static_cast<double>(sum) / received, 0, 'f', 1)
               .arg(*std::max_element(times.begin(), times.end()))
        << Qt::endl;
    return Success;
}

} // namespace kestrova::cli
