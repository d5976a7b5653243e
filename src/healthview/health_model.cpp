#include "healthview/health_model.h"

#include "health/core/health_table.h"
#include "health/health_collector.h"
#include "healthview/health_look.h"

#include <QFont>

#include <limits>

namespace kestrova {

namespace {

const char* const kHeaders[] = {"Status",    "Name",       "MAC",  "Address", "Role",
                                "Last seen", "Round trip", "Loss", "Frames",  "PTP"};

QString text(const std::string& value) {
    return QString::fromStdString(value);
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
    beginResetModel();
    m_countersShown = shown;
    endResetModel();
}

void HealthModel::refresh() {
    QStringList macs;
    for (const HealthEntry& entry : m_collector.table().entries()) {
        macs.append(text(entry.element.mac));
    }
    if (macs != m_macs) {
        beginResetModel();
        m_macs = macs;
        endResetModel();
        return;
    }
    if (!m_macs.isEmpty()) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

int HealthModel::rowCount(const QModelIndex& parent) const {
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
    if (!index.isValid() || index.row() >= static_cast<int>(entries.size())) {
        return {};
    }
    const HealthEntry& entry = entries[static_cast<std::size_t>(index.row())];
    const HealthMillis now = m_collector.now();
    const HealthStatus status = entry.health.status(now);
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
        return QVariant::fromValue(statusIcon(status));
    }
    if (role == kSortRole) {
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
    const HealthRowText row = rowText(entry, now);
    switch (index.column()) {
    case Status:
        return role == Qt::ToolTipRole ? text(nodeToolTip(entry, now)) : text(row.status);
    case Name:
        return text(row.name);
    case Mac:
        return text(row.mac);
    case Address:
        return text(row.address);
    case Role:
        return text(row.role);
    case LastSeen:
        return text(row.lastSeen);
    case RoundTrip:
        return text(row.roundTrip);
    case Loss:
        return text(row.loss);
    case Frames:
        return text(row.frames);
    case Ptp:
        return text(row.ptp);
    default:
        return {};
    }
}

QVariant HealthModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > Ptp) {
        return {};
    }
    return QString::fromLatin1(kHeaders[section]);
}

} // namespace kestrova
