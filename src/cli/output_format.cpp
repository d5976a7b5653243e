#include "cli/output_format.h"

#include "cli/cli_common.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace kestrova::cli {

namespace {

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

QString valueOf(const Row& row, const QString& key) {
    for (const auto& [name, value] : row) {
        if (name == key) {
            return value.toString();
        }
    }
    return {};
}

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && text.trimmed() == text) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString json(const QList<Row>& rows) {
    QJsonArray array;
    for (const Row& row : rows) {
        QJsonObject object;
        for (const auto& [key, value] : row) {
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
        header << csvField(key);
    }
    text += header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (const Row& row : rows) {
        QStringList fields;
        for (const QString& key : keys) {
            fields << csvField(valueOf(row, key));
        }
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

QString table(const QList<Row>& rows, QStringList columns) {
    if (columns.isEmpty()) {
        columns = keysOf(rows);
    }
    QList<int> widths;
    for (const QString& column : columns) {
        int width = static_cast<int>(column.size());
        for (const Row& row : rows) {
            width = std::max(width, static_cast<int>(valueOf(row, column).size()));
        }
        widths << width;
    }
    const auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            text += i + 1 < cells.size() ? cells[i].leftJustified(widths[i] + 2) : cells[i];
        }
        return text + QLatin1Char('\n');
    };
    QStringList header;
    for (const QString& column : columns) {
        header << column.toUpper();
    }
    QString text = line(header);
    for (const Row& row : rows) {
        QStringList cells;
        for (const QString& column : columns) {
            cells << valueOf(row, column);
        }
        text += line(cells);
    }
    return text;
}

} // namespace

QCommandLineOption formatOption() {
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

QString formatRows(Format format, const QList<Row>& rows, const QStringList& tableColumns) {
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
