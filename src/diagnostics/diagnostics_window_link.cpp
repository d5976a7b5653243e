#include "diagnostics/diagnostics_window_link.h"

#include "database/core/ini_store.h"
#include "platform/udp_endpoint.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/sender_check.h"

#include <QFile>
#include <QHostAddress>

#include <optional>

namespace kestrova {

namespace {

std::optional<std::uint32_t> addressOf(const QString& text) {
    return addressValue(text.toLatin1().toStdString());
}

} // namespace

DiagnosticsLink::DiagnosticsLink(const DiagnosticsContext& context, const QString& endpointName,
                                 QObject* parent)
    : QObject(parent), m_context(context),
      m_databasePath(QFile::encodeName(context.platform.databasePath).toStdString()) {
    setObjectName(endpointName);
}

DiagnosticsLink::~DiagnosticsLink() {
    close();
}

QString DiagnosticsLink::read(const char* key, const QString& defaultValue) const {
    return QString::fromLatin1(
        ReadFromINI(m_context.section, key, m_databasePath, defaultValue.toLatin1().toStdString()));
}

bool DiagnosticsLink::write(const char* key, const QString& value) const {
    return WriteToINI(m_context.section, key, value.toLatin1().toStdString(), m_databasePath);
}

bool DiagnosticsLink::open() {
    close();
    m_endpoint = m_context.platform.udp->create();
    connect(m_endpoint.get(), &UdpEndpoint::datagramArrived, this, &DiagnosticsLink::onDatagram);
    if (!m_endpoint->bind(m_context.localAddress, DIAG_UDP_PORT)) {
        m_endpoint.reset();
        return false;
    }
    return true;
}

void DiagnosticsLink::close() {
    if (m_endpoint) {
        m_endpoint->close();
        m_endpoint.reset();
    }
}

bool DiagnosticsLink::send(const QByteArray& request) {
    if (!m_endpoint || !m_endpoint->isOpen()) {
        return false;
    }
    const std::optional<std::uint32_t> element = addressOf(read("ip", QString()));
    if (!element) {
        return false;
    }
    // The normal dotted form, so that blanks or leading zeros in the stored text do no harm.
    m_endpoint->setRemoteHost(QHostAddress(*element).toString());
    m_endpoint->setRemotePort(DIAG_UDP_PORT);
    return m_endpoint->send(request);
}

void DiagnosticsLink::onDatagram(const QByteArray& datagram, const QString& senderAddress) {
    // Port 2978 is open to anyone on the LAN: only the element under test may move the labels.
    const std::optional<std::uint32_t> sender = addressOf(senderAddress);
    if (!sender || sender != addressOf(read("ip", QString()))) {
        return;
    }
    // A reply can open an error box, whose loop delivers further datagrams: those wait their
    // turn, so each reply is handled to its end before the next, in arrival order.
    if (m_busy) {
        if (m_pending.size() < kMaxPendingReplies) {
            m_pending.push_back(datagram);
        }
        return;
    }
    m_busy = true;
    Q_EMIT replyArrived(datagram);
    while (!m_pending.empty()) {
        const QByteArray next = m_pending.front();
        m_pending.pop_front();
        Q_EMIT replyArrived(next);
    }
    m_busy = false;
}

} // namespace kestrova
