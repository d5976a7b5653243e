#pragma once

#include "platform/notices.h"
#include "platform/platform.h"

#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <utility>

class QAction;
class QToolBar;

namespace kestrova {

class ConfigSender;
class DiagnosticsPanel;
class EventLogWindow;
class FeedbackProcessor;
class FocusRing;
class HealthCollector;
class HealthWindow;
class HistoryWindow;
class RecordHistory;
class HelpWindow;
struct HealthChange;
class NmsEndpoint;
class PropertiesPanel;
class Session;
class TreeViewPanel;

// frmMain: builds the toolbar and the three panels, owns the session and the protocol objects
// that live for the whole run, and connects them.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const Platform& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. Returns false when the program must end without showing the window
    // (another instance runs, or a fatal failure ended it).
    bool startUp(const QString& commandLine);

    const Platform& platform() const { return m_platform; }
    // The boxes over this window, for the windows it opens.
    const Notices& notices() const { return m_notices; }
    Session& session() { return *m_session; }
    NmsEndpoint& endpoint() { return *m_endpoint; }
    FeedbackProcessor& feedbackProcessor() { return *m_feedback; }
    ConfigSender& configSender() { return *m_configSender; }
    TreeViewPanel& treeView() { return *m_treeView; }
    PropertiesPanel& properties() { return *m_properties; }
    DiagnosticsPanel& diagnostics() { return *m_diagnostics; }
    FocusRing& focusRing() { return *m_focusRing; }
    HealthCollector& health() { return *m_health; }

    // The toolbar's commands.
    void Load_Config();
    void Clear_Element_View();
    void Auto_Discover();
    void Refresh_List();
    // What "Stop audio monitoring" does.
    void stopMonitoring();
    // A feedback run (with its MAC wait), a list rebuild or discovery is in progress: commands
    // that would start another run are not taken meanwhile.
    bool runInProgress() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolbar();
    void connectPanels();
    void setMonitoringButtons(bool start, bool stop);
    // Keys, Tab order and focus signs (main_window_keys.cpp).
    void buildKeys();
    void focusToolbar();
    void showHelp();
    // Size and position kept per user (main_window_placement.cpp).
    void restorePlacement();
    void savePlacement();
    bool m_shownOnce = false;
    void onToolbarButton(int index);
    void openEventLog();
    // Element health (main_window_health.cpp): the collector, its window, the list's marks.
    void buildHealth();
    void startHealthWatch();
    void openHealth();
    void markNodes();
    void onHealthChanged(const HealthChange& change);
    void findNewElements();
    void showElementHealth(const QString& mac);
    void forgetElement(const QString& mac);
    // The configuration history (main_window_history.cpp): its window, the form's stored-at
    // sign, loading a version into the form.
    const RecordHistory* recordHistory() const;
    void buildHistory();
    void openHistory();
    // What the history shows changed: a store confirmed, the list rebuilt.
    void historyChanged();
    // cmdBringBack: the kept database's elements the last discovery did not store.
    void bringBack();

    Platform m_platform;
    Notices m_notices;
    std::unique_ptr<Session> m_session;
    QToolBar* m_toolbar = nullptr;
    // Toolbar1 entries by index 1..7 (index 0 unused; 3 and 5 are separators).
    QAction* m_toolbarButton[8] = {};
    NmsEndpoint* m_endpoint = nullptr;
    TreeViewPanel* m_treeView = nullptr;
    PropertiesPanel* m_properties = nullptr;
    DiagnosticsPanel* m_diagnostics = nullptr;
    ConfigSender* m_configSender = nullptr;
    FeedbackProcessor* m_feedback = nullptr;
    FocusRing* m_focusRing = nullptr;
    QPointer<HelpWindow> m_help;
    QPointer<EventLogWindow> m_eventLog;
    HealthCollector* m_health = nullptr;
    QPointer<HealthWindow> m_healthWindow;
    QPointer<HistoryWindow> m_historyWindow;
    // The list's node pictures with a status mark, by picture (cache key) and status.
    std::map<std::pair<qint64, int>, QIcon> m_statusMarks;
};

} // namespace kestrova
