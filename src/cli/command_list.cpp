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
    const QString path = databasePath(parser);
    if (!systemStore(path).exists()) {
        reportError(path, QStringLiteral("the database does not exist (run a discovery first)"));
        return Failed;
    }
    QList<Row> rows;
    for (const StoredElement& element : loadElements(path)) {
        rows.append(recordRow(element.mac, element.keys));
    }
    QTextStream(stdout) << formatRows(*format, rows,
                                      {QStringLiteral("mac"), QStringLiteral("name"),
                                       QStringLiteral("role"), QStringLiteral("ip"),
                                       QStringLiteral("ver"), QStringLiteral("sn")});
    return Success;
}

} // namespace kestrova::cli
