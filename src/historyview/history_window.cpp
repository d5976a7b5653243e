/*
 * Shows the stored versions of the selected element and what differs between them. refresh reads
 * the selection and its versions into m_versions, then showVersions rebuilds the rows, each
 * carrying its index into that vector. A change of the row selection runs showDiff, which turns
 * the rows back into versions through chosen and writes the comparison. The window changes no
 * record itself: its two action buttons end in signals. Since rows hold indexes and not copies,
 * the rows and m_versions must be replaced together.
 */
#include "historyview/history_window.h"

#include "historyview/core/version_words.h"
#include "platform/eight_bit_text.h"
#include "session/session.h"

#include <QBrush>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova {

namespace {

enum Column { TimeColumn, SourceColumn, ChangesColumn };
// Where a row's version sits in the list read last.
constexpr int kVersionIndexRole = Qt::UserRole;

// The seconds since the epoch are shown in the computer's local time.
QString timeText(std::int64_t time) {
    return QDateTime::fromSecsSinceEpoch(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString versionTitle(const RecordVersion& version) {
    return QStringLiteral("%1 (%2)").arg(timeText(version.time),
                                         QString::fromLatin1(versionSourceText(version.source)));
}

// diffLines decides whether anything differs; with no line to show, `same` replaces the heading
// too.
QString diffText(const QString& heading, const RecordEntries& before, const RecordEntries& after,
                 const QString& same) {
    const std::vector<std::string> lines = diffLines(before, after);
    if (lines.empty()) {
        return same;
    }
    QString text = heading + QLatin1Char('\n');
    for (const std::string& line : lines) {
        text += QStringLiteral("  ") + QString::fromStdString(line) + QLatin1Char('\n');
    }
    return text;
}

// Returns the widget with its own type, so that creating and naming it fit in one expression.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

// The widgets are created before the connection to the session and the first refresh, because
// refresh writes to the labels, the list and the buttons without checking them. The session is
// held by reference and must outlive the window.
HistoryWindow::HistoryWindow(Session& session, HistoryLookup history, QWidget* parent)
    : QDialog(parent), m_session(session), m_history(std::move(history)) {
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("Configuration history"));
    setModal(false);
    setSizeGripEnabled(true);

    m_lblHistoryElement = named(new QLabel(this), "lblHistoryElement");
    m_lblHistoryStatus = named(new QLabel(this), "lblHistoryStatus");
    m_lblHistoryStatus->setWordWrap(true);

    m_lstVersions = named(new QTreeWidget(this), "lstVersions");
    m_lstVersions->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Source"), QStringLiteral("Changes")});
    m_lstVersions->setRootIsDecorated(false);
    m_lstVersions->setUniformRowHeights(true);
    m_lstVersions->setAlternatingRowColors(true);
    m_lstVersions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstVersions->header()->setStretchLastSection(true);
    m_lstVersions->setToolTip(
        QStringLiteral("Choose one version to compare it with the stored record, or two to "
                       "compare them with each other"));
    // showDiff also runs while showVersions fills the list, since choosing the first row there
    // changes the selection.
    connect(m_lstVersions, &QTreeWidget::itemSelectionChanged, this, &HistoryWindow::showDiff);

    m_txtDiff = named(new QPlainTextEdit(this), "txtDiff");
    m_txtDiff->setReadOnly(true);
    m_txtDiff->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_cmdLoadVersion =
        named(new QPushButton(QStringLiteral("Load into form"), this), "cmdLoadVersion");
    m_cmdLoadVersion->setToolTip(
        QStringLiteral("Put this version's values into the element's properties; Save sends "
                       "them"));
    connect(m_cmdLoadVersion, &QPushButton::clicked, this, &HistoryWindow::loadChosen);
    m_cmdBringBack =
        named(new QPushButton(QStringLiteral("Bring back elements"), this), "cmdBringBack");
    m_cmdBringBack->setToolTip(
        QStringLiteral("Store again the elements the last Auto discover did not hear, as the "
                       "database held them before it"));
    connect(m_cmdBringBack, &QPushButton::clicked, this, &HistoryWindow::bringBackRequested);
    auto* close = named(new QPushButton(QStringLiteral("Close"), this), "cmdHistoryClose");
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    m_lblHistoryNote = named(new QLabel(this), "lblHistoryNote");
    m_lblHistoryNote->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdLoadVersion);
    buttons->addWidget(m_cmdBringBack);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblHistoryElement);
    layout->addWidget(m_lblHistoryStatus);
    layout->addWidget(m_lstVersions, 3);
    layout->addWidget(m_txtDiff, 2);
    layout->addWidget(m_lblHistoryNote);
    layout->addLayout(buttons);
    resize(720, 520);

