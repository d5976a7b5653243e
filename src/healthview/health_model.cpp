/*
 * Turns the collector's table into rows and columns for a Qt view. `refresh` takes a snapshot of
 * every row's status and texts, compares it with the one before and tells the views either that
 * the model was reset or which block of cells changed. `data` paints from that snapshot, but reads
 * the collector's live entry for the MAC, the sort numbers and the status tool tip. Row and column
 * counts come from the model's own state, so views see a change of shape only between the reset
 * calls.
 */
#include "healthview/health_model.h"

#include "health/core/health_table.h"
#include "health/health_collector.h"
#include "healthview/health_look.h"

#include <QFont>

#include <algorithm>
#include <limits>

namespace kestrova {

namespace {

// In the order of `HealthModel::Column`, since `headerData` uses the section number as the index.
const char* const kHeaders[] = {"Status",    "Name",       "MAC",  "Address", "Role",
                                "Last seen", "Round trip", "Loss", "Frames",  "PTP"};

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// Returns a reference into `row`, so it is good only as long as that row lives. Any column not
// named here gives the PTP text.
const std::string& columnText(const HealthRowText& row, int column) {
    switch (column) {
    case HealthModel::Status:
        return row.status;
    case HealthModel::Name:
        return row.name;
    case HealthModel::Mac:
        return row.mac;
    case HealthModel::Address:
        return row.address;
    case HealthModel::Role:
        return row.role;
    case HealthModel::LastSeen:
        return row.lastSeen;
    case HealthModel::RoundTrip:
        return row.roundTrip;
    case HealthModel::Loss:
        return row.loss;
    case HealthModel::Frames:
        return row.frames;
    default:
        return row.ptp;
    }
}

} // namespace

HealthModel::HealthModel(HealthCollector& collector, QObject* parent)
    : QAbstractTableModel(parent), m_collector(collector) {
    refresh();
}

void HealthModel::setCountersShown(bool shown) {
    if (shown == m_countersShown) {
        return;
    }
    // The number of columns changes between 8 and 10, so the views are told to start afresh.
    beginResetModel();
    m_countersShown = shown;
    endResetModel();
}

void HealthModel::refresh() {
    const HealthMillis now = m_collector.now();
    QStringList macs;
    std::vector<ShownRow> shown;
    for (const HealthEntry& entry : m_collector.table().entries()) {
        macs.append(text(entry.element.mac));
        shown.push_back({entry.health.status(now), rowText(entry, now)});
    }
    // The lists are compared in order, so an element added, removed or moved resets the model.
    // From here on both snapshots have the same rows in the same places.
    if (macs != m_macs) {
        beginResetModel();
        m_macs = macs;
        m_shown = std::move(shown);
        endResetModel();
        return;
    }
    // One change for the block of cells whose text changed (an idle window: the column of
    // ages), never one per row: a sorted view sorts again for each.
    std::swap(m_shown, shown);
    int top = -1;
    int bottom = -1;
    // Starts one past the last column, so the first difference always lowers it. Changes in row 2,
    // column 5 and row 7, column 6 give the block of rows 2 to 7 and columns 5 to 6.
    int left = columnCount();
    int right = -1;
    for (std::size_t row = 0; row < m_shown.size(); ++row) {
        for (int column = 0; column < columnCount(); ++column) {
            if (columnText(m_shown[row].text, column) != columnText(shown[row].text, column)) {
                top = top < 0 ? static_cast<int>(row) : top;
                bottom = static_cast<int>(row);
                left = std::min(left, column);
                right = std::max(right, column);
            }
        }
    }
    if (top >= 0) {
        Q_EMIT dataChanged(index(top, left), index(bottom, right));
    }
}

int HealthModel::rowCount(const QModelIndex& parent) const {
    // A table has no children, so a valid parent gets 0 here and in `columnCount`.
    return parent.isValid() ? 0 : static_cast<int>(m_macs.size());
}

int HealthModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) {
        return 0;
    }
    return m_countersShown ? Ptp + 1 : Loss + 1;
}

QVariant HealthModel::data(const QModelIndex& index, int role) const {
    const auto& entries = m_collector.table().entries();
    // The row is checked against the live table and, below, against the snapshot, as the table can
    // change before the next `refresh`.
    if (!index.isValid() || index.row() >= static_cast<int>(entries.size())) {
        return {};
    }
    const auto at = static_cast<std::size_t>(index.row());
    const HealthEntry& entry = entries[at];
    const HealthMillis now = m_collector.now();
    if (at >= m_shown.size()) {
        return {};
    }
    const HealthStatus status = m_shown[at].status;
    if (role == kMacRole) {
        return text(entry.element.mac);
    }
    if (role == Qt::ForegroundRole && index.column() == Status) {
        return QVariant::fromValue(statusColour(status));
    }
    if (role == Qt::FontRole && index.column() == Status && abnormal(status)) {
        QFont bold;
        bold.setBold(true);
        return QVariant::fromValue(bold);
    }
    if (role == Qt::DecorationRole && index.column() == Status) {
        // Each status's mark drawn once, not at every paint of its cell.
        auto found = m_icons.find(status);
        if (found == m_icons.end()) {
            found = m_icons.emplace(status, statusIcon(status)).first;
        }
        return QVariant::fromValue(found->second);
    }
    if (role == kSortRole) {
        // Missing values get a number outside the real range: with no round trip the 1e12 sorts
        // after every real time, and with no loss figure the -1 sorts before 0 %. Columns not
        // listed here fall through to their displayed text.
        switch (index.column()) {
        case Status:
            return static_cast<int>(status);
        case LastSeen:
            // Never seen sorts after every age.
            return entry.health.lastSeen() ? static_cast<qlonglong>(now - *entry.health.lastSeen())
                                           : std::numeric_limits<qlonglong>::max();
        case RoundTrip:
            return entry.health.roundTripMs().value_or(1e12);
        case Loss:
            return entry.health.lossPercent().value_or(-1.0);
        default:
            break;
        }
        role = Qt::DisplayRole;
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    // Only the status cell has the full tool tip of the element; the other cells repeat their own
    // text.
    if (index.column() == Status && role == Qt::ToolTipRole) {
        return text(nodeToolTip(entry, now));
    }
    if (index.column() > Ptp) {
        return {};
    }
    return text(columnText(m_shown[at].text, index.column()));
}

QVariant HealthModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > Ptp) {
        return {};
    }
    return QString::fromLatin1(kHeaders[section]);
}

} // namespace kestrova
