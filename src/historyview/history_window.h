#pragma once

#include "session/core/record_history.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace kestrova {

class Session;

// The history of stored records the window shows: none when it is not kept.
using HistoryLookup = std::function<const RecordHistory*()>;

// frmHistory, "Configuration history": the versions of the selected element's stored record,
// newest first, not modal; it follows the selection. One chosen version is compared with the
// stored record, two with each other. Nothing is sent from here: "Load into form" hands the
// version's values to the properties panel, where the operator saves them.
class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    HistoryWindow(Session& session, HistoryLookup history, QWidget* parent);

    // Reads the selected element's versions again (after a store, a rebuild of the list).
    void refresh();
    // One line under the list, such as the outcome of "Bring back elements".
    void showNote(const QString& text);

Q_SIGNALS:
    // cmdLoadVersion: the chosen version's values for the form showing the element `mac`.
    void loadRequested(const QString& mac, const RecordEntries& entries);
    // cmdBringBack: the kept database's missing elements to be stored again.
    void bringBackRequested();

private:
    void showVersions();
    void showDiff();
    // The chosen versions, newest first.
    std::vector<const RecordVersion*> chosen() const;
    void loadChosen();

    Session& m_session;
    HistoryLookup m_history;
    QString m_mac; // the element shown, "-" for none
    std::vector<RecordVersion> m_versions;
    QLabel* m_lblHistoryElement = nullptr;
    QLabel* m_lblHistoryStatus = nullptr;
    QTreeWidget* m_lstVersions = nullptr;
    QPlainTextEdit* m_txtDiff = nullptr;
    QPushButton* m_cmdLoadVersion = nullptr;
    QPushButton* m_cmdBringBack = nullptr;
    QLabel* m_lblHistoryNote = nullptr;
};

} // namespace kestrova
