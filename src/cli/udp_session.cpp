/*
 * Wraps one UDP endpoint and re-emits its datagrams as the arrived signal, which waitFor listens
 * to in a nested event loop. Failures of bind and send come back as false with a readable reason,
 * which stays untouched on success.
 */
#include "cli/udp_session.h"

#include "platform/udp_endpoint.h"

#include <QEventLoop>
#include <QTimer>

namespace kestrova::cli {

UdpSession::UdpSession() : m_endpoint(QtUdpEndpointFactory().create()) {
    connect(m_endpoint.get(), &UdpEndpoint::datagramArrived, this,
            [this](const QByteArray& data, const QString& sender) {
                Q_EMIT arrived(Datagram{data, sender});
            });
}

// Defined here because the header only forward-declares UdpEndpoint, and unique_ptr needs the
// complete type to delete it.
UdpSession::~UdpSession() = default;

bool UdpSession::bind(const QString& localAddress, quint16 port, QString& reason) {
    if (m_endpoint->bind(localAddress, port)) {
        return true;
    }
    reason = portHeldReason(port, localAddress, m_endpoint->errorString());
    return false;
}

bool UdpSession::send(const QString& host, quint16 port, const QByteArray& payload,
                      QString& reason) {
    if (m_endpoint->sendTo(host, port, payload)) {
        return true;
    }
    reason = QStringLiteral("cannot send to %1 port %2: %3")
                 .arg(host)
                 .arg(port)
                 .arg(m_endpoint->errorString());
    return false;
}

std::optional<Datagram> UdpSession::waitFor(const std::function<bool(const Datagram&)>& accept,
                                            int timeoutMs) {
    std::optional<Datagram> found;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = connect(this, &UdpSession::arrived, &loop, [&](const Datagram& d) {
        // More datagrams may be delivered after quit() and before exec() returns; testing found
        // first keeps the earliest match.
        if (!found && accept(d)) {
            found = d;
            loop.quit();
        }
    });
    deadline.start(timeoutMs);
    loop.exec();
    // The handler refers to locals of this call, so it is detached before they go away.
    disconnect(connection);
    return found;
}

QString portHeldReason(quint16 port, const QString& localAddress, const QString& error) {
    QString holder;
    if (port == 2976) {
        holder = QStringLiteral(" (held by another program, e.g. the kestrova-nms window)");
    } else if (port == 2978) {
        holder = QStringLiteral(" (held by another program, e.g. the statistics or SFN window)");
    }
    // The texts go in through one arg call, so a "%1" inside the error is not itself replaced.
    return QStringLiteral("cannot use UDP port %1 on %2: %3%4")
        .arg(port)
        .arg(localAddress, error, holder);
}

} // namespace kestrova::cli
