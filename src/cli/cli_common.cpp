/*
 * Holds what the subcommands share: parsing arguments, writing help and errors, finding the
 * database and the local address, and asking for a yes. Requested help goes to stdout, while
 * errors, notices and questions go to stderr, so redirected output stays free of them. The helpers
 * do not end the process; they hand back an empty optional, a status or a refusal text, and the
 * caller decides. parseCommand has to run before the helpers that take the parser, because those
 * read the options it parsed.
 */
#include "cli/cli_common.h"

#include "platform/core/address_table.h"
#include "platform/file_system.h"
#include "platform/local_addresses.h"
#include "platform/user_settings.h"
#include "protocol/core/sender_check.h"

#include <QCoreApplication>
#include <QTextStream>

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace kestrova::cli {

// Works on single UTF-16 units. Both halves of a surrogate pair lie far above 0xA0, so characters
// outside the basic plane pass unchanged. A backslash is not escaped itself, so the result is for
// reading and cannot be turned back reliably.
QString terminalText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code == u'\t') {
            shown += QStringLiteral("\\t");
        } else if (code == u'\r') {
            shown += QStringLiteral("\\r");
        } else if (code == u'\n') {
            shown += QStringLiteral("\\n");
        } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            // Two digits, padded with a zero: 0x07 becomes \x07 and 0x9B becomes \x9b.
            shown += QStringLiteral("\\x%1").arg(static_cast<int>(code), 2, 16, QLatin1Char('0'));
        } else {
            shown += ch;
        }
    }
    return shown;
}

void reportError(const QString& what, const QString& reason) {
    reportError(what + QStringLiteral(": ") + reason);
}

void reportError(const QString& reason) {
    QString line = QStringLiteral("kestrova-cli: ") + reason;
    // Line breaks turn into blanks before terminalText runs. In the other order they would already
    // be escapes, and a two-line text would show a literal \r in its middle.
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line = terminalText(line);
    QTextStream(stderr) << line << Qt::endl;
}

QString helpText(const CommandUsage& usage) {
    QString text = QStringLiteral("Usage: kestrova-cli ") + usage.synopsis +
                   QStringLiteral("\n\n") + usage.description + QStringLiteral("\n");
    if (!usage.options.isEmpty()) {
        text += QStringLiteral("\nOptions:\n");
    }
    for (const QCommandLineOption& option : usage.options) {
        QStringList names;
        for (const QString& name : option.names()) {
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        }
        QString left = names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty()) {
            left += QLatin1Char(' ') + option.valueName();
        }
        // Two blanks, 24 columns and one blank put the description after 27 characters, the same
        // as in the fixed --help line below. A longer left part is not cut; it pushes its
        // description to the right.
        text += QStringLiteral("  ") + left.leftJustified(24) + QLatin1Char(' ') +
                option.description() + QLatin1Char('\n');
    }
    text += QStringLiteral("  --help                   show this text\n");
    return text;
}

