#include "shell/main_window.h"

#include "database/core/ini_store.h"
#include "database/core/mac_text.h"
#include "database/element_list.h"
#include "database/paging_window.h"
#include "diagnostics/adjust_window.h"
#include "diagnostics/ping_button.h"
#include "diagnostics/statistics_window.h"
#include "editor/element_view.h"
#include "diagnostics/level_monitor.h"
#include "platform/eight_bit_text.h"
#include "platform/instance_lock.h"
#include "platform/program_exit.h"
#include "platform/user_settings.h"
#include "protocol/config_sender.h"
#include "protocol/feedback_processor.h"
#include "protocol/nms_endpoint.h"
#include "shell/disclaimer_window.h"
#include "shell/edition.h"
#include "editor/interface_selection.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QTreeWidget>

// The pictures live in a static library; make sure its resources are registered.
static void initKestrovaResources() {
    Q_INIT_RESOURCE(kestrova);
}

namespace kestrova {

MainWindow::MainWindow(const Platform& platform, QWidget* parent)
    : QMainWindow(parent), m_platform(platform) {
    initKestrovaResources();
    setObjectName(QStringLiteral("frmMain"));
    buildWindow();
    // The database may live in the per-user data folder (see chooseDatabasePath): say which.
    m_controls.frmTreeView->setToolTip(
        QStringLiteral("Local database: %1").arg(QDir::toNativeSeparators(platform.databasePath)));
    m_endpoint = std::make_unique<NmsEndpoint>(*this);
    m_elementList = std::make_unique<ElementList>(*this);
    m_levelMonitor = std::make_unique<LevelMonitor>(*this);
    m_elementView = std::make_unique<ElementView>(*this);
    m_feedback = std::make_unique<FeedbackProcessor>(*this);
    m_configSender = std::make_unique<ConfigSender>(*this);
    m_ping = std::make_unique<PingButton>(*this);
    m_interfaces = std::make_unique<InterfaceSelection>(*this);
    connect(m_controls.cmdGetStats, &QPushButton::clicked, this, &MainWindow::openStatistics);
    connect(m_controls.cmdAdjust, &QPushButton::clicked, this, &MainWindow::openAdjust);
    buildKeys();
    restorePlacement();
}

MainWindow::~MainWindow() = default;

std::string MainWindow::databasePath() const {
    return QFile::encodeName(m_platform.databasePath).toStdString();
}

std::string MainWindow::selectedSection() const {
    return Encode_MAC(toEightBit(m_controls.lblElementMAC->text()));
}

QString MainWindow::readSelected(const char* key, const QString& defaultValue) const {
    return fromEightBit(
        ReadFromINI(selectedSection(), key, databasePath(), toEightBit(defaultValue)));
}

bool MainWindow::writeSelected(const char* key, const QString& value) const {
    return WriteToINI(selectedSection(), key, toEightBit(value), databasePath());
}

void MainWindow::showMessage(BoxIcon icon, const QString& text, const QString& title) {
    m_platform.messageBoxes->show(this, icon, BoxButtons::Ok, title, text);
}

BoxAnswer MainWindow::askYesNo(const QString& text, const QString& title) {
    return m_platform.messageBoxes->show(this, BoxIcon::Question, BoxButtons::YesNo, title, text);
}

void MainWindow::fatal(const QString& text) {
    showMessage(BoxIcon::Critical, text);
    m_platform.programExit->terminate(1);
}

bool MainWindow::startUp(const QString& commandLine) {
    // The edition word of the command line.
    const Edition edition = editionFromCommandLine(commandLine.toStdString());
    GpsEditionFlag = edition == Edition::Gps;
    LowLatencyFlag = edition == Edition::LowLatency;
    // The interface address chosen at an earlier run.
    strLocalNMSIPAddress =
        m_platform.settings->value(QStringLiteral("NMS IP Address"), QStringLiteral("0.0.0.0"));
    // Only one program per user session.
    if (!m_platform.instanceLock->tryAcquire()) {
        showMessage(BoxIcon::Information,
                    QStringLiteral("Tarvolen Kestrova NMS is already running (check the icon in "
                                   "system tray)!"),
                    QStringLiteral("Tarvolen Kestrova NMS"));
        return false;
    }
    // The notice, until the user has agreed to it.
    if (m_platform.settings->value(QStringLiteral("EULA1"), QStringLiteral("0")).toInt() == 0) {
        DisclaimerWindow notice(*m_platform.settings, this);
        notice.exec();
    }
    // No element is selected yet, so there is nothing to monitor.
    m_controls.toolbarButton[6]->setEnabled(false);
    m_controls.toolbarButton[7]->setEnabled(false);
    Load_Config();
    if (!m_interfaces->Load_NMS_Interfaces()) {
        return false;
    }
    // Binding the NMS endpoint can end the program, as every later send can.
    if (!m_endpoint->openAtStartUp()) {
        return false;
    }
    // Caption and buffer-size maximum follow the edition.
    setWindowTitle(mainWindowCaption(edition, kVersionMajor, kVersionMinor, kVersionRevision));
    m_controls.scrlBuffer->setMaximum(bufferMaximum(edition));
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
        m_levelMonitor->setMonitoring(true);
        m_controls.toolbarButton[6]->setEnabled(false);
        m_controls.toolbarButton[7]->setEnabled(true);
        break;
    case 7:
        stopMonitoring();
        break;
    default:
        break;
    }
}

void MainWindow::Load_Config() {
    m_elementList->Load_Config();
}

void MainWindow::Clear_Element_View() {
    m_elementView->Clear_Element_View();
}

void MainWindow::Auto_Discover() {
    if (m_controls.lstHidden->count() > 0) {
        const BoxAnswer answer = askYesNo(
            QStringLiteral("Performing an 'Auto Discovery' will delete the local database in your "
                           "computer and create a new one, based on the Network Elements found "
                           "(if any). \rAre you sure?"),
            QStringLiteral("Auto Discovery"));
        if (answer != BoxAnswer::Yes) {
            return;
        }
    }
    Clear_Element_View();
    m_controls.TreeView1->clear();
    PagingWindow paging(*this);
    paging.run();
}

void MainWindow::Refresh_List() {
    m_controls.TreeView1->clear();
    Load_Config();
    Clear_Element_View();
}

void MainWindow::mySilentPing(const QString& strIPAddress, std::function<void()> done) {
    m_ping->mySilentPing(strIPAddress, std::move(done));
}

void MainWindow::stopMonitoring() {
    m_levelMonitor->setMonitoring(false);
    m_controls.toolbarButton[6]->setEnabled(true);
    m_controls.toolbarButton[7]->setEnabled(false);
}

bool MainWindow::runInProgress() const {
    return m_feedback->isBusy() || m_elementList->isRebuilding() || AutoDiscoverAwaiting;
}

void MainWindow::setFrameCaption(int nodeCount) {
    m_controls.frmTreeView->setTitle(QStringLiteral("Select element: (%1 items)").arg(nodeCount));
}

DiagnosticsContext MainWindow::diagnosticsContext() const {
    return {m_platform, selectedSection(), m_controls.lblElementType->text(), strLocalNMSIPAddress};
}

void MainWindow::openStatistics() {
    StatisticsWindow window(diagnosticsContext(), this);
    window.run();
}

void MainWindow::openAdjust() {
    AdjustWindow window(diagnosticsContext(), this);
    window.run();
}

} // namespace kestrova
