#include "shell/main_window.h"

#include "database/tree_view_panel.h"
#include "diagnostics/diagnostics_panel.h"
#include "editor/element_view.h"
#include "editor/interface_selection.h"
#include "editor/properties_panel.h"
#include "editor/unsaved_edits.h"
#include "element/core/edition.h"
#include "eventlog/event_log_window.h"
#include "health/health_collector.h"
#include "healthview/health_look.h"
#include "healthview/health_window.h"
#include "historyview/history_icon.h"
#include "historyview/history_window.h"
#include "platform/instance_lock.h"
#include "platform/user_settings.h"
#include "protocol/config_sender.h"
#include "protocol/feedback_processor.h"
#include "protocol/nms_endpoint.h"
#include "session/session.h"
#include "shell/disclaimer_window.h"

#include "kestrova_version.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QToolBar>

// The pictures live in a static library; make sure its resources are registered.
static void initKestrovaResources() {
    Q_INIT_RESOURCE(kestrova);
}

namespace kestrova {

MainWindow::MainWindow(const Platform& platform, QWidget* parent)
    : QMainWindow(parent), m_platform(platform), m_notices(platform, this),
      m_session(std::make_unique<Session>(platform)) {
    initKestrovaResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(QStringLiteral(":/kestrova/kestrova-nms.png")));
    buildToolbar();

    Session& session = *m_session;
    m_endpoint = new NmsEndpoint(platform, session, m_notices, this);
    auto* central = new QWidget(this);
    setCentralWidget(central);
    m_properties = new PropertiesPanel(platform, session, m_notices, *m_endpoint, central);
    m_configSender =
        new ConfigSender(platform, session, m_notices, *m_endpoint, *m_properties, this);
    m_feedback = new FeedbackProcessor(platform, session, m_notices, *m_endpoint, *m_configSender,
                                       *m_properties, this);
    m_treeView = new TreeViewPanel(platform, session, m_notices, *m_endpoint, *m_feedback, central);
    m_diagnostics = new DiagnosticsPanel(
        platform, session, m_notices, *m_endpoint, [this] { return m_properties->typedAddress(); },
        central);

    // The element list keeps its natural width; the form takes the rest, and the height. The
    // diagnostics run under both, so the list's width is not added to theirs.
    auto* grid = new QGridLayout(central);
    grid->addWidget(m_treeView, 0, 0);
    grid->addWidget(m_properties, 0, 1);
    grid->addWidget(m_diagnostics, 1, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    connectPanels();
    buildHealth();
    buildHistory();
    buildKeys();
    restorePlacement();
}

MainWindow::~MainWindow() {
    // What the window built refers to the session and the notices: it goes before them. The
    // health window reads the collector: it goes before that.
    delete m_healthWindow;
    delete m_historyWindow;
    delete m_feedback;
    delete m_configSender;
    delete m_diagnostics;
    delete m_treeView;
    delete m_properties;
    delete m_endpoint;
}

void MainWindow::connectPanels() {
    ElementView& view = m_properties->elementView();
    connect(m_treeView, &TreeViewPanel::elementChosen, &view, &ElementView::selectNode);
    connect(&view, &ElementView::selectionRefused, m_treeView,
            &TreeViewPanel::highlightShownElement);
    connect(m_treeView, &TreeViewPanel::listEmptied, m_diagnostics,
            &DiagnosticsPanel::clearLevelBar);
    connect(m_treeView, &TreeViewPanel::discoveryStarting, this, &MainWindow::Clear_Element_View);

    connect(&view, &ElementView::monitoringButtons, this, &MainWindow::setMonitoringButtons);
    connect(&view, &ElementView::monitoringOff, m_diagnostics,
            [this] { m_diagnostics->setMonitoring(false); });
    connect(&view, &ElementView::pollingStopped, m_diagnostics, &DiagnosticsPanel::stopPolling);
    connect(&view, &ElementView::levelBarShown, m_diagnostics, &DiagnosticsPanel::showLevelBar);
    connect(&view, &ElementView::pingReset, m_diagnostics, &DiagnosticsPanel::resetPing);
    connect(&view, &ElementView::statisticsAvailable, m_diagnostics,
            &DiagnosticsPanel::setStatisticsEnabled);
    connect(m_properties, &PropertiesPanel::adjustRequested, m_diagnostics,
            &DiagnosticsPanel::openAdjust);
    connect(m_diagnostics, &DiagnosticsPanel::monitoringEnded, this, &MainWindow::stopMonitoring);
    // The level meter window starts monitoring as the operator's click on the toolbar does
    // (nothing happens while that button is disabled).
    connect(m_diagnostics, &DiagnosticsPanel::monitoringRequested, this,
            [this] { m_toolbarButton[6]->trigger(); });

    connect(m_feedback, &FeedbackProcessor::listOutdated, this, &MainWindow::Load_Config);
    connect(m_feedback, &FeedbackProcessor::configurationConfirmed, &m_properties->unsavedEdits(),
            &UnsavedEdits::takeBaseline);
}

void MainWindow::buildToolbar() {
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(24, 24));
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);

    struct Entry {
        int index;
        const char* picture;
        const char* toolTip;
    };
    const Entry entries[] = {{1, "discover", "Auto discover elements"},
                             {2, "refresh", "Refresh list"},
                             {3, nullptr, nullptr},
                             {4, "save", "Save changes"},
                             {5, nullptr, nullptr},
                             {6, "monitor-start", "Start audio monitoring"},
                             {7, "monitor-stop", "Stop audio monitoring"}};
    for (const Entry& entry : entries) {
        QAction* action = nullptr;
        if (!entry.picture) {
            action = m_toolbar->addSeparator();
        } else {
            action = m_toolbar->addAction(
                QIcon(QStringLiteral(":/kestrova/%1.png").arg(QString::fromLatin1(entry.picture))),
                QString::fromLatin1(entry.toolTip));
            action->setToolTip(QString::fromLatin1(entry.toolTip));
            const int index = entry.index;
            connect(action, &QAction::triggered, this, [this, index] { onToolbarButton(index); });
        }
        action->setObjectName(QStringLiteral("Toolbar1_%1").arg(entry.index));
        m_toolbarButton[entry.index] = action;
    }
    // The event log, after the seven buttons of the toolbar.
    m_toolbar->addSeparator()->setObjectName(QStringLiteral("Toolbar1_8"));
    QAction* eventLog = m_toolbar->addAction(QIcon(QStringLiteral(":/kestrova/event-log.png")),
                                             QStringLiteral("Show event log"));
    eventLog->setObjectName(QStringLiteral("Toolbar1_9"));
    eventLog->setToolTip(QStringLiteral("Show event log"));
    connect(eventLog, &QAction::triggered, this, &MainWindow::openEventLog);
    // Element health, after the event log.
    QAction* health = m_toolbar->addAction(healthButtonIcon(), QStringLiteral("Element health"));
    health->setObjectName(QStringLiteral("Toolbar1_10"));
    health->setToolTip(QStringLiteral("Show element health"));
    connect(health, &QAction::triggered, this, &MainWindow::openHealth);
    // The configuration history, after element health.
    QAction* history =
        m_toolbar->addAction(historyButtonIcon(), QStringLiteral("Configuration history"));
    history->setObjectName(QStringLiteral("Toolbar1_11"));
    history->setToolTip(QStringLiteral("Show configuration history"));
    connect(history, &QAction::triggered, this, &MainWindow::openHistory);
}

