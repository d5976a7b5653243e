#include "cli/cli_common.h"

#include "platform/file_system.h"
#include "platform/user_settings.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace kestrova::cli {

void reportError(const QString& what, const QString& reason) {
    QString line = QStringLiteral("kestrova-cli: ") + what + QStringLiteral(": ") + reason;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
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
        text += QStringLiteral("  ") + left.leftJustified(24) + QLatin1Char(' ') +
                option.description() + QLatin1Char('\n');
    }
    text += QStringLiteral("  --help                   show this text\n");
    return text;
}

std::optional<QStringList> parseCommand(const CommandUsage& usage, const QStringList& arguments,
                                        QCommandLineParser& parser, int& exitStatus) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(usage.options);
    const QCommandLineOption help(QStringLiteral("help"));
    parser.addOption(help);
    const bool parsed = parser.parse(QStringList{QStringLiteral("kestrova-cli")} + arguments);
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

std::optional<double> positiveOption(const QCommandLineParser& parser, const QString& command,
                                     const QString& option, double maximum) {
    bool ok = false;
    const double value = parser.value(option).toDouble(&ok);
    if (!ok || value <= 0 || value > maximum) {
        reportError(
            command,
            QStringLiteral("%1%2 needs a number above 0 and at most %3")
                .arg(option.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), option)
                .arg(maximum));
        return std::nullopt;
    }
    return value;
}

QString localAddress() {
    return QtUserSettings().value(QStringLiteral("NMS IP Address"), QStringLiteral("0.0.0.0"));
}

bool confirmed(const QString& question, bool yesGiven, QString& refusal) {
    if (yesGiven) {
        return true;
    }
    if (!::isatty(STDIN_FILENO)) {
        refusal = QStringLiteral("needs --yes when not run from a terminal");
        return false;
    }
    QTextStream(stderr) << question << QStringLiteral(" [y/N] ") << Qt::flush;
    const QString answer = QTextStream(stdin).readLine().trimmed().toLower();
    if (answer == QLatin1String("y") || answer == QLatin1String("yes")) {
        return true;
    }
    refusal = QStringLiteral("not confirmed");
    return false;
}

} // namespace kestrova::cli
