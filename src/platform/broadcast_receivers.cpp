/*
 * Opens extra UDP sockets on broadcast addresses so that an endpoint bound to one interface
 * address also gets the broadcasts sent to its port. listen() drops the previous sockets, then
 * open() looks up the interface, stores it in m_scope and has bindTo() make the sockets. From then
 * on the event loop drives the work: readyRead leads to drain(), which checks datagrams against
 * m_scope and emits broadcastArrived. The stored address and port record the last request, even a
 * failed one, until stop() clears them.
 */
#include "platform/broadcast_receivers.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QSet>
#include <QUdpSocket>

#include <cstdio>
#include <optional>

namespace kestrova {

namespace {

// The interface holding the address, with its subnet-directed broadcast; nullopt when it has
// no broadcast at all (loopback, point-to-point) or holds no such address.
std::optional<ReceiveScope> scopeOf(quint32 address) {
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::CanBroadcast)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            bool ok = false;
            // An entry that is not IPv4 leaves ok false; the left side runs first, so ok is set
            // before it is read.
            if (entry.ip().toIPv4Address(&ok) == address && ok) {
                return ReceiveScope{address, entry.broadcast().toIPv4Address(), interface.index()};
            }
        }
    }
    return std::nullopt;
}

void reportOnce(quint16 port, const QHostAddress& address, const QString& reason) {
    static QSet<quint16> reported;
    if (reported.contains(port)) {
        return;
    }
    reported.insert(port);
    std::fprintf(stderr,
                 "%s: broadcasts to UDP port %u cannot be received (%s); only datagrams "
                 "addressed to %s are\n",
                 qPrintable(QCoreApplication::applicationName()), static_cast<unsigned>(port),
                 qPrintable(reason), qPrintable(address.toString()));
}

} // namespace

BroadcastReceivers::~BroadcastReceivers() {
    stop();
}

void BroadcastReceivers::listen(const QHostAddress& address, quint16 port) {
    if (address == m_address && port == m_port) {
        return;
    }
    stop();
    QString reason;
    if (!open(address, port, &reason)) {
        // open() may have bound one socket before the next failed, so that one is dropped too.
        // stop() also clears the stored pair, hence the pair is set after it.
        stop();
        reportOnce(port, address, reason);
    }
    // The per-send re-bind asks again and again: the same pair is not tried anew.
    m_address = address;
    m_port = port;
}

void BroadcastReceivers::stop() {
    for (QUdpSocket* socket : m_sockets) {
        socket->close();
        // stop() can be reached from a slot of broadcastArrived while drain() still loops over
        // this socket, so deletion waits for the event loop; close() gives up the port at once for
        // a new bind.
        socket->deleteLater();
    }
    m_sockets.clear();
    m_address = QHostAddress();
    m_port = 0;
}

bool BroadcastReceivers::open(const QHostAddress& address, quint16 port, QString* reason) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    if (!ok || v4 == 0 || port == 0) {
        return true; // the wildcard hears broadcasts itself
    }
    const std::optional<ReceiveScope> scope = scopeOf(v4);
    if (!scope) {
        return true; // nothing to hear
    }
    m_scope = *scope;
    for (const quint32 broadcast : {kLimitedBroadcast, m_scope.subnetBroadcast}) {
        if (broadcast == 0) {
            continue;
        }
        QUdpSocket* socket = bindTo(broadcast, port, reason);
        if (!socket) {
            return false;
        }
        m_sockets.push_back(socket);
    }
    return true;
}

QUdpSocket* BroadcastReceivers::bindTo(quint32 broadcast, quint16 port, QString* reason) {
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(QHostAddress(broadcast), port, QAbstractSocket::DontShareAddress)) {
        *reason = QStringLiteral("%1:%2: %3")
                      .arg(QHostAddress(broadcast).toString())
                      .arg(port)
                      .arg(socket->errorString());
        delete socket;
        return nullptr;
    }
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { drain(socket); });
    return socket;
}

void BroadcastReceivers::drain(QUdpSocket* socket) {
    // Datagrams left unread could keep readyRead from firing again, so the queue is emptied,
    // including those that are not passed on.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        bool ok = false;
        const quint32 destination = datagram.destinationAddress().toIPv4Address(&ok);
        if (ok &&
            takesDatagram(m_scope, destination, static_cast<int>(datagram.interfaceIndex()))) {
            Q_EMIT broadcastArrived(datagram);
        }
    }
}

} // namespace kestrova
