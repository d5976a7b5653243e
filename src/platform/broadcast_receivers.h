#pragma once

#include "platform/core/receive_scope.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>

#include <vector>

class QUdpSocket;

namespace kestrova {

// A Linux socket bound to an interface address hears no broadcast; elements may answer by one.
// These sockets, bound to the limited and the subnet-directed broadcast address on the same port,
// pass on the broadcasts that arrive on that address's interface. Where they cannot be had, the
// endpoint works without them and says so once on stderr.
class BroadcastReceivers final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BroadcastReceivers() override;

    // Hears the broadcasts for an endpoint bound at (address, port); asked again for the same
    // pair, it keeps what it has. The wildcard address and interfaces without broadcast need none.
    void listen(const QHostAddress& address, quint16 port);
    void stop();

Q_SIGNALS:
    void broadcastArrived(const QNetworkDatagram& datagram);

private:
    bool open(const QHostAddress& address, quint16 port, QString* reason);
    QUdpSocket* bindTo(quint32 broadcast, quint16 port, QString* reason);
    void drain(QUdpSocket* socket);

    QHostAddress m_address;
    quint16 m_port = 0;
    ReceiveScope m_scope;
    std::vector<QUdpSocket*> m_sockets;
};

} // namespace kestrova