    // Closed, it reads nothing: opening it again refreshes it.
    connect(&session, &Session::selectionChanged, this, [this] {
        if (isVisible()) {
            refresh();
        }
    });
    // Fills the window at once, before any change of selection arrives.
    refresh();
}

// Without a history or a selection, m_versions stays empty and the list is emptied with it. The
// missing history is reported first, whether or not an element is selected.
void HistoryWindow::refresh() {
    // Remembered so that loadChosen can tell whether the selection has moved on since these
    // versions were read.
    m_mac = m_session.selectedMac();
    m_versions.clear();
    // An empty std::function would throw when called, so a missing lookup counts as no history.
    const RecordHistory* history = m_history ? m_history() : nullptr;
    const bool selected = m_session.hasSelection();
    if (selected) {
        const std::string name = m_session.selectedValue("name");
        // Both values go into one arg call: a name that itself contains "%2" is then not filled
        // with the MAC.
        m_lblHistoryElement->setText(
            QStringLiteral("%1 [%2]").arg(fromEightBit(name).trimmed(), m_mac));
    } else {
        m_lblHistoryElement->setText(QStringLiteral("No element selected"));
    }
    if (history == nullptr) {
        m_lblHistoryStatus->setText(
            QStringLiteral("The configuration history is not kept on this computer."));
    } else if (selected) {
        m_versions = history->versions(m_session.selectedSection());
        // The fault is looked at before the empty list, so that an unreadable history is not
        // reported as an element without versions.
        if (const std::optional<std::string> fault = history->fault(); fault) {
            m_lblHistoryStatus->setText(
                QStringLiteral("The configuration history cannot be read: %1")
                    .arg(QString::fromStdString(*fault)));
        } else if (m_versions.empty()) {
            m_lblHistoryStatus->setText(
                QStringLiteral("No version of this element is kept yet: one is made when a "
                               "discovery, a Save or kestrova-cli stores it."));
        } else {
            m_lblHistoryStatus->setText(QStringLiteral("%1 version(s), newest first. Choose one "
                                                       "to compare it with the stored record, "
                                                       "or two to compare them.")
                                            .arg(m_versions.size()));
        }
    } else {
        m_lblHistoryStatus->setText(QStringLiteral("Select an element to see its history."));
    }
    // Depends on the history alone: bringing elements back concerns no selected element, so it
    // works without a selection.
    m_cmdBringBack->setEnabled(history != nullptr);
    showVersions();
}

// Rebuilds all rows from m_versions, in the same order, and chooses the newest version.
void HistoryWindow::showVersions() {
    m_lstVersions->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(m_versions.size()));
    const QBrush outsideColour(QColor(0xB0, 0x30, 0x20));
    for (std::size_t i = 0; i < m_versions.size(); ++i) {
        const RecordVersion& version = m_versions[i];
        // The versions come newest first, so the last row is the oldest one: of four versions,
        // index 3.
        const bool first = i + 1 == m_versions.size();
        QString source = QString::fromLatin1(versionSourceText(version.source));
        if (version.changedOutside) {
            source = QStringLiteral("\u26A0 %1, changed outside the program").arg(source);
        }
        // The row has no parent yet; the tree takes ownership when addTopLevelItems receives it.
        auto* row = new QTreeWidgetItem({timeText(version.time), source,
                                         QString::fromStdString(versionSummary(version, first))});
        // chosen reads the index back from this same column and role; both places must change
        // together.
        row->setData(TimeColumn, kVersionIndexRole, static_cast<qulonglong>(i));
        QString tip = QStringLiteral("By %1").arg(QString::fromStdString(version.user));
        if (version.changedOutside) {
            tip += QStringLiteral(". No Save of this program explains this change.");
            for (int column : {TimeColumn, SourceColumn, ChangesColumn}) {
                row->setForeground(column, outsideColour);
            }
        }
        for (int column : {TimeColumn, SourceColumn}) {
            row->setToolTip(column, tip);
        }
        // The whole change where the column cuts the line short.
        QStringList lines;
        for (const FieldChange& change : version.changes) {
            lines << QString::fromStdString(changeInWords(change));
        }
        // versionSummary names three fields at most and gives only their new values; the tooltip
        // lists every change with its old value as well.
        row->setToolTip(ChangesColumn, lines.join(QLatin1Char('\n')));
        rows << row;
    }
    m_lstVersions->addTopLevelItems(rows);
    for (int column : {TimeColumn, SourceColumn}) {
        m_lstVersions->resizeColumnToContents(column);
    }
    // Making a row current also selects it, so the window opens on the newest version compared
    // with the stored record.
    if (!rows.isEmpty()) {
        m_lstVersions->setCurrentItem(rows.front());
    }
    // An empty list need not cause a selection signal, so this call is what clears the old
    // comparison and disables the load button then.
    showDiff();
}

