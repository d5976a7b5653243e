#pragma once

// What the network tests know about the namespaced test network that tools/netbed built around
// them (the bed itself: support/netbed_environment.h), and small blocking UDP helpers (the tests
// need no event loop for a request and answer).

#include "protocol/core/feedback_record.h"
#include "support/netbed_environment.h"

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

// A feedback record as the program decodes it.
inline FeedbackRecord decodedFeedback(const QByteArray& datagram) {
    FeedbackRecord record;
    Decode_Feedback(record, bytesOf(datagram), static_cast<std::size_t>(datagram.size()));
    return record;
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
