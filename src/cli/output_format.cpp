/*
 * Renders rows of keys and values as JSON, CSV or an aligned table. recordRow builds a row from
 * stored texts, requestedFormat reads the user's choice, and formatRows passes the rows to one of
 * three writers. CSV and the table share keysOf, valueOf and cellText, so rows with different keys
 * still line up; JSON writes each row's own pairs.
 */
#include "cli/output_format.h"

#include "cli/cli_common.h"

#include "element/core/element_role.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace kestrova::cli {

namespace {

// Rows with mac, name and mac, ip give the columns mac, name, ip: a key takes its place when first
// met.
QStringList keysOf(const QList<Row>& rows) {
    QStringList keys;
    for (const Row& row : rows) {
        for (const auto& [key, value] : row) {
            if (!keys.contains(key)) {
                keys << key;
            }
        }
    }
    return keys;
}

// Returns a pointer into the row, good while the row lives unchanged; null means the row lacks the
// key, which cellText turns into an empty cell. The first of two equal keys wins.
const QVariant* valueOf(const Row& row, const QString& key) {
    for (const auto& [name, value] : row) {
        if (name == key) {
            return &value;
        }
    }
    return nullptr;
}

// Goes by the stored type, not the look of the text: a string "7" is no number. csvField depends
// on this, leaving the number -5 bare and giving the text "-5" an apostrophe.
bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A cell's text for the table and CSV: the role by its name, numbers in their shortest form,
// null as nothing.
QString cellText(const QString& key, const QVariant* value) {
    if (!value || value->isNull()) {
        return {};
    }
    if (key == QLatin1String("role") && isNumber(*value)) {
        return QString::fromLatin1(roleCaption(roleFromNumber(value->toDouble())));
    }
    if (value->typeId() == QMetaType::Double || value->typeId() == QMetaType::Float) {
        // The shortest text that reads back as the same double, so 0.1 stays 0.1.
        return QString::number(value->toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return value->toString();
}

// RFC 4180: a field with a comma, quote, CR or LF goes between quotes, its quotes doubled. A text
// a spreadsheet would take for a formula (a leading =, +, -, @, TAB or CR) is kept as text by a
// leading apostrophe; numbers are written as they are.
QString csvField(const QString& text, bool number) {
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    QString field = text;
    // Done before quoting, since a quoted field starts with a quote and would escape this test.
    // The text =A1,"x" first becomes '=A1,"x" and ends as "'=A1,""x""".
    if (!number && !field.isEmpty() && kFormulaStarts.contains(field.front())) {
        field.prepend(QLatin1Char('\''));
    }
    static const QRegularExpression kNeedsQuotes(QStringLiteral("[,\"\r\n]"));
    if (!field.contains(kNeedsQuotes)) {
        return field;
    }
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too.
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + field + QLatin1Char('"');
}

QString json(const QList<Row>& rows) {
    QJsonArray array;
    for (const Row& row : rows) {
        QJsonObject object;
        for (const auto& [key, value] : row) {
            // QJsonObject keeps its keys sorted, so the row's order does not carry over to the
            // JSON text.
            object.insert(key, QJsonValue::fromVariant(value));
        }
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

QString csv(const QList<Row>& rows) {
    const QStringList keys = keysOf(rows);
    QString text;
    QStringList header;
    for (const QString& key : keys) {
        header << csvField(key, false);
    }
    text += header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const Row& row : rows) {
        QStringList fields;
        for (const QString& key : keys) {
            const QVariant* value = valueOf(row, key);
            fields << csvField(cellText(key, value), value && isNumber(*value));
        }
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

QString table(const QList<Row>& rows, QStringList columns) {
    // Named columns are shown even if no row has them, and with no rows their header is still
    // printed.
    if (columns.isEmpty()) {
        columns = keysOf(rows);
    }
    QList<int> widths;
    for (const QString& column : columns) {
        int width = static_cast<int>(column.size());
        for (const Row& row : rows) {
            // Measured on the escaped text that is printed later; an escape can be longer than the
            // character it replaces, and raw widths would shift the columns.
            width = std::max(
                width,
                static_cast<int>(terminalText(cellText(column, valueOf(row, column))).size()));
        }
        widths << width;
    }
    const auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // Cells are padded to the column's width plus two spaces: where the widest text has 9
            // characters, "studio" is filled up to 11. The last cell gets no padding, so lines
            // carry no trailing blanks from it.
            text += i + 1 < cells.size() ? cells[i].leftJustified(widths[i] + 2) : cells[i];
        }
        return text + QLatin1Char('\n');
    };
    QStringList header;
    for (const QString& column : columns) {
        header << terminalText(column.toUpper());
    }
    QString text = line(header);
    for (const Row& row : rows) {
        QStringList cells;
        for (const QString& column : columns) {
            cells << terminalText(cellText(column, valueOf(row, column)));
        }
        text += line(cells);
    }
    return text;
}

} // namespace

QCommandLineOption formatOption() {
    // The default value makes parser.value("format") return "table" when the option is not given,
    // so requestedFormat needs no case for its absence.
    return QCommandLineOption(QStringLiteral("format"),
                              QStringLiteral("table (default), json or csv"),
                              QStringLiteral("FORMAT"), QStringLiteral("table"));
}

std::optional<Format> formatFromText(const QString& text) {
    if (text == QLatin1String("table")) {
        return Format::Table;
    }
    if (text == QLatin1String("json")) {
        return Format::Json;
    }
    if (text == QLatin1String("csv")) {
        return Format::Csv;
    }
    return std::nullopt;
}

std::optional<Format> requestedFormat(const QCommandLineParser& parser, const QString& command) {
    const QString word = parser.value(QStringLiteral("format"));
    const std::optional<Format> format = formatFromText(word);
    if (!format) {
        reportError(command, QStringLiteral("unknown format '%1' (table, json or csv)").arg(word));
    }
    return format;
}

Row recordRow(const QString& mac, const QList<QPair<QString, QString>>& keys) {
    Row row{{QStringLiteral("mac"), mac}};
    for (const auto& [key, text] : keys) {
        // A name stays text even when it looks like a number: an element called "100" keeps a
        // string in JSON.
        if (key == QLatin1String("name")) {
            row.append({key, text.trimmed()});
            continue;
        }
        // Only the canonical form: "007" or "2.00" stay the texts they are.
        bool whole = false;
        // A number beyond 64 bits fails to parse and stays text; "+5" and "-0" parse but print
        // differently, so they stay text too.
        const qlonglong number = text.toLongLong(&whole);
        if (whole && QString::number(number) == text) {
            row.append({key, number});
        } else {
            row.append({key, text});
        }
    }
    return row;
}

QString formatRows(Format format, const QList<Row>& rows, const QStringList& tableColumns) {
    // tableColumns narrows the table alone; JSON and CSV write every key.
    switch (format) {
    case Format::Json:
        return json(rows);
    case Format::Csv:
        return csv(rows);
    case Format::Table:
        break;
    }
    return table(rows, tableColumns);
}

} // namespace kestrova::cli
