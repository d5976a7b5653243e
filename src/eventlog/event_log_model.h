#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace kestrova {

// The log's lines, newest first, in three columns: time, element, what happened.
class EventLogModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, ElementColumn, EventColumn, ColumnCount };
    // The key an element is filtered by (its MAC, else its address, else its name).
    static constexpr int ElementKeyRole = Qt::UserRole;
    // The line as the file holds it.
    static constexpr int LineRole = Qt::UserRole + 1;

    struct Row {
        QString line;
        QString time, element, elementKey, what;
    };

    explicit EventLogModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setLines(const QStringList& lines);
    void addLine(const QString& line);
    // Each element seen, once, in the order first seen: its key and its latest label.
    const std::vector<std::pair<QString, QString>>& elements() const { return m_elements; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // An element seen for the first time, or under another name or address.
    void elementSeen(const QString& key, const QString& label);

private:
    Row parse(const QString& line);
    const Row& rowAt(int row) const;

    std::vector<Row> m_rows; // oldest first
    std::vector<std::pair<QString, QString>> m_elements;
};

// Passes the lines of one element, or all of them when the key is empty.
class EventElementFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setElementKey(const QString& key);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_key;
};

} // namespace kestrova
