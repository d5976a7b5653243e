/*
 * Starts the tool and hands the work to one subcommand. The first argument decides: help and
 * version are answered here, a missing or unknown command ends with BadUsage, and the others are
 * looked up in a table of functions whose return value becomes the exit status.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"

#include "kestrova_version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <functional>
#include <map>

namespace {

// This list and the map in main are kept by hand, so a new command needs an entry in both: here to
// be told of, there to be run.
const char* const kUsage =
    "Usage: kestrova-cli COMMAND [ARGUMENTS]\n"
    "\n"
    "The element database and the elements of an IP studio-to-transmitter link, for scripts.\n"
    "TARGET is an element's IPv4 address, its MAC address or its stored name.\n"
    "\n"
    "Commands:\n"
    "  list [--db PATH]                       the elements of the database\n"
    "  stats TARGET [--reset [--yes]]         the element's traffic and PTP counters\n"
    "  set TARGET key=value... [--dry-run]    change an element's configuration\n"
    "  level TARGET [--seconds N]             an encoder's audio level in dBFS\n"
    "  ping TARGET...|--all [-c N] [-W SEC]   ICMP echo to many at once, round-trip times\n"
    "  discover [--wait SECONDS] [--write-db] the elements that answer a paging request\n"
    "  export --listen ADDR:PORT [--db PATH]  Prometheus exporter of every element\n"
    "  health [--watch]                       every element's status (exit 1: one not answering)\n"
    "  history TARGET                         the kept versions of an element's record\n"
    "  diff TARGET [VERSION [VERSION]]        the settings that differ between versions\n"
    "  restore TARGET VERSION [--dry-run]     send a kept version's settings, as set does\n"
    "\n"
    "Every command that sends takes --interface ADDR, the local address to send from (default:\n"
    "the window's choice, else its first-start choice: the lowest address outside 127/8).\n"
    "Every command takes --help. Exit status: 0 success, 1 failed operation, 2 bad usage.\n";

} // namespace

int main(int argc, char** argv) {
    // The application object has to exist first: arguments() reads from it, and the event loops in
    // which the echo and ARP helpers wait depend on it.
    QCoreApplication app(argc, argv);
    // The names are set before a subcommand runs because Qt derives default settings and data
    // locations from them.
    QCoreApplication::setApplicationName(QStringLiteral("kestrova-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvolen"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kestrova::kVersionText));
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        kestrova::cli::reportError(QStringLiteral("missing command (see kestrova-cli --help)"));
        return kestrova::cli::BadUsage;
    }
    // front() needs the check for an empty list above; the reference stays good because the list
    // is const and lives until main returns.
    const QString& command = arguments.front();
    // Looked for in the first place only: in "list --help" the command is "list", and its function
    // receives the --help.
    if (command == QLatin1String("--help") || command == QLatin1String("help")) {
        QTextStream(stdout) << kUsage;
        return kestrova::cli::Success;
    }
    if (command == QLatin1String("--version")) {
        QTextStream(stdout) << QStringLiteral("kestrova-cli ")
                            << QCoreApplication::applicationVersion() << Qt::endl;
        return kestrova::cli::Success;
    }
    const std::map<QString, std::function<int(const QStringList&)>> commands{
        {QStringLiteral("list"), kestrova::cli::runList},
        {QStringLiteral("stats"), kestrova::cli::runStats},
        {QStringLiteral("set"), kestrova::cli::runSet},
        {QStringLiteral("level"), kestrova::cli::runLevel},
        {QStringLiteral("ping"), kestrova::cli::runPing},
        {QStringLiteral("discover"), kestrova::cli::runDiscover},
        {QStringLiteral("export"), kestrova::cli::runExport},
        {QStringLiteral("health"), kestrova::cli::runHealth},
        {QStringLiteral("history"), kestrova::cli::runHistory},
        {QStringLiteral("diff"), kestrova::cli::runDiff},
        {QStringLiteral("restore"), kestrova::cli::runRestore},
    };
    // The match is exact, case included, so "List" is an unknown command.
    const auto found = commands.find(command);
    if (found == commands.end()) {
        kestrova::cli::reportError(command,
                                   QStringLiteral("unknown command (see kestrova-cli --help)"));
        return kestrova::cli::BadUsage;
    }
    // The command word is dropped here as the program name was above: "kestrova-cli stats studio
    // --reset" passes on "studio" and "--reset".
    return found->second(arguments.mid(1));
}
