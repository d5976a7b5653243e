// frmMain's element health: the collector that watches every stored element while the program
// runs, the health window, the list's status marks and the event log's lines on a change.
#include "database/tree_view_panel.h"
#include "element/core/mac_text.h"
#include "exporter/core/element_reading.h"
#include "exporter/scrape_service.h"
#include "health/exporter_counters.h"
#include "health/health_collector.h"
#include "healthview/health_look.h"
#include "healthview/health_settings.h"
#include "healthview/health_window.h"
#include "platform/desktop_notifications.h"
#include "platform/eight_bit_text.h"
#include "platform/event_log.h"
#include "platform/local_addresses.h"
#include "platform/notices.h"
#include "platform/udp_endpoint.h"
#include "protocol/element_address.h"
#include "protocol/event_record.h"
#include "protocol/nms_endpoint.h"
#include "session/session.h"
#include "shell/main_window.h"

#include <QAction>

namespace kestrova {

// Gives the collector its view of the program as callbacks, each reading the window's state when
// it is called, not now. Runs from the constructor after the panels and the endpoint exist,
// because the connections below need m_endpoint and the callbacks use m_treeView.
void MainWindow::buildHealth() {
    HealthSources sources;
    sources.readElements = [this] { return readIdentities(m_session->store().records()); };
    // Auto discover empties the database and a rebuild reads it: polling waits for both.
    sources.paused = [this] {
        return m_treeView->isRebuilding() || m_session->AutoDiscoverAwaiting();
    };
    sources.echoSocket = m_platform.echoSocket;
    // The rule of every request of the window: nothing to its own end or to a group.
    sources.destinationJudge = [this] {
        // The NMS address and the host's addresses are read once here and kept in the returned
        // function, so one judge applies the same snapshot to each address it is given and does
        // not go back to the window.
        return [nms = m_session->strLocalNMSIPAddress(),
                host = readHostAddresses()](const std::string& ip) {
            return refusedDestinationFault(fromEightBit(ip), nms, host);
        };
    };
    sources.collectCounters = countersThroughExporter(
        [this] {
            ExporterSources exporter;
            exporter.localAddress = m_session->strLocalNMSIPAddress();
            // m_health is still null while this callback is being made; it is set further down, so
            // the callback may run only after that.
            exporter.silenceThresholdDbfs = m_health->silenceRule().thresholdDbfs;
            // The platform's factory, which outlives every round.
            exporter.udp =
                std::shared_ptr<UdpEndpointFactory>(std::shared_ptr<void>(), m_platform.udp);
            return exporter;
        },
        this);
    // The statistics and SFN windows hold port 2978 while they are open.
    sources.countersBlocked = [this] {
        // Found by object name among the window's descendants, so renaming either window's
        // objectName would silently end this check. A window that exists but is hidden does not
        // count as open.
        const auto open = [this](const char* name) {
            const QWidget* window = findChild<QWidget*>(QString::fromLatin1(name));
            return window && window->isVisible();
        };
        if (open("frmStatistics")) {
            return QStringLiteral("statistics window open");
        }
        if (open("frmAdjust")) {
            return QStringLiteral("SFN window open");
        }
        return QString();
    };
    // The sources are moved away here; set every callback before this line.
    m_health = new HealthCollector(std::move(sources), this);
    connect(m_health, &HealthCollector::updated, this, &MainWindow::markNodes);
    connect(m_health, &HealthCollector::statusChanged, this, &MainWindow::onHealthChanged);
    // Anything an element sends the program says it is there.
    connect(m_endpoint, &NmsEndpoint::feedbackArrived, m_health,
            [this](const QByteArray&, const QString& sender) { m_health->heardFrom(sender); });
    connect(m_endpoint, &NmsEndpoint::levelReportArrived, m_health,
            [this](const QByteArray&, const QString& sender) { m_health->heardFrom(sender); });
    // A click on a notification brings the health window up with its element selected.
    if (m_platform.notifications) {
        connect(m_platform.notifications, &DesktopNotifications::activated, this,
                &MainWindow::showElementHealth);
    }
}

// Called at the end of startUp, when the list is loaded and the endpoint is open; the constructor
// only builds the collector. The user's stored settings are applied at this point.
void MainWindow::startHealthWatch() {
    applyHealthSettings(*m_health, readHealthSettings(*m_platform.settings));
}

// The window is made at the first opening and reused afterwards. m_healthWindow is a QPointer, so
// it turns null if the window is destroyed, and the next call makes and connects a new one.
void MainWindow::openHealth() {
    if (!m_healthWindow) {
        m_healthWindow = new HealthWindow(*m_health, *m_platform.settings, this);
        connect(m_healthWindow, &HealthWindow::elementActivated, this,
                [this](const QString& mac) { m_treeView->chooseElement(mac); });
        connect(m_healthWindow, &HealthWindow::findNewRequested, this,
                &MainWindow::findNewElements);
        connect(m_healthWindow, &HealthWindow::forgetRequested, this, &MainWindow::forgetElement);
    }
    m_healthWindow->show();
    m_healthWindow->raise();
    m_healthWindow->activateWindow();
}

void MainWindow::findNewElements() {
    // The same guard as the toolbar's commands: a search may not start inside a running save,
    // rebuild or discovery.
    if (runInProgress()) {
        return;
    }
    m_treeView->findNewElements();
    m_health->reread();
}

// Removes one element in a fixed order: ask, remove the record, write the database, log, then
// bring the form, the list and the health table into line. A refusal or a failure returns before
// anything is logged or redrawn.
void MainWindow::forgetElement(const QString& mac) {
    // Copied: the question's nested loop goes on polling, which may re-read the table.
    const HealthEntry* entry = m_health->table().find(mac.toStdString());
    // An element missing from the table still gets a record, with its MAC and an empty name and
    // address.
    const EventElement element{entry ? QString::fromStdString(entry->element.name) : QString(), mac,
                               entry ? QString::fromStdString(entry->element.ip) : QString()};
    const QString& name = element.name;
    // The run test comes first, so during a run the question is not even asked.
    if (runInProgress() ||
        m_notices.askYesNo(QStringLiteral("Forget the element \"%1\" [%2]? It is removed from the "
                                          "database; a discovery finds it again.")
                               .arg(name, mac),
                           QStringLiteral("Forget")) != BoxAnswer::Yes) {
        return;
    }
    const std::string section = Encode_MAC(mac.toStdString());
    // The store's sections are keyed by the encoded MAC, not by the text shown. If remove() fails,
    // flush() is not tried.
    if (!m_session->store().remove(section) || !m_session->store().flush()) {
        m_notices.showMessage(BoxIcon::Critical,
                              QStringLiteral("The element could not be removed from the database "
                                             "%1.")
                                  .arg(m_platform.databasePath));
        return;
    }
    logEvent(m_platform, element, QStringLiteral("Element forgotten"));
    // Only a form that shows the forgotten element is emptied; edits to another element stay.
    if (m_session->selectedMac() == mac) {
        Clear_Element_View();
    }
    Load_Config();
    // Load_Config leaves out its own reread while the list is rebuilding; this one runs in either
    // case.
    m_health->reread();
}

// Runs on each update of the collector. The time is taken once, so all nodes are judged at the
// same moment. For a key without a health entry the callback returns false and leaves icon and tip
// untouched.
void MainWindow::markNodes() {
    HealthTable& table = m_health->table();
    const HealthMillis now = m_health->now();
    m_treeView->markNodes([&](const QString& key, const QIcon& picture, QIcon& icon, QString& tip) {
        const HealthEntry* entry = table.find(key.toStdString());
        if (!entry) {
            return false;
        }
        // Each picture and status drawn once.
        const HealthStatus status = entry->health.status(now);
        // Nodes that share a picture and a status give the same pair and so share one drawn icon;
        // a changed status gives a new pair and, the first time, a new drawing.
        const auto mark = std::make_pair(picture.cacheKey(), static_cast<int>(status));
        auto found = m_statusMarks.find(mark);
        if (found == m_statusMarks.end()) {
            found = m_statusMarks.emplace(mark, withStatusMark(picture, status)).first;
        }
        icon = found->second;
        tip = QString::fromStdString(nodeToolTip(*entry, now));
        return true;
    });
}

// Writes the event log line first and then decides on a notification, so a change that is held
// back from the desktop is still logged.
void MainWindow::onHealthChanged(const HealthChange& change) {
    // Elements start as Unknown. Without this test the first good answer of each one would fill
    // the log after a start.
    if (change.from == HealthStatus::Unknown && !abnormal(change.to)) {
        return;
    }
    // The entry may be gone by now: name and MAC come from the change itself, and only the address
    // and the reason are lost.
    const HealthEntry* entry = m_health->table().find(change.mac);
    const EventElement element{QString::fromStdString(change.name),
                               QString::fromStdString(change.mac),
                               entry ? QString::fromStdString(entry->element.ip) : QString()};
    const QString status = QString::fromStdString(std::string(healthStatusText(change.to)));
    // A reason is added only for a change to Alarm whose entry still holds one; the test of
    // alarm() also guards the dereference.
    const QString why =
        entry && entry->health.alarm() && change.to == HealthStatus::Alarm
            ? QStringLiteral(" (%1)").arg(QString::fromStdString(*entry->health.alarm()))
            : QString();
    logEvent(m_platform, element, QStringLiteral("Status: %1%2").arg(status, why));
    // The gate is asked last, so a change that would not be announced anyway never reaches it.
    if (!m_platform.notifications || !announced(change) ||
        !m_health->notificationGate().allow(change.mac, m_health->now())) {
        return;
    }
    const QString label = element.name.isEmpty() ? element.mac : element.name;
    // The MAC goes along as the last argument; showElementHealth needs one when the notification
    // is clicked.
    m_platform.notifications->notify(
        QStringLiteral("%1: %2").arg(label, status),
        QStringLiteral("%1 [%2] %3 is %4%5")
            .arg(label, element.mac, element.address, status.toLower(), why),
        abnormal(change.to), element.mac);
}

void MainWindow::showElementHealth(const QString& mac) {
    // Must come first: it creates the window that the next line dereferences.
    openHealth();
    m_healthWindow->selectElement(mac);
    m_treeView->chooseElement(mac);
}

} // namespace kestrova
