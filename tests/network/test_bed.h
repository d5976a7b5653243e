#pragma once

// What the network tests know about the namespaced test network that tools/netbed built around
// them, and small blocking UDP helpers (the tests need no event loop for a request and answer).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMap>
#include <QNetworkDatagram>
#include <QString>
#include <QStringList>
#include <QUdpSocket>
#include <QtGlobal>

#include <arpa/inet.h>

#include <optional>
#include <vector>

namespace kestrova::testing {

struct TestBed {
    QString nmsIp;
    QString absentIp;
    QStringList elementIps;  // the default bed: encoder first, decoder second
    QStringList elementMacs; // "02:4B:56:00:00:0B"
    quint16 controlPort = 2990;

    QString encoderIp() const { return elementIps.value(0); }
    QString decoderIp() const { return elementIps.value(1); }
};

// The bed from netbed's variables, or nullopt when the test runs outside it.
inline std::optional<TestBed> testBed() {
    if (qEnvironmentVariable("KESTROVA_NETBED") != QLatin1String("1")) {
        return std::nullopt;
    }
    TestBed bed;
    bed.nmsIp = qEnvironmentVariable("KESTROVA_NMS_IP");
    bed.absentIp = qEnvironmentVariable("KESTROVA_ABSENT_IP");
    bed.elementIps = qEnvironmentVariable("KESTROVA_ELEMENT_IPS").split(QLatin1Char(' '));
    bed.elementMacs = qEnvironmentVariable("KESTROVA_ELEMENT_MACS").split(QLatin1Char(' '));
    bed.controlPort =
        static_cast<quint16>(qEnvironmentVariableIntValue("KESTROVA_ELEMENT_CONTROL_PORT"));
    return bed;
}

// An IPv4 address as inet_addr gives it (network byte order).
inline quint32 networkOrder(const QString& address) {
    return static_cast<quint32>(inet_addr(address.toLatin1().constData()));
}

inline const std::uint8_t* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const std::uint8_t*>(data.constData());
}

inline QByteArray fromHex(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Every datagram that arrives on the socket within the time (after the first, the wait goes on
// only while more keep arriving within settleMs).
inline std::vector<QNetworkDatagram> receive(QUdpSocket& socket, int timeoutMs,
                                             int settleMs = 200) {
    std::vector<QNetworkDatagram> datagrams;
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const int wait = datagrams.empty()
                             ? static_cast<int>(deadline.remainingTime())
                             : std::min<int>(settleMs, static_cast<int>(deadline.remainingTime()));
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(wait)) {
            if (!datagrams.empty()) {
                break;
            }
            continue;
        }
        while (socket.hasPendingDatagrams()) {
            datagrams.push_back(socket.receiveDatagram());
        }
    }
    return datagrams;
}

// Sends a request from a fresh socket and returns the first answer, or an empty array.
inline QByteArray request(const QString& host, quint16 port, const QByteArray& payload,
                          int timeoutMs = 2000) {
    QUdpSocket socket;
    socket.bind(QHostAddress::AnyIPv4, 0);
    socket.writeDatagram(payload, QHostAddress(host), port);
    const auto answers = receive(socket, timeoutMs, 0);
    return answers.empty() ? QByteArray() : answers.front().data();
}

// A command on an emulator's test control channel and its answer.
inline QString controlElement(const TestBed& bed, const QString& elementIp,
                              const QString& command) {
    return QString::fromLatin1(request(elementIp, bed.controlPort, command.toLatin1()));
}

// "key=value" lines as a map.
inline QMap<QString, QString> keyValues(const QString& text) {
    QMap<QString, QString> values;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0) {
            values.insert(line.left(equals), line.mid(equals + 1));
        }
    }
    return values;
}

} // namespace kestrova::testing
