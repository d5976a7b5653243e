#pragma once

#include "health/core/element_health.h"
#include "health/core/health_table.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QStringList>

#include <map>
#include <vector>

namespace kestrova {

class HealthCollector;

// The rows of tblHealth: one per stored element, read from the collector's table. Sorting reads
// kSortRole (ages and round trips as numbers, texts as they are shown).
class HealthModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Status, Name, Mac, Address, Role, LastSeen, RoundTrip, Loss, Frames, Ptp };
    static constexpr int kSortRole = Qt::UserRole;
    static constexpr int kMacRole = Qt::UserRole + 1;

    explicit HealthModel(HealthCollector& collector, QObject* parent = nullptr);

    // The counters' columns ("Frames", "PTP") are shown while counters are watched.
    void setCountersShown(bool shown);
    // The collector's table now: rows keep their place while the same elements are stored.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // A row as the last refresh found it: what is painted is read from here, so that a paint
    // does not build the row's texts anew for each of its cells.
    struct ShownRow {
        HealthStatus status = HealthStatus::Unknown;
        HealthRowText text;
    };

    HealthCollector& m_collector;
    QStringList m_macs; // the rows' elements, in the table's order
    std::vector<ShownRow> m_shown;
    mutable std::map<HealthStatus, QIcon> m_icons;
    bool m_countersShown = false;
};

} // namespace kestrova
