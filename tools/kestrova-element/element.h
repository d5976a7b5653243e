#pragma once

#include "options.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

#include <random>

class QNetworkDatagram;
class QUdpSocket;

namespace kestrova::element {

// One emulated element: its four protocol ports and the test control channel.
class Element final : public QObject {
    Q_OBJECT
public:
    explicit Element(Options options, QObject* parent = nullptr);
    // Prepares the interface and binds every port; false with a reason when that fails.
    bool start(QString* error);

private:
    using Handler = void (Element::*)(const QNetworkDatagram&);

    // Requests received, for the test control channel.
    struct Received {
        int paging = 0, config = 0, configIgnored = 0, atten = 0, vol = 0, getStats = 0, getDel = 0,
            rstStats = 0, setDelay = 0, other = 0, dropped = 0;
        QByteArray lastConfig, lastSetDelay, lastStats;
        int lastAtten = -1;
    };

    QUdpSocket* bindSocket(const QHostAddress& address, quint16 port, bool shared, Handler handler,
                           QString* error);
    bool bindUnicastPorts(const QHostAddress& address, QString* error);

    void handlePaging(const QNetworkDatagram& datagram);
    void handleConfig(const QNetworkDatagram& datagram);
    void handleControl(const QNetworkDatagram& datagram);
    void handleDiagnostics(const QNetworkDatagram& datagram);
    void handleTestControl(const QNetworkDatagram& datagram);
    QByteArray testControlAnswer(const QByteArray& command);

    enum class AnswerPort { Nms, Control, Diagnostics };
    QUdpSocket* socketFor(AnswerPort port) const;

    bool lost();
    void answer(AnswerPort from, const QByteArray& bytes, const QHostAddress& host, quint16 port);
    void sendFeedback(const QHostAddress& host);
    // Moves the interface address after a configuration command changed it.
    void followAddress(std::uint32_t oldIp, std::uint32_t oldMask);
    bool runIp(const QStringList& arguments, QString* error);
    // The namespace answers ICMP echo or not, as the settings say.
    void applyEchoSetting();
    void log(const QString& text) const;

    Options m_options;
    bool m_explicitAddress = false;
    QHostAddress m_bindAddress;
    QUdpSocket* m_paging = nullptr;
    QUdpSocket* m_config = nullptr;
    QUdpSocket* m_control = nullptr;
    QUdpSocket* m_diagnostics = nullptr;
    QUdpSocket* m_testControl = nullptr;
    Received m_received;
    QElapsedTimer m_sinceReset;
    std::mt19937 m_random;
};

} // namespace kestrova::element
