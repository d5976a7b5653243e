#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace kestrova::cli {

enum class Format { Table, Json, Csv };

// One object of the output: keys in their order, values as texts or numbers.
using Row = QList<QPair<QString, QVariant>>;

QCommandLineOption formatOption();
// nullopt for a word other than table, json and csv.
std::optional<Format> formatFromText(const QString& text);
// The --format of a subcommand; nullopt, reported as bad usage, for an unknown word.
std::optional<Format> requestedFormat(const QCommandLineParser& parser, const QString& command);

// One element's stored keys (lower case, in file order) after its MAC, as the output shows them:
// the name without its padding (nms.ini keeps it), whole numbers as numbers.
Row recordRow(const QString& mac, const QList<QPair<QString, QString>>& keys);

// The rows as the format writes them. JSON: an array of objects with every key of each row.
// CSV: a header of every key seen, in first-seen order, then one line per row. Table: the
// columns named (every key when none), aligned, upper-case headers, control characters escaped.
// Table and CSV name the role ("ENCODER"); JSON keeps numbers as numbers. CSV follows RFC 4180
// and keeps a text that starts like a formula from being one.
QString formatRows(Format format, const QList<Row>& rows, const QStringList& tableColumns = {});

} // namespace kestrova::cli