// The pointers lead into m_versions and hold only until the next refresh; callers use them at once
// and do not keep them.
std::vector<const RecordVersion*> HistoryWindow::chosen() const {
    const QList<QTreeWidgetItem*> rows = m_lstVersions->selectedItems();
    std::vector<std::size_t> indexes;
    indexes.reserve(static_cast<std::size_t>(rows.size()));
    for (const QTreeWidgetItem* row : rows) {
        indexes.push_back(row->data(TimeColumn, kVersionIndexRole).toULongLong());
    }
    // The selected items come in no promised order. Ascending indexes mean newest first: with rows
    // 4 and 1 chosen, the result starts with version 1, the newer one.
    std::sort(indexes.begin(), indexes.end());
    std::vector<const RecordVersion*> versions;
    versions.reserve(indexes.size());
    for (const std::size_t index : indexes) {
        versions.push_back(&m_versions[index]);
    }
    return versions;
}

// One version is compared with the stored record, two with each other, and any other number gives
// a hint or an empty text. Loading needs exactly one version.
void HistoryWindow::showDiff() {
    const std::vector<const RecordVersion*> versions = chosen();
    m_cmdLoadVersion->setEnabled(versions.size() == 1);
    if (versions.size() == 1) {
        const RecordVersion& version = *versions.front();
        // Read anew at each change of the choice, so the comparison uses what the store holds now,
        // not what it held when the versions were listed.
        const StoredRecord stored = m_session.store().record(m_session.selectedSection());
        if (stored.keys().empty()) {
            m_txtDiff->setPlainText(
                QStringLiteral("The element is not in the database now: \"Load into form\" "
                               "needs it selected in the list."));
            // Takes back the enabling above: a single version is chosen, but there is no stored
            // record to load it over.
            m_cmdLoadVersion->setEnabled(false);
            return;
        }
        // The version is the "before" side, so each arrow points from the old value to the one
        // stored now.
        m_txtDiff->setPlainText(
            diffText(QStringLiteral("From the version of %1 to the stored record:")
                         .arg(versionTitle(version)),
                     version.entries, stored.entries(),
                     QStringLiteral("The stored record holds the values of the version of %1.")
                         .arg(versionTitle(version))));
    } else if (versions.size() == 2) {
        // chosen returns the newer one first, but diffText takes the older one first, so that
        // changes read forward in time.
        const RecordVersion& newer = *versions[0];
        const RecordVersion& older = *versions[1];
        m_txtDiff->setPlainText(
            diffText(QStringLiteral("From the version of %1 to the version of %2:")
                         .arg(versionTitle(older), versionTitle(newer)),
                     older.entries, newer.entries,
                     QStringLiteral("The two versions hold the same values.")));
    } else if (versions.empty()) {
        m_txtDiff->clear();
    } else {
        m_txtDiff->setPlainText(QStringLiteral("Choose one or two versions to compare."));
    }
}

// Repeats the check for a single version and gives up if another element has been selected since
// the last refresh; otherwise one element's values could end up in another's form.
void HistoryWindow::loadChosen() {
    const std::vector<const RecordVersion*> versions = chosen();
    if (versions.size() != 1 || m_mac != m_session.selectedMac()) {
        return;
    }
    Q_EMIT loadRequested(m_mac, versions.front()->entries);
}

// refresh leaves this label alone, so a note stays until the next one replaces it.
void HistoryWindow::showNote(const QString& text) {
    m_lblHistoryNote->setText(text);
}

} // namespace kestrova
