#include "platform/udp_endpoint.h"

#include "platform/broadcast_receivers.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kestrova {

namespace {

class QtUdpEndpoint final : public UdpEndpoint {
public:
    QtUdpEndpoint() {
        connect(&m_broadcasts, &BroadcastReceivers::broadcastArrived, this,
                [this](const QNetworkDatagram& datagram) {
                    if (m_socket) {
                        deliver(datagram);
                    }
                });
    }

    bool isOpen() const override { return m_socket != nullptr; }

    void close() override {
        if (m_socket) {
            m_socket->close();
            m_socket->deleteLater();
            m_socket = nullptr;
        }
    }

    bool bind(const QString& localAddress, quint16 localPort) override {
        close();
        QHostAddress address;
        if (!address.setAddress(localAddress) ||
            address.protocol() != QAbstractSocket::IPv4Protocol) {
            m_error = QStringLiteral("The address is not valid");
            return false;
        }
        auto* socket = new QUdpSocket(this);
        // The elements share the segment, so no proxy ever applies; asking the system for one
        // costs a helper thread and two reads of /etc/services on every re-bind.
        socket->setProxy(QNetworkProxy::NoProxy);
        if (!socket->bind(address, localPort, QAbstractSocket::DontShareAddress)) {
            m_error = socket->errorString();
            delete socket;
            return false;
        }
        m_socket = socket;
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { drain(socket); });
        m_broadcasts.listen(address, localPort);
        return true;
    }

    quint16 localPort() const override { return m_socket ? m_socket->localPort() : 0; }

    bool sendTo(const QString& host, quint16 port, const QByteArray& payload) override {
        m_failure = SendFailure::Socket;
        if (!m_socket) {
            m_error = QStringLiteral("The socket is not bound");
            return false;
        }
        QHostAddress address;
        if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol) {
            m_error = QStringLiteral("The destination address is not valid");
            return false;
        }
        // Sent on the descriptor itself: the system's reason for a refusal (no route, a
        // firewall) decides whether the program can go on, and Qt folds it into one error.
        sockaddr_in destination{};
        destination.sin_family = AF_INET;
        destination.sin_port = htons(port);
        destination.sin_addr.s_addr = htonl(address.toIPv4Address());
        ssize_t sent = -1;
        do {
            sent = ::sendto(static_cast<int>(m_socket->socketDescriptor()), payload.constData(),
                            static_cast<std::size_t>(payload.size()), 0,
                            reinterpret_cast<const sockaddr*>(&destination), sizeof(destination));
        } while (sent < 0 && errno == EINTR);
        if (sent != payload.size()) {
            const int error = sent < 0 ? errno : EMSGSIZE;
            m_failure = classifySendError(error);
            // The system says "Invalid argument" when the bound address cannot reach the
            // destination (loopback chosen, the element beyond it): say what to change.
            m_error = error == EINVAL
                          ? QStringLiteral("the local address %1 does not lead to it; choose "
                                           "another interface")
                                .arg(m_socket->localAddress().toString())
                          : QString::fromLocal8Bit(std::strerror(error));
            return m_failure == SendFailure::None;
        }
        m_failure = SendFailure::None;
        return true;
    }

    QString errorString() const override { return m_error; }
    SendFailure lastSendFailure() const override { return m_failure; }

private:
    void drain(QUdpSocket* socket) {
        while (socket == m_socket && socket->hasPendingDatagrams()) {
            deliver(socket->receiveDatagram());
        }
    }

    // Each datagram is delivered from its own event, never from inside readyRead: a handler may
    // open a modal window, and further datagrams must still arrive meanwhile.
    void deliver(const QNetworkDatagram& datagram) {
        bool ok = false;
        const quint32 v4 = datagram.senderAddress().toIPv4Address(&ok);
        const QString sender =
            ok ? QHostAddress(v4).toString() : datagram.senderAddress().toString();
        const QByteArray data = datagram.data();
        QMetaObject::invokeMethod(
            this, [this, data, sender] { Q_EMIT datagramArrived(data, sender); },
            Qt::QueuedConnection);
    }

    QUdpSocket* m_socket = nullptr;
    BroadcastReceivers m_broadcasts;
    QString m_error;
    SendFailure m_failure = SendFailure::None;
};

} // namespace

QString unreachableMessage(const QString& host, const QString& reason) {
    return QStringLiteral("The Network Element at %1 cannot be reached:\r%2").arg(host, reason);
}

std::unique_ptr<UdpEndpoint> QtUdpEndpointFactory::create() {
    return std::make_unique<QtUdpEndpoint>();
}

} // namespace kestrova
