// frmMain's configuration history: the history window, the form's sign of where its stored
// values come from, and a kept version loaded into the form for the operator's Save.
#include "editor/element_view.h"
#include "editor/properties_panel.h"
#include "editor/stored_at.h"
#include "historyview/history_window.h"
#include "protocol/feedback_processor.h"
#include "session/session.h"
#include "shell/main_window.h"

namespace kestrova {

const RecordHistory* MainWindow::recordHistory() const {
    return m_session->store().history();
}

void MainWindow::buildHistory() {
    m_properties->storedAt().setHistory([this] { return recordHistory(); });
    // The confirmed save made a version.
    connect(m_feedback, &FeedbackProcessor::configurationConfirmed, this,
            &MainWindow::historyChanged);
}

void MainWindow::openHistory() {
    if (!m_historyWindow) {
        m_historyWindow = new HistoryWindow(*m_session, [this] { return recordHistory(); }, this);
        // Panels never reach one another: the form takes the version here.
        connect(m_historyWindow, &HistoryWindow::loadRequested, this,
                [this](const QString& mac, const RecordEntries& entries) {
                    m_properties->elementView().loadVersion(mac, entries);
                });
    } else {
        m_historyWindow->refresh();
    }
    m_historyWindow->show();
    m_historyWindow->raise();
    m_historyWindow->activateWindow();
}

void MainWindow::historyChanged() {
    m_properties->storedAt().refresh();
    if (m_historyWindow) {
        m_historyWindow->refresh();
    }
}

} // namespace kestrova
