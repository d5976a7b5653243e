/*
 * Shows the event log in a list with a combo box for the element, a copy button and a label
 * telling where the log is written. Lines flow from the EventLog into the model, through the
 * filter and into the list, while the model's elementSeen signal fills the combo box. Choosing an
 * entry there hands its key back to the filter. The constructor makes its connections before
 * loading the history, since loading is what emits the signals for the elements already in the
 * log.
 */
#include "eventlog/event_log_window.h"

#include "eventlog/event_log_model.h"
#include "platform/event_log.h"
#include "platform/opening_size.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova {

EventLogWindow::EventLogWindow(EventLog& log, QWidget* parent) : QDialog(parent), m_log(log) {
    setObjectName(QStringLiteral("frmEventLog"));
    setWindowTitle(QStringLiteral("Event log"));
    setModal(false);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Wide enough for a whole line, where the screen has the room.
    resize(openingSize(*this, QSize(980, 440)));

    m_model = new EventLogModel(this);
    m_filter = new EventElementFilter(this);
    m_filter->setSourceModel(m_model);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Element:"), this);
    m_cmbEventElement = new QComboBox(this);
    m_cmbEventElement->setObjectName(QStringLiteral("cmbEventElement"));
    m_cmbEventElement->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The entry's key is empty, which the filter takes as no restriction.
    m_cmbEventElement->addItem(QStringLiteral("All elements"), QString());
    filterLabel->setBuddy(m_cmbEventElement);
    m_cmdCopyEvents = new QPushButton(QStringLiteral("&Copy"), this);
    m_cmdCopyEvents->setObjectName(QStringLiteral("cmdCopyEvents"));
    m_cmdCopyEvents->setToolTip(
        QStringLiteral("Copy the selected lines as the log file holds them"));
    // In a dialog, push buttons are auto-default: Enter could otherwise press Copy.
    m_cmdCopyEvents->setAutoDefault(false);
    top->addWidget(filterLabel);
    top->addWidget(m_cmbEventElement);
    top->addStretch();
    top->addWidget(m_cmdCopyEvents);
    layout->addLayout(top);

    m_lstEvents = new QTreeView(this);
    m_lstEvents->setObjectName(QStringLiteral("lstEvents"));
    m_lstEvents->setModel(m_filter);
    m_lstEvents->setRootIsDecorated(false);
    // Lets the view measure one row instead of each, which matters for a long log.
    m_lstEvents->setUniformRowHeights(true);
    m_lstEvents->setAlternatingRowColors(true);
    m_lstEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lstEvents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstEvents->header()->setStretchLastSection(true);
    layout->addWidget(m_lstEvents, 1);

    m_lblEventLogFile = new QLabel(this);
    m_lblEventLogFile->setObjectName(QStringLiteral("lblEventLogFile"));
    m_lblEventLogFile->setWordWrap(true);
    m_lblEventLogFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_lblEventLogFile);

    // The list's own copy would take only the current cell.
    m_lstEvents->installEventFilter(this);
    connect(m_cmdCopyEvents, &QPushButton::clicked, this, &EventLogWindow::copySelected);
    // Needed before setLines below, or the elements of the history would be missing from the combo
    // box.
    connect(m_model, &EventLogModel::elementSeen, this, &EventLogWindow::addElement);
    // The filter follows the entry's key, not its text, so a renamed element stays selected and
    // filtered.
    connect(m_cmbEventElement, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_filter->setElementKey(m_cmbEventElement->itemData(index).toString());
    });
    connect(&log, &EventLog::lineRecorded, m_model, &EventLogModel::addLine);
    connect(&log, &EventLog::writingChanged, this, &EventLogWindow::showWriting);

    m_model->setLines(log.history());
    // Gives the label its first text; the connection above covers later changes only.
    showWriting(log.failure());
    // The time and element columns as wide as their texts; the event takes the rest.
    m_lstEvents->resizeColumnToContents(EventLogModel::TimeColumn);
    m_lstEvents->resizeColumnToContents(EventLogModel::ElementColumn);
    // Contents 80 wide give 120, and 500 wide give 360.
    m_lstEvents->setColumnWidth(EventLogModel::ElementColumn,
                                std::clamp(m_lstEvents->columnWidth(EventLogModel::ElementColumn),
                                           kElementMinimumWidth, kElementMaximumWidth));
    // A live line naming a longer element widens its column rather than being cut short.
    connect(m_filter, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { widenElementColumn(first, last); });
}

// The rows are numbered as the filter shows them, not as the model does. Besides new lines, rows
// that a change of filter brings back arrive here as well.
void EventLogWindow::widenElementColumn(int firstRow, int lastRow) {
    // Starting from the current width keeps a short text from narrowing the column: at 150, a text
    // needing 100 leaves 150, one needing 200 gives 200, and one needing 500 stops at 360.
    int needed = m_lstEvents->columnWidth(EventLogModel::ElementColumn);
    for (int row = firstRow; row <= lastRow; ++row) {
        const QModelIndex index = m_filter->index(row, EventLogModel::ElementColumn);
        needed = std::max(needed, m_lstEvents->sizeHintForIndex(index).width());
    }
    m_lstEvents->setColumnWidth(EventLogModel::ElementColumn,
                                std::min(needed, kElementMaximumWidth));
}

bool EventLogWindow::eventFilter(QObject* watched, QEvent* event) {
    // The type is tested before the cast, which is valid for key events only.
    if (watched == m_lstEvents && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        copySelected();
        // Ends the handling here, so the list does not run its own copy afterwards and replace the
        // clipboard text.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void EventLogWindow::addElement(const QString& key, const QString& label) {
    // Looked up by key, because the label may have changed since the entry was made. New entries
    // go to the end, so the index of the current choice does not shift.
    const int known = m_cmbEventElement->findData(key);
    if (known >= 0) {
        m_cmbEventElement->setItemText(known, label);
    } else {
        m_cmbEventElement->addItem(label, key);
    }
}

// An empty failure means that lines are reaching the file. The style is reset in that case, so the
// red of an earlier failure goes away once writing works again.
void EventLogWindow::showWriting(const QString& failure) {
    const QString where = QDir::toNativeSeparators(m_log.location());
    if (failure.isEmpty()) {
        m_lblEventLogFile->setText(QStringLiteral("Written to %1").arg(where));
        m_lblEventLogFile->setStyleSheet(QString());
        return;
    }
    m_lblEventLogFile->setText(
        QStringLiteral("Not written to %1: %2. New lines are kept in this window only.")
            .arg(where, failure));
    m_lblEventLogFile->setStyleSheet(QStringLiteral("color: #b00000;"));
}

void EventLogWindow::copySelected() {
    // One index per selected row, in column 0; the line role gives the same text for any column.
    QModelIndexList rows = m_lstEvents->selectionModel()->selectedRows();
    // The selection comes in no promised order: rows 5, 2 and 3 are copied as 2, 3, 5, so the
    // newest line comes first as in the list.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& row : rows) {
        lines.append(row.data(EventLogModel::LineRole).toString());
    }
    // With nothing selected the clipboard keeps what it held. The closing newline ends the last
    // line like the others.
    if (!lines.isEmpty()) {
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    }
}

} // namespace kestrova
