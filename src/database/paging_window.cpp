#include "database/paging_window.h"

#include "database/element_list.h"
#include "database/paging_progress.h"
#include "platform/notices.h"
#include "platform/udp_endpoint.h"
#include "protocol/core/discovery_entries.h"
#include "protocol/core/element_commands.h"
#include "protocol/event_record.h"
#include "protocol/feedback_processor.h"
#include "protocol/nms_endpoint.h"
#include "session/session.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrova {

PagingWindow::PagingWindow(const Platform& platform, Session& session, const Notices& notices,
                           NmsEndpoint& endpoint, FeedbackProcessor& feedback, ElementList& list,
                           PagingMode mode)
    : QDialog(notices.window()), m_platform(platform), m_session(session), m_notices(notices),
      m_endpoint(endpoint), m_feedback(feedback), m_list(list), m_mode(mode) {
    setObjectName(QStringLiteral("frmPaging"));
    setWindowTitle(QStringLiteral("Paging network..."));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(QStringLiteral("Please wait a few seconds while paging the network..."), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(3000);
    connect(m_timer, &QTimer::timeout, this, [this] { handle(PagingEvent::TimeUp); });
    m_progress = new PagingProgress(m_timer->interval(), this);
    layout->addWidget(m_progress);
    connect(&m_feedback, &FeedbackProcessor::discoveredRecordStored, m_progress,
            &PagingProgress::recordStored);
    connect(&m_feedback, &FeedbackProcessor::discoveredRecordStored, this,
            [this] { m_stored.count(true); });
    connect(&m_feedback, &FeedbackProcessor::discoveredRecordNotStored, this,
            [this] { m_stored.count(false); });
    connect(&m_feedback, &FeedbackProcessor::discoveredRecordRefused, this,
            [this] { ++m_refused; });
}

void PagingWindow::run() {
    show();
    if (!openingSteps()) {
        hide();
        m_list.Load_Config();
        return;
    }
    exec();
}

bool PagingWindow::renewDatabase() {
    // Kept first, so that the elements this discovery does not hear can be brought back.
    if (const std::optional<std::string> notKept = keepDatabaseBeforeEmptying(m_session.store())) {
        logHistoryFault(m_platform, *notKept);
    }
    const std::optional<EmptyingFault> fault = m_session.store().empty();
    if (fault) {
        const QString text = fault->existed
                                 ? QStringLiteral("Cannot empty the local database %1:\r%2")
                                 : QStringLiteral("Cannot create the local database %1:\r%2");
        m_notices.showMessage(BoxIcon::Critical, text.arg(m_platform.databasePath,
                                                          QString::fromStdString(fault->reason)));
    }
    return !fault;
}

bool PagingWindow::endpointBound() {
    // Closed only after an interface choice that could be bound at neither address: without it
    // no answer could be heard, so the database is kept.
    NmsEndpoint& endpoint = m_endpoint;
    if (endpoint.udpClient().isOpen() || endpoint.rebind(m_session.strLocalNMSIPAddress())) {
        return true;
    }
    m_notices.showMessage(BoxIcon::Critical,
                          NmsEndpoint::fatalText(102) + endpoint.udpClient().errorString());
    return false;
}

bool PagingWindow::openingSteps() {
    const bool renew = m_mode == PagingMode::Renew;
    // Level polling already ended with the cleared element view.
    if (renew) {
        m_list.emptyList();
    }
    if (!endpointBound()) {
        return false;
    }
    // A fresh, empty database for the answers of this request.
    if (renew && !renewDatabase()) {
        return false;
    }
    m_session.setDiscoveryKeepsDatabase(!renew);
    handle(PagingEvent::Started);
    return true;
}

void PagingWindow::handle(PagingEvent event) {
    const PagingStep step = pagingStep(m_state, event, m_feedback.isBusy());
    m_state = step.state;
    switch (step.effect) {
    case PagingEffect::None:
        break;
    case PagingEffect::StartWait:
        // The wait begins and answers are taken as discovered records, then the request leaves
        // the NMS endpoint for the limited broadcast address; the endpoint's own destination (the
        // selected element's) stays as it is. A request that cannot leave (no usable interface)
        // is no reason to stop: the wait simply collects no answers and the empty database is
        // reported at its end.
        m_timer->start();
        m_progress->start();
        m_session.setAutoDiscoverAwaiting(true);
        m_endpoint.udpClient().sendTo(
            QString::fromLatin1(kPagingBroadcastAddress), PAGING_UDP_PORT,
            QByteArray(kPagingRequest.data(), static_cast<qsizetype>(kPagingRequest.size())));
        logEvent(m_platform, QStringLiteral("Discovery started: paging request broadcast"));
        break;
    case PagingEffect::StopAndRetry:
        m_timer->stop();
        m_progress->stop();
        [[fallthrough]];
    case PagingEffect::RetryLater:
        // An answer still being handled (its message box open) may have others queued behind it:
        // they are answers to this paging request, so the list is rebuilt once they are stored.
        QTimer::singleShot(50, this, [this] { handle(PagingEvent::Retry); });
        break;
    case PagingEffect::StopAndEnd:
        m_timer->stop();
        m_progress->stop();
        endSteps();
        break;
    case PagingEffect::End:
        endSteps();
        break;
    }
}

void PagingWindow::endSteps() {
    m_session.setAutoDiscoverAwaiting(false);
    m_session.setDiscoveryKeepsDatabase(false);
    // The records stored during the wait reach the disk before they are listed: one flush for
    // the whole discovery, not one per record.
    m_session.store().flush();
    // Records that could not be stored are told of once, before the list shows what was.
    if (const std::optional<std::string> notStored = m_stored.failure()) {
        m_notices.showMessage(
            BoxIcon::Critical,
            QStringLiteral("The local database %1 is incomplete:\r%2")
                .arg(m_platform.databasePath, QString::fromStdString(*notStored)));
    }
    m_list.Load_Config();
    logEvent(m_platform,
             QStringLiteral("Discovery ended: %1 elements found").arg(m_list.elementCount()));
    accept();
    if (m_refused > 0) {
        m_notices.showMessage(
            BoxIcon::Information,
            QStringLiteral("%1 element(s) answered but were not stored: the database holds %2 "
                           "elements at most. Forget elements that are gone, then look again.")
                .arg(m_refused)
                .arg(kMaxStoredElements),
            QStringLiteral("Find new elements"));
    }
}

void PagingWindow::reject() {
    // The operator closed the window: the wait ends now, with the same steps as the timer's.
    handle(PagingEvent::OperatorClosed);
}

} // namespace kestrova
