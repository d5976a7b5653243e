#include "protocol/nms_endpoint.h"

#include "protocol/element_address.h"

#include "platform/eight_bit_text.h"
#include "platform/notices.h"
#include "platform/udp_endpoint.h"
#include "protocol/core/address_text.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/sender_check.h"
#include "session/session.h"

#include <QHostAddress>

namespace kestrova {

NmsEndpoint::NmsEndpoint(const Platform& platform, Session& session, const Notices& notices,
                         QObject* parent)
    : QObject(parent), m_session(session), m_notices(notices), m_socket(platform.udp->create()) {
    m_socket->setObjectName(QStringLiteral("udpClient"));
    connect(m_socket.get(), &UdpEndpoint::datagramArrived, this, &NmsEndpoint::onDatagram);
}

NmsEndpoint::~NmsEndpoint() = default;

bool NmsEndpoint::openAtStartUp() {
    if (!rebind(m_session.strLocalNMSIPAddress())) {
        return fail(fatalText(102));
    }
    return true;
}

bool NmsEndpoint::rebind(const QString& localAddress) {
    if (m_socket->isOpen()) {
        m_socket->close();
    }
    const bool bound = m_socket->bind(localAddress, NMS_UDP_PORT);
    m_boundAddress = bound ? localAddress : QString();
    return bound;
}

bool NmsEndpoint::bindForSend() {
    // An endpoint still open on the chosen address is used as it is: closing and binding it
    // again sends the same datagram from the same address and port, but costs a new socket per
    // send (most of the level polling's CPU time) and loses what arrives in between.
    if (m_socket->isOpen() && m_socket->localPort() == NMS_UDP_PORT &&
        m_boundAddress == m_session.strLocalNMSIPAddress()) {
        return true;
    }
    return rebind(m_session.strLocalNMSIPAddress());
}

void NmsEndpoint::close() {
    m_socket->close();
}

bool NmsEndpoint::fail(const QString& fatalPrefix) {
    m_notices.fatal(fatalPrefix + m_socket->errorString());
    return false;
}

bool NmsEndpoint::prepareToSelected(quint16 remotePort, const QString& fatalPrefix) {
    if (!bindForSend()) {
        return fail(fatalPrefix);
    }
    m_socket->setRemotePort(remotePort);
    // The normal dotted form of the stored address, so blanks or leading zeros in a hand-edited
    // file do no harm; a text that is no address stays as it is and is not sent to.
    const QString stored = m_session.readSelected("ip");
    const std::optional<std::uint32_t> address = addressValue(toEightBit(stored));
    m_socket->setRemoteHost(address ? QHostAddress(*address).toString() : stored);
    return true;
}

NmsEndpoint::Outcome NmsEndpoint::sendPrepared(const QByteArray& payload,
                                               const QString& fatalPrefix,
                                               const std::function<void()>& beforeWarning) {
    // An element whose stored address is empty or no address cannot be reached: nothing goes
    // out, and that is no reason to end the program.
    if (!Validate_IP(m_socket->remoteHost().toStdString())) {
        return Outcome::Sent;
    }
    // Nothing goes back to this host or to a broadcast or multicast group: the operation stops
    // as for an element that cannot be reached.
    if (const std::optional<QString> refused =
            refusedDestination(m_socket->remoteHost(), m_boundAddress)) {
        if (beforeWarning) {
            beforeWarning();
        }
        m_notices.showMessage(BoxIcon::Warning, *refused);
        return Outcome::Unreachable;
    }
    if (m_socket->send(payload)) {
        return Outcome::Sent;
    }
    if (m_socket->lastSendFailure() != SendFailure::Unreachable) {
        fail(fatalPrefix);
        return Outcome::Ended;
    }
    // No route, a down network or a firewall is the site's state, not a fault of the program.
    const QString reason = m_socket->errorString();
    const QString host = m_socket->remoteHost();
    if (beforeWarning) {
        beforeWarning();
    }
    m_notices.showMessage(BoxIcon::Warning, unreachableMessage(host, reason));
    return Outcome::Unreachable;
}

NmsEndpoint::Outcome NmsEndpoint::sendToSelected(quint16 remotePort, const QByteArray& payload,
                                                 const QString& fatalPrefix,
                                                 const std::function<void()>& beforeWarning) {
    if (!prepareToSelected(remotePort, fatalPrefix)) {
        return Outcome::Ended;
    }
    return sendPrepared(payload, fatalPrefix, beforeWarning);
}

void NmsEndpoint::onDatagram(const QByteArray& datagram, const QString& sender) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(datagram.constData());
    const auto length = static_cast<std::size_t>(datagram.size());
    const std::string from = sender.toStdString();
    switch (classifyDatagram(length)) {
    case DatagramKind::LevelReport:
        if (acceptLevelReportFrom(from, m_session.selectedValue("ip"))) {
            Q_EMIT levelReportArrived(datagram, sender);
        }
        break;
    case DatagramKind::Feedback:
        // The database is read only when the record does not vouch for its sender itself.
        if (feedbackVouchesForSender(from, bytes, length) ||
            acceptFeedbackFrom(from, bytes, length, m_session.selectedValue("ip"))) {
            Q_EMIT feedbackArrived(datagram, sender);
        }
        break;
    case DatagramKind::Discarded:
        break;
    }
}

} // namespace kestrova
