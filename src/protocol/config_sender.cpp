/*
 * Takes a configuration from the form to the selected element: Save_Changes checks and asks, then
 * Send_Config builds the command, starts the wait and sends. The wait is one single-shot timer,
 * ended by stopWaiting when a reply comes, by the send's own callback when the element cannot be
 * reached, or by timedOut after three seconds. The target element, its role and its stored values
 * are read from the session at each step, not kept here.
 */
#include "protocol/config_sender.h"

#include "platform/eight_bit_text.h"
#include "platform/file_system.h"
#include "platform/notices.h"
#include "platform/udp_endpoint.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/event_texts.h"
#include "protocol/core/save_checks.h"
#include "protocol/element_form.h"
#include "protocol/event_record.h"
#include "protocol/icmp_echo_once.h"
#include "protocol/nms_endpoint.h"
#include "session/session.h"

#include <QTimer>

namespace kestrova {

ConfigSender::ConfigSender(const Platform& platform, Session& session, const Notices& notices,
                           NmsEndpoint& endpoint, ElementForm& form, QObject* parent)
    : QObject(parent), m_platform(platform), m_session(session), m_notices(notices),
      m_endpoint(endpoint), m_form(form) {
    // A child of this object, which deletes it; no destructor is needed.
    m_timerRemoteSent = new QTimer(this);
    m_timerRemoteSent->setObjectName(QStringLiteral("timerRemoteSent"));
    m_timerRemoteSent->setInterval(3000);
    m_timerRemoteSent->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a reply in time must never be called late.
    m_timerRemoteSent->setTimerType(Qt::PreciseTimer);
    connect(m_timerRemoteSent, &QTimer::timeout, this, &ConfigSender::timedOut);
}

QString ConfigSender::failedCheck() const {
    // The form fills its part first, and the session's facts are then set on top, so the order
    // matters: checkInput returns the whole structure.
    SaveCheckInput input = m_form.checkInput();
    input.elementSelected = m_session.hasSelection();
    input.databaseExists = m_session.store().exists();
    input.decoder = m_session.role() == Role::Decoder;
    input.storedIp = m_session.selectedValue("ip");
    input.storedMask = m_session.selectedValue("mask");
    // No failure becomes an empty text, which Save_Changes takes as permission to go on.
    return fromEightBit(saveCheckFailure(input).value_or(std::string()));
}

void ConfigSender::Save_Changes() {
    const QString failure = failedCheck();
    if (!failure.isEmpty()) {
        m_notices.showMessage(BoxIcon::Critical, failure + QStringLiteral("\rCannot save."),
                              QStringLiteral("Error!"));
        return;
    }
    const BoxAnswer answer = m_notices.askYesNo(
        QStringLiteral("This configuration will be sent to selected Network Element and\r"
                       "will also be saved to local database in your computer. \r"
                       "Are you sure?"),
        QStringLiteral("Send configuration"));
    // Send_Config repeats neither the checks nor the question, so a direct caller skips both.
    if (answer == BoxAnswer::Yes) {
        Send_Config();
    }
}

void ConfigSender::Send_Config() {
    // The whole command comes from one reading of the form, with no event handled in between,
    // so a datagram or timer tick cannot change it half-way.
    const ConfigForm form = chooseConfigForm(m_session.role(), m_session.selectedValue("ver"));
    const ConfigView view = m_form.readView();
    const std::vector<std::uint8_t> command = buildConfigCommand(form, view);
    const QByteArray payload(reinterpret_cast<const char*>(command.data()),
                             static_cast<qsizetype>(command.size()));

    const QString fatalPrefix = NmsEndpoint::fatalText(101);
    // Prepared before the timer starts, so a failure here returns without beginning a wait.
    if (!m_endpoint.prepareToSelected(NMS_UDP_PORT, fatalPrefix)) {
        return;
    }
    QTimer* timer = m_timerRemoteSent;
    // Starting a timer that already runs begins its 3000 ms anew, so a second save replaces the
    // earlier wait and one time-out at most follows.
    timer->start();
    // An element that cannot be reached is not waited for: no time-out follows the warning.
    if (m_endpoint.sendPrepared(payload, fatalPrefix, [timer] { timer->stop(); }) !=
        NmsEndpoint::Outcome::Sent) {
        return;
    }
    // Reached only when the datagram was sent; the event records the sending, before the element
    // has answered.
    logEvent(m_platform, m_session.selectedSection(),
             configSentText(m_platform, m_session.selectedSection(), view, form,
                            m_form.ranges().bufferMaximum));
    // The address is the endpoint's remote host and not view.ip, which may be a new address the
    // element is only now being told.
    mySilentPing(*m_platform.icmp, m_notices, m_endpoint.udpClient().remoteHost(), this);
}

void ConfigSender::stopWaiting() {
    // May be called when no wait is running, since stopping an idle timer does nothing.
    m_timerRemoteSent->stop();
}

void ConfigSender::timedOut() {
    m_timerRemoteSent->stop();
    // Logged before the message is shown, so the entry does not depend on the box being answered.
    logEvent(m_platform, m_session.selectedSection(), eventText(kConfigTimedOutEvent));
    m_notices.showMessage(
        BoxIcon::Critical,
        QStringLiteral("Waiting for a response from Network Element has timed out!\rCannot save."),
        QStringLiteral("Error!"));
}

} // namespace kestrova
