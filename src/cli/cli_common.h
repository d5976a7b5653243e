#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrova::cli {

// Exit status of every subcommand.
enum Exit : int { Success = 0, Failed = 1, BadUsage = 2 };

// One line on stderr: "kestrova-cli: WHAT: REASON". Two-line texts of the window (joined by a
// carriage return) come out on one line.
void reportError(const QString& what, const QString& reason);
// Text for a terminal: control characters (C0, DEL, C1) as escapes ("\\t", "\\r", "\\x1b").
QString terminalText(const QString& text);
// One line about no particular thing: "kestrova-cli: REASON".
void reportError(const QString& reason);

// The text of one subcommand's usage, options and description.
struct CommandUsage {
    QString name;
    QString synopsis;    // "stats TARGET [--reset [--yes]]"
    QString description; // a few lines
    QList<QCommandLineOption> options;
    int minimumArguments = 0;
    int maximumArguments = 0; // -1: any number
};

// Parses a subcommand's arguments (without the program and subcommand names). nullopt with the
// exit status set when --help was answered (0) or the usage was bad (2, reported).
std::optional<QStringList> parseCommand(const CommandUsage& usage, const QStringList& arguments,
                                        QCommandLineParser& parser, int& exitStatus);

QString helpText(const CommandUsage& usage);

// The --db option every subcommand that reads the database takes, and the path it gives: the
// nms.ini the window uses unless another is named.
QCommandLineOption databaseOption();
QString databasePath(const QCommandLineParser& parser);

// --interface ADDR of every command that sends.
QCommandLineOption interfaceOption();
// The local address the command's endpoints bind to: --interface when given, else the window's
// chosen interface ("NMS IP Address") when the host has it, else the window's first-start choice,
// said on stderr.
QString localAddress(const QCommandLineParser& parser, const QString& command);
// The local address ICMP echo requests leave from, in network order: --interface when given
// (one of this host's addresses), else 0, the address the route gives, as the window's ping
// does. Nothing, said on stderr, for an address the host does not have.
std::optional<quint32> echoSource(const QCommandLineParser& parser, const QString& command);

// The operator's yes to a question on a terminal; without a terminal, false with the reason.
bool confirmed(const QString& question, bool yesGiven, QString& refusal);

} // namespace kestrova::cli
