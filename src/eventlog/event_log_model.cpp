/*
 * Turns log lines into table rows with the newest on top, and filters those rows by element. Whole
 * loads and single additions both go through parse, which splits a line into fields, chooses the
 * element's key and records the element, signalling when its label is new or changed. Rows are
 * stored in arrival order and the index is flipped on reading, so an append to the vector is an
 * insertion at the top of the view. The filter reads nothing but the key, through ElementKeyRole.
 */
#include "eventlog/event_log_model.h"

#include "platform/core/event_line.h"

#include <algorithm>

namespace kestrova {

namespace {

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

} // namespace

EventLogModel::Row EventLogModel::parse(const QString& line) {
    Row row;
    row.line = line;
    const std::optional<EventLine> parsed = parseEventLine(line.toStdString());
    if (!parsed) {
        // Not a line of this program's format: shown as it is.
        row.what = line;
        return row;
    }
    row.time = text(parsed->time);
    row.what = text(parsed->what);
    const QString name = text(parsed->name), mac = text(parsed->mac);
    const QString address = text(parsed->address);
    // The steadiest identity wins: with a MAC present, a new name or address changes the label but
    // not the key.
    row.elementKey = !mac.isEmpty() ? mac : (!address.isEmpty() ? address : name);
    QStringList details;
    for (const QString& part : {mac, address}) {
        if (!part.isEmpty()) {
            details.append(part);
        }
    }
    // Name "A" with MAC "M" and address "P" gives "A (M, P)"; without a name it is "M, P", without
    // both others just "A".
    row.element = details.isEmpty() ? name
                  : name.isEmpty()  ? details.join(QStringLiteral(", "))
                                    : QStringLiteral("%1 (%2)").arg(name, details.join(", "));
    if (!row.elementKey.isEmpty()) {
        const auto known = std::find_if(m_elements.begin(), m_elements.end(),
                                        [&](const auto& e) { return e.first == row.elementKey; });
        // A renamed element keeps its place, under its newest name.
        if (known == m_elements.end()) {
            m_elements.emplace_back(row.elementKey, row.element);
            Q_EMIT elementSeen(row.elementKey, row.element);
        } else if (known->second != row.element) {
            known->second = row.element;
            Q_EMIT elementSeen(row.elementKey, row.element);
        }
    }
    return row;
}

void EventLogModel::setLines(const QStringList& lines) {
    beginResetModel();
    // m_elements is not cleared, so elements of earlier lines stay listed after a reload.
    m_rows.clear();
    m_rows.reserve(static_cast<std::size_t>(lines.size()));
    for (const QString& line : lines) {
        m_rows.push_back(parse(line));
    }
    endResetModel();
}

void EventLogModel::addLine(const QString& line) {
    // Parsed before the insertion is announced, so slots on elementSeen run while the row count
    // still matches the rows.
    Row row = parse(line);
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

const EventLogModel::Row& EventLogModel::rowAt(int row) const {
    // With three rows, row 0 reads m_rows[2] and row 2 reads m_rows[0]; the caller keeps the row
    // in range.
    return m_rows[m_rows.size() - 1 - static_cast<std::size_t>(row)];
}

int EventLogModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EventLogModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EventLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case TimeColumn:
            return row.time;
        case ElementColumn:
            return row.element;
        default:
            return row.what;
        }
    case ElementKeyRole:
        return row.elementKey;
    case LineRole:
        return row.line;
    default:
        return {};
    }
}

QVariant EventLogModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // Must follow the order of the Column enum.
    static const char* const kTitles[] = {"Time", "Element", "Event"};
    return QString::fromLatin1(kTitles[section]);
}

void EventElementFilter::setElementKey(const QString& key) {
    m_key = key;
    invalidateFilter();
}

bool EventElementFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (m_key.isEmpty()) {
        return true;
    }
    // Column 0 will do, as the key is the same for every column of a row.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(EventLogModel::ElementKeyRole).toString() == m_key;
}

} // namespace kestrova
