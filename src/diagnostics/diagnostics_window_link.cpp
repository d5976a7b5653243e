#include "diagnostics/diagnostics_window_link.h"

#include "protocol/element_address.h"

#include "platform/eight_bit_text.h"
#include "platform/notices.h"
#include "platform/udp_endpoint.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/sender_check.h"
#include "session/platform_store.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace kestrova {

namespace {

std::optional<std::uint32_t> addressOf(const QString& text) {
    return addressValue(text.toLatin1().toStdString());
}

} // namespace

DiagnosticsLink::DiagnosticsLink(const DiagnosticsContext& context, const QString& endpointName,
                                 QWidget* window)
    : QObject(window), m_context(context), m_store(platformStore(context.platform)),
      m_window(window) {
    setObjectName(endpointName);
}

DiagnosticsLink::~DiagnosticsLink() {
    close();
}

std::string DiagnosticsLink::value(const char* key) const {
    return m_store.value(m_context.section, key);
}

QString DiagnosticsLink::read(const char* key) const {
    return fromEightBit(value(key));
}

bool DiagnosticsLink::write(const RecordEntries& entries) const {
    return m_store.writeLiveSettings(m_context.section, entries);
}

bool DiagnosticsLink::bind() {
    close();
    // An exporter on this host holds the port for a moment during each scrape: a failed bind is
    // retried for up to a second. The loop keeps running meanwhile (datagrams and timers, not
    // the operator's input, which waits for the window).
    constexpr int kRetryForMs = 1000;
    constexpr int kRetryEveryMs = 50;
    const QDeadlineTimer deadline(kRetryForMs);
    for (;;) {
        m_endpoint = m_context.platform.udp->create();
        connect(m_endpoint.get(), &UdpEndpoint::datagramArrived, this,
                &DiagnosticsLink::onDatagram);
        if (m_endpoint->bind(m_context.localAddress, DIAG_UDP_PORT)) {
            return true;
        }
        m_endpoint.reset();
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop pause;
        QTimer::singleShot(std::min<qint64>(kRetryEveryMs, deadline.remainingTime()), &pause,
                           &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

DiagnosticsLink::Opening DiagnosticsLink::open(const QByteArray& firstRequest) {
    const QString stored = read("ip");
    if (!addressOf(stored)) {
        showError(BoxIcon::Warning,
                  QStringLiteral("The stored address of this Network Element (\"%1\") is not an "
                                 "IPv4 address.\rPlease discover the element again.")
                      .arg(stored));
        return Opening::NotOpened;
    }
    if (const std::optional<QString> refused = refusedDestination(stored, m_context.localAddress)) {
        showError(BoxIcon::Warning, *refused);
        return Opening::NotOpened;
    }
    if (!bind()) {
        return Opening::Failed;
    }
    switch (sendOnce(firstRequest)) {
    case Sent::Yes:
        return Opening::Open;
    case Sent::Unreachable:
        warnUnreachable({});
        close();
        return Opening::NotOpened;
    case Sent::NoAddress:
    case Sent::Failed:
        break;
    }
    close();
    return Opening::Failed;
}

bool DiagnosticsLink::openWindow(const QByteArray& firstRequest, const QString& failureText) {
    const Opening opening = open(firstRequest);
    // A port held past the retries (an exporter scraping on this workstation) is no reason to
    // end the program: the operator reads why, the window stays closed, the rest goes on.
    if (opening == Opening::Failed) {
        m_context.platform.messageBoxes->show(m_window, BoxIcon::Critical, BoxButtons::Ok,
                                              kApplicationTitle, failureText);
        close();
    }
    return opening == Opening::Open;
}

void DiagnosticsLink::close() {
    if (m_endpoint) {
        m_endpoint->close();
        m_endpoint.reset();
    }
}

DiagnosticsLink::Sent DiagnosticsLink::sendOnce(const QByteArray& request) {
    if (!m_endpoint || !m_endpoint->isOpen()) {
        return Sent::Failed;
    }
    const std::optional<std::uint32_t> element = addressOf(read("ip"));
    if (!element) {
        return Sent::NoAddress;
    }
    // The normal dotted form, so that blanks or leading zeros in the stored text do no harm.
    m_endpoint->setRemoteHost(QHostAddress(*element).toString());
    m_endpoint->setRemotePort(DIAG_UDP_PORT);
    if (m_endpoint->send(request)) {
        return Sent::Yes;
    }
    return m_endpoint->lastSendFailure() == SendFailure::Unreachable ? Sent::Unreachable
                                                                     : Sent::Failed;
}

LinkEffect DiagnosticsLink::advance(LinkEvent event) {
    const LinkStep step = linkStep(m_state, event);
    m_state = step.state;
    return step.effect;
}

bool DiagnosticsLink::send(const QByteArray& request, const std::function<void()>& beforeWarning) {
    // Nothing goes out while an error box waits for the operator (an auto refresh included).
    if (advance(LinkEvent::SendRequested) == LinkEffect::RefuseSend) {
        return false;
    }
    const Sent sent = sendOnce(request);
    if (sent == Sent::Unreachable) {
        warnUnreachable(beforeWarning);
    }
    return sent == Sent::Yes;
}

void DiagnosticsLink::warnUnreachable(const std::function<void()>& beforeWarning) {
    showError(BoxIcon::Warning,
              unreachableMessage(m_endpoint->remoteHost(), m_endpoint->errorString()),
              beforeWarning);
}

void DiagnosticsLink::showError(BoxIcon icon, const QString& text,
                                const std::function<void()>& beforeBox) {
    if (advance(LinkEvent::BoxRequested) == LinkEffect::SkipBox) {
        return;
    }
    if (beforeBox) {
        beforeBox();
    }
    m_context.platform.messageBoxes->show(m_window, icon, BoxButtons::Ok, kApplicationTitle, text);
    // Replies that queued behind the failing one belong to the same burst: they are still
    // shown, but their failures were said with this box.
    advance(LinkEvent::BoxClosed);
}

void DiagnosticsLink::onDatagram(const QByteArray& datagram, const QString& senderAddress) {
    // Port 2978 is open to anyone on the LAN: only the element under test may move the labels.
    const std::optional<std::uint32_t> sender = addressOf(senderAddress);
    if (!sender || sender != addressOf(read("ip"))) {
        return;
    }
    // A reply can open an error box, whose loop delivers further datagrams: those wait their
    // turn, so each reply is handled to its end before the next, in arrival order.
    if (advance(LinkEvent::ReplyArrived) == LinkEffect::Queue) {
        if (m_pending.size() < kMaxPendingReplies) {
            m_pending.push_back(datagram);
        }
        return;
    }
    Q_EMIT replyArrived(datagram);
    while (!m_pending.empty()) {
        const QByteArray next = m_pending.front();
        m_pending.pop_front();
        Q_EMIT replyArrived(next);
    }
    advance(LinkEvent::RepliesDone);
}

} // namespace kestrova
