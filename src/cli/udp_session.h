#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {
class UdpEndpoint;
}

namespace kestrova::cli {

struct Datagram {
    QByteArray data;
    QString sender;
};

// One endpoint of the platform's UDP layer, bound on a local port for one subcommand, with
// waits that run the event loop (nothing blocks it).
class UdpSession : public QObject {
    Q_OBJECT
public:
    UdpSession();
    ~UdpSession() override;

    // False with the reason when the port cannot be had at the local address.
    bool bind(const QString& localAddress, quint16 port, QString& reason);
    bool send(const QString& host, quint16 port, const QByteArray& payload, QString& reason);
    // The first datagram the filter accepts within the time; the others are dropped.
    std::optional<Datagram> waitFor(const std::function<bool(const Datagram&)>& accept,
                                    int timeoutMs);

Q_SIGNALS:
    void arrived(const kestrova::cli::Datagram& datagram);

private:
    std::unique_ptr<UdpEndpoint> m_endpoint;
};

// A bind failure as one reason: which port, which address, and who usually holds it.
QString portHeldReason(quint16 port, const QString& localAddress, const QString& error);

} // namespace kestrova::cli
