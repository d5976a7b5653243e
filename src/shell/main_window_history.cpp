// frmMain's configuration history: the history window, the form's sign of where its stored
// values come from, and a kept version loaded into the form for the operator's Save.
#include "editor/element_view.h"
#include "editor/properties_panel.h"
#include "editor/stored_at.h"
#include "historyview/history_window.h"
#include "platform/notices.h"
#include "protocol/core/bring_back.h"
#include "protocol/event_record.h"
#include "protocol/feedback_processor.h"
#include "session/session.h"
#include "shell/main_window.h"

namespace kestrova {

// Asked of the store at each use and not kept by the window. The result can be null, which
// bringBack tests for.
const RecordHistory* MainWindow::recordHistory() const {
    return m_session->store().history();
}

void MainWindow::buildHistory() {
    // A callback instead of a pointer, so the sign gets the store's present history each time.
    m_properties->storedAt().setHistory([this] { return recordHistory(); });
    // The confirmed save made a version.
    connect(m_feedback, &FeedbackProcessor::configurationConfirmed, this,
            &MainWindow::historyChanged);
}

void MainWindow::openHistory() {
    if (!m_historyWindow) {
        m_historyWindow = new HistoryWindow(
            *m_session, [this] { return recordHistory(); }, this);
        // Panels never reach one another: the form takes the version here.
        connect(m_historyWindow, &HistoryWindow::loadRequested, this,
                [this](const QString& mac, const RecordEntries& entries) {
                    m_properties->elementView().loadVersion(mac, entries);
                });
        connect(m_historyWindow, &HistoryWindow::bringBackRequested, this, &MainWindow::bringBack);
    } else {
        // historyChanged passes over a hidden window, so an existing one catches up here before it
        // is shown.
        m_historyWindow->refresh();
    }
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

// The form's sign is refreshed each time, the window only while visible; openHistory makes up for
// the rest.
void MainWindow::historyChanged() {
    m_properties->storedAt().refresh();
    if (m_historyWindow && m_historyWindow->isVisible()) {
        m_historyWindow->refresh();
    }
}

// Reached through the history window's own signal, so m_historyWindow is set. Each early return
// that has something to tell puts it in the window's note and leaves the store alone.
void MainWindow::bringBack() {
    const RecordHistory* history = recordHistory();
    if (history == nullptr) {
        return;
    }
    // A rebuild or discovery in progress reads or empties the database meanwhile.
    if (runInProgress()) {
        m_historyWindow->showNote(
            QStringLiteral("A discovery, a rebuild of the list or a save is running: bring the "
                           "elements back when it has ended."));
        return;
    }
    const KeptDatabase kept = history->keptDatabase();
    if (kept.empty()) {
        m_historyWindow->showNote(
            QStringLiteral("No database was kept before a discovery: there is nothing to bring "
                           "back."));
        return;
    }
    const BroughtBack result = bringBackElements(m_session->store(), kept);
    // What was neither brought back nor left out was already stored: of 20 kept elements with 5
    // brought and 2 left out, 13 remain.
    const auto stored = static_cast<int>(kept.size()) - result.brought - result.leftOut;
    const QString note = QStringLiteral("%1 element(s) brought back, %2 did not fit among the 57 "
                                        "elements of the list, %3 stored by the last discovery.")
                             .arg(result.brought)
                             .arg(result.leftOut)
                             .arg(stored);
    // A run that brought nothing back leaves no log line, even if some elements did not fit.
    if (result.brought > 0) {
        logEvent(m_platform, QStringLiteral("Elements brought back: %1, left out: %2")
                                 .arg(result.brought)
                                 .arg(result.leftOut));
    }
    // A failed write is reported but does not stop here: the list is still rebuilt below and the
    // counts are shown.
    if (!result.flushed) {
        m_notices.showMessage(BoxIcon::Critical,
                              QStringLiteral("The database %1 could not be put on the disk: the "
                                             "elements brought back may be lost.")
                                  .arg(m_platform.databasePath));
    }
    // Load_Config ends in historyChanged, which refreshes the visible window; the note is
    // therefore set after it.
    Load_Config();
    m_historyWindow->showNote(note);
}

} // namespace kestrova