std::optional<QStringList> parseCommand(const CommandUsage& usage, const QStringList& arguments,
                                        QCommandLineParser& parser, int& exitStatus) {
    // With this mode "-wait" is read as "--wait" and not as the letters w, a, i and t. It has to
    // be set before parse().
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(usage.options);
    const QCommandLineOption help(QStringLiteral("help"));
    parser.addOption(help);
    // parse() skips the first entry as the program's name, so one is put in front. Unlike
    // process(), it does not exit on an error or on help, which leaves the exit status to the
    // caller.
    const bool parsed = parser.parse(QStringList{QStringLiteral("kestrova-cli")} + arguments);
    // Help is answered before the arguments are counted, so it works without the required ones. An
    // unknown option beside it still counts as bad usage.
    if (parsed && parser.isSet(help)) {
        QTextStream(stdout) << helpText(usage);
        exitStatus = Success;
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    QString problem;
    if (!parsed) {
        problem = parser.errorText();
    } else if (positional.size() < usage.minimumArguments) {
        problem = QStringLiteral("missing argument");
    } else if (usage.maximumArguments >= 0 && positional.size() > usage.maximumArguments) {
        // Names the last argument: with a maximum of 1, "a b c" is reported for c.
        problem = QStringLiteral("unexpected argument '%1'").arg(positional.last());
    }
    if (!problem.isEmpty()) {
        reportError(usage.name, problem + QStringLiteral(" (see kestrova-cli ") + usage.name +
                                    QStringLiteral(" --help)"));
        exitStatus = BadUsage;
        return std::nullopt;
    }
    return positional;
}

QCommandLineOption databaseOption() {
    return QCommandLineOption(QStringLiteral("db"),
                              QStringLiteral("element database (default: the window's nms.ini)"),
                              QStringLiteral("PATH"));
}

QString databasePath(const QCommandLineParser& parser) {
    if (parser.isSet(QStringLiteral("db"))) {
        return parser.value(QStringLiteral("db"));
    }
    return chooseDatabasePath(QCoreApplication::applicationDirPath());
}

QCommandLineOption interfaceOption() {
    return QCommandLineOption(
        QStringLiteral("interface"),
        QStringLiteral("local address to send from (default: the window's choice)"),
        QStringLiteral("ADDR"));
}

QString localAddress(const QCommandLineParser& parser, const QString& command) {
    if (parser.isSet(QStringLiteral("interface"))) {
        return parser.value(QStringLiteral("interface"));
    }
    QString stored =
        QtUserSettings().value(QStringLiteral("NMS IP Address"), QStringLiteral("0.0.0.0"));
    AddressTableBuffer buffer;
    if (createSystemAddressTable()->read(buffer) != 0) {
        return stored;
    }
    const std::vector<std::string> addresses = addressTableTexts(buffer);
    // The choice below indexes the list, so it needs at least one entry.
    if (addresses.empty()) {
        return stored;
    }
    QString chosen =
        QString::fromStdString(addresses[firstStartChoice(addresses, stored.toStdString())]);
    if (chosen != stored) {
        QTextStream(stderr) << QStringLiteral("kestrova-cli: %1: using the interface %2 (the "
                                              "window's first choice; --interface names another)")
                                   .arg(command, chosen)
                            << Qt::endl;
    }
    return chosen;
}

std::optional<quint32> echoSource(const QCommandLineParser& parser, const QString& command) {
    if (!parser.isSet(QStringLiteral("interface"))) {
        // Zero is a valid result here, so callers must test the optional and not the number in it.
        return 0;
    }
    const QString given = parser.value(QStringLiteral("interface"));
    const std::optional<std::uint32_t> address = addressValue(given.toStdString());
    if (address) {
        for (const HostAddress& own : readHostAddresses()) {
            if (own.address == *address) {
                // The comparison is made in host byte order; only the returned value is turned to
                // network order.
                return htonl(*address);
            }
        }
    }
    // A text that is no address and an address of another host both end here.
    reportError(command, QStringLiteral("--interface %1 is no address of this host").arg(given));
    return std::nullopt;
}

bool confirmed(const QString& question, bool yesGiven, QString& refusal) {
    if (yesGiven) {
        return true;
    }
    // Only stdin is tested, as the answer is read from there. A script or a pipe gets a refusal at
    // once and is not left waiting.
    if (!::isatty(STDIN_FILENO)) {
        refusal = QStringLiteral("needs --yes when not run from a terminal");
        return false;
    }
    QTextStream(stderr) << question << QStringLiteral(" [y/N] ") << Qt::flush;
    // No is the default: an empty line, the end of the input or any word but y and yes refuses.
    // Case and surrounding blanks do not matter.
    const QString answer = QTextStream(stdin).readLine().trimmed().toLower();
    if (answer == QLatin1String("y") || answer == QLatin1String("yes")) {
        return true;
    }
    refusal = QStringLiteral("not confirmed");
    return false;
}

} // namespace kestrova::cli
