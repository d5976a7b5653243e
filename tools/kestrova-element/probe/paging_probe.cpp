// Times discovery as the program does it: one paging broadcast from the NMS endpoint, then for
// every record as it is read, the record is decoded and the sender's MAC address resolved with
// the system ARP layer, one after the other on one thread. Runs inside tools/netbed; started by
// tools/bench-paging.

#include "diagnostics/core/ping_status.h"
#include "platform/arp_resolver.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/feedback_record.h"
#include "support/fake_network.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QMap>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPagingWaitMs = 3000;

struct Round {
    int records = 0;
    int macs = 0;
    int wrongMacs = 0;
    qint64 lastRecordMs = -1;
    qint64 lastMacMs = -1;
};

// One paging round: returns when every expected element is resolved or the wait is over.
Round runRound(QUdpSocket& nms, const QMap<QString, QString>& expectedMacs) {
    Round round;
    QSet<QString> resolved;
    const auto arp = kestrova::createSystemArpResolver();
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer wait;
    wait.setSingleShot(true);
    QObject::connect(&wait, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto connection = QObject::connect(&nms, &QUdpSocket::readyRead, &loop, [&] {
        while (nms.hasPendingDatagrams()) {
            const QByteArray data = nms.receiveDatagram().data();
            kestrova::FeedbackRecord record;
            kestrova::Decode_Feedback(record, reinterpret_cast<const std::uint8_t*>(data.data()),
                                      static_cast<std::size_t>(data.size()));
            ++round.records;
            round.lastRecordMs = clock.elapsed();
            const QString ip = QString::fromStdString(record.UDP_Response_IP);
            const quint32 destination = static_cast<quint32>(inet_addr(ip.toLatin1().constData()));
            const kestrova::ArpAnswer answer = kestrova::testing::resolveAndWait(*arp, destination);
            if (answer.result == 0) {
                const QString mac = QString::fromStdString(
                    kestrova::FormatMacText(answer.hardware.data(), answer.length, ":"));
                if (mac == expectedMacs.value(ip)) {
                    resolved.insert(ip);
                    ++round.macs;
                    round.lastMacMs = clock.elapsed();
                } else {
                    ++round.wrongMacs;
                }
            }
            if (resolved.size() == expectedMacs.size()) {
                loop.quit();
            }
        }
    });
    const QByteArray request(kestrova::kPagingRequest.data(),
                             static_cast<qsizetype>(kestrova::kPagingRequest.size()));
    clock.start();
    wait.start(kPagingWaitMs);
    nms.writeDatagram(request, QHostAddress(QString::fromLatin1(kestrova::kPagingBroadcastAddress)),
                      kestrova::PAGING_UDP_PORT);
    loop.exec();
    QObject::disconnect(connection);
    return round;
}

double ratio(qint64 ms) {
    return static_cast<double>(ms) / kPagingWaitMs;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int rounds = arguments.size() > 1 ? arguments[1].toInt() : 5;
    const QStringList ips = qEnvironmentVariable("KESTROVA_ELEMENT_IPS").split(QLatin1Char(' '));
    const QStringList macs = qEnvironmentVariable("KESTROVA_ELEMENT_MACS").split(QLatin1Char(' '));
    if (qEnvironmentVariable("KESTROVA_NETBED") != QLatin1String("1") || rounds < 1) {
        std::fprintf(stderr, "usage: tools/bench-paging (runs this inside tools/netbed)\n");
        return 2;
    }
    QMap<QString, QString> expected;
    for (qsizetype i = 0; i < ips.size(); ++i) {
        expected.insert(ips[i], macs.value(i));
    }
    QUdpSocket nms;
    if (!nms.bind(QHostAddress(qEnvironmentVariable("KESTROVA_NMS_IP")), kestrova::NMS_UDP_PORT)) {
        std::fprintf(stderr, "cannot bind port 2976: %s\n", qPrintable(nms.errorString()));
        return 1;
    }
    std::printf("%lld elements, paging wait %d ms, %d rounds (neighbour table emptied first)\n",
                static_cast<long long>(expected.size()), kPagingWaitMs, rounds);
    std::printf("round  records  MACs  last record ms (ratio)  last MAC ms (ratio)\n");
    std::vector<qint64> recordTimes;
    std::vector<qint64> macTimes;
    bool complete = true;
    for (int r = 1; r <= rounds; ++r) {
        // A cold table, as on a workstation that has not talked to the elements yet.
        QProcess::execute(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("neigh"),
                                                 QStringLiteral("flush"), QStringLiteral("all")});
        const Round round = runRound(nms, expected);
        std::printf("%5d  %7d  %4d  %14lld (%.3f)  %11lld (%.3f)%s\n", r, round.records, round.macs,
                    static_cast<long long>(round.lastRecordMs), ratio(round.lastRecordMs),
                    static_cast<long long>(round.lastMacMs), ratio(round.lastMacMs),
                    round.wrongMacs ? "  wrong MACs!" : "");
        complete = complete && round.macs == expected.size() && round.records == expected.size();
        recordTimes.push_back(round.lastRecordMs);
        macTimes.push_back(round.lastMacMs);
        QThread::msleep(300); // late duplicates and ARP traffic settle between rounds
        while (nms.hasPendingDatagrams()) {
            nms.receiveDatagram();
        }
    }
    std::sort(recordTimes.begin(), recordTimes.end());
    std::sort(macTimes.begin(), macTimes.end());
    const std::size_t middle = recordTimes.size() / 2;
    std::printf("median: all records after %lld ms (%.3f of the wait), all MACs after %lld ms "
                "(%.3f)\n",
                static_cast<long long>(recordTimes[middle]), ratio(recordTimes[middle]),
                static_cast<long long>(macTimes[middle]), ratio(macTimes[middle]));
    std::printf("worst:  all records after %lld ms (%.3f of the wait), all MACs after %lld ms "
                "(%.3f)\n",
                static_cast<long long>(recordTimes.back()), ratio(recordTimes.back()),
                static_cast<long long>(macTimes.back()), ratio(macTimes.back()));
    if (!complete) {
        std::printf("NOT COMPLETE: some elements were not received or resolved within the wait\n");
        return 1;
    }
    return 0;
}
