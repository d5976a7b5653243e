#pragma once

#include "platform/core/send_failure.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace kestrova {

// A UDP socket as the windows see it: bind, close, a send to a given destination or to the
// endpoint's own (kept for the element it talks to), and one signal per received datagram.
class UdpEndpoint : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~UdpEndpoint() override = default;

    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // "0.0.0.0" binds to every local interface. On failure errorString() says why.
    virtual bool bind(const QString& localAddress, quint16 localPort) = 0;
    virtual quint16 localPort() const = 0;
    // Sends one datagram to host:port, leaving the endpoint's destination as it is. On failure
    // errorString() says why.
    virtual bool sendTo(const QString& host, quint16 port, const QByteArray& payload) = 0;
    // Sends one datagram to remoteHost():remotePort().
    bool send(const QByteArray& payload) { return sendTo(m_remoteHost, m_remotePort, payload); }
    virtual QString errorString() const = 0;
    // Why the last failed send failed: Unreachable when the destination cannot be reached from
    // here, Socket for a fault of the endpoint itself.
    virtual SendFailure lastSendFailure() const { return SendFailure::Socket; }

    void setRemoteHost(const QString& host) { m_remoteHost = host; }
    QString remoteHost() const { return m_remoteHost; }
    void setRemotePort(quint16 port) { m_remotePort = port; }
    quint16 remotePort() const { return m_remotePort; }

Q_SIGNALS:
    void datagramArrived(const QByteArray& datagram, const QString& senderAddress);

private:
    QString m_remoteHost;
    quint16 m_remotePort = 0;
};

// The warning for an element that cannot be reached: its address and the system's reason.
QString unreachableMessage(const QString& host, const QString& reason);

class UdpEndpointFactory {
public:
    virtual ~UdpEndpointFactory() = default;
    virtual std::unique_ptr<UdpEndpoint> create() = 0;
};

// QUdpSocket inside; binds exclusively, so a port held by another program is refused.
class QtUdpEndpointFactory final : public UdpEndpointFactory {
public:
    std::unique_ptr<UdpEndpoint> create() override;
};

} // namespace kestrova
