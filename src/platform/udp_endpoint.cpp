#include "platform/udp_endpoint.h"

#include "platform/broadcast_receivers.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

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

    bool send(const QByteArray& payload) override {
        if (!m_socket) {
            m_error = QStringLiteral("The socket is not bound");
            return false;
        }
        QHostAddress host;
        if (!host.setAddress(remoteHost()) || host.protocol() != QAbstractSocket::IPv4Protocol) {
            m_error = QStringLiteral("The destination address is not valid");
            return false;
        }
        if (m_socket->writeDatagram(payload, host, remotePort()) != payload.size()) {
            m_error = m_socket->errorString();
            return false;
        }
        return true;
    }

    QString errorString() const override { return m_error; }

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
};

} // namespace

std::unique_ptr<UdpEndpoint> QtUdpEndpointFactory::create() {
    return std::make_unique<QtUdpEndpoint>();
}

} // namespace kestrova