bool MainWindow::startUp(const QString& commandLine) {
    // The edition word of the command line.
    const Edition edition = editionFromCommandLine(commandLine.toStdString());
    m_session->setGpsEditionFlag(edition == Edition::Gps);
    m_session->setLowLatencyFlag(edition == Edition::LowLatency);
    // The interface address chosen at an earlier run.
    m_session->setLocalNMSIPAddress(
        m_platform.settings->value(QStringLiteral("NMS IP Address"), QStringLiteral("0.0.0.0")));
    // Only one program per user session.
    if (!m_platform.instanceLock->tryAcquire()) {
        m_notices.showMessage(BoxIcon::Information,
                              QStringLiteral("Tarvolen Kestrova NMS is already running (check the "
                                             "icon in system tray)!"),
                              QStringLiteral("Tarvolen Kestrova NMS"));
        return false;
    }
    // The notice, until the user has agreed to it.
    if (m_platform.settings->value(QStringLiteral("EULA1"), QStringLiteral("0")).toInt() == 0) {
        DisclaimerWindow notice(*m_platform.settings, this);
        notice.exec();
    }
    // No element is selected yet, so there is nothing to monitor.
    setMonitoringButtons(false, false);
    Load_Config();
    if (!m_properties->interfaceSelection().Load_NMS_Interfaces()) {
        return false;
    }
    // Binding the NMS endpoint can end the program, as every later send can.
    if (!m_endpoint->openAtStartUp()) {
        return false;
    }
    // Caption and buffer-size maximum follow the edition.
    setWindowTitle(QString::fromStdString(
        mainCaption(edition, kVersionMajor, kVersionMinor, kVersionRevision)));
    m_properties->setBufferMaximum(bufferMaximum(edition));
    startHealthWatch();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    savePlacement();
    m_endpoint->close();
    QMainWindow::closeEvent(event);
}

void MainWindow::onToolbarButton(int index) {
    // Discovery, a rebuild or a save started from inside a running one (whose rebuild lets
    // queued clicks through) would wait for the outer run, which waits for it in turn.
    const bool startsRun = index == 1 || index == 2 || index == 4;
    if (startsRun && runInProgress()) {
        return;
    }
    switch (index) {
    case 1:
        Auto_Discover();
        break;
    case 2:
        Refresh_List();
        break;
    case 4:
        m_configSender->Save_Changes();
        break;
    case 6:
        m_diagnostics->setMonitoring(true);
        setMonitoringButtons(false, true);
        break;
    case 7:
        stopMonitoring();
        break;
    default:
        break;
    }
}

void MainWindow::setMonitoringButtons(bool start, bool stop) {
    m_toolbarButton[6]->setEnabled(start);
    m_toolbarButton[7]->setEnabled(stop);
}

void MainWindow::Load_Config() {
    m_treeView->Load_Config();
    // The health table lists what the list does, each element "Unknown" until polled.
    if (!m_treeView->isRebuilding()) {
        m_health->reread();
    }
    historyChanged();
}

void MainWindow::Clear_Element_View() {
    m_properties->elementView().Clear_Element_View();
}

void MainWindow::Auto_Discover() {
    m_treeView->Auto_Discover();
}

void MainWindow::Refresh_List() {
    m_treeView->clearTree();
    Load_Config();
    Clear_Element_View();
}

void MainWindow::stopMonitoring() {
    m_diagnostics->setMonitoring(false);
    setMonitoringButtons(true, false);
}

bool MainWindow::runInProgress() const {
    return m_feedback->isBusy() || m_treeView->isRebuilding() || m_session->AutoDiscoverAwaiting();
}

void MainWindow::openEventLog() {
    if (!m_eventLog) {
        m_eventLog = new EventLogWindow(*m_platform.eventLog, this);
    }
    m_eventLog->show();
    m_eventLog->raise();
    m_eventLog->activateWindow();
}

} // namespace kestrova
