/*
 * Loads the elements of the database and prints one row for each, in the order loadElements
 * returns them. The format and the database are checked first, so a bad option gives BadUsage and
 * an unreadable database gives Failed instead of an empty list.
 */
#include "cli/cli_common.h"
#include "cli/commands.h"
#include "cli/element_target.h"
#include "cli/output_format.h"

#include "session/platform_store.h"

#include <QTextStream>

namespace kestrova::cli {

int runList(const QStringList& arguments) {
    const CommandUsage usage{
        QStringLiteral("list"),
        QStringLiteral("list [--db PATH] [--format table|json|csv]"),
        QStringLiteral("Lists the elements of the element database, in file order. The table\n"
                       "shows the main keys; JSON and CSV carry every stored key."),
        {databaseOption(), formatOption()}};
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
    qsizetype windowListed = 0;
    const QList<StoredElement> elements = loadElements(path, &windowListed);
    // Only a notice: with 12 elements stored and 10 listed by the window, it names both numbers,
    // yet all 12 are printed below and the status stays Success.
    if (windowListed < elements.size()) {
        reportError(path, QStringLiteral("holds %1 elements; the window lists only the first %2")
                              .arg(elements.size())
                              .arg(windowListed));
    }
    QList<Row> rows;
    for (const StoredElement& element : elements) {
        rows.append(recordRow(element.mac, element.keys));
    }
    // The rows hold every stored key; the shorter choice of columns is passed to formatRows beside
    // them, not applied to the rows here.
    QTextStream(stdout) << formatRows(*format, rows,
                                      {QStringLiteral("mac"), QStringLiteral("name"),
                                       QStringLiteral("role"), QStringLiteral("ip"),
                                       QStringLiteral("ver"), QStringLiteral("sn")});
    return Success;
}

} // namespace kestrova::cli
