// The echo through the system's ping program (for hosts that allow no ICMP socket to the user),
// played here by a stand-in on PATH that answers as iputils ping does: it reports a time only
// for a request that carries its time stamp (16 bytes of data or more), and takes its time.
#include "support/fake_network.h"

#include "platform/icmp_echo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

constexpr const char* kStandIn = R"(#!/bin/sh
size=56
while [ $# -gt 1 ]; do
    [ "$1" = "-s" ] && size=$2
    shift
done
sleep 0.3
if [ "$size" -ge 16 ]; then
    echo "24 bytes from $1: icmp_seq=1 ttl=64 time=1.25 ms"
else
    echo "13 bytes from $1: icmp_seq=1 ttl=64"
fi
exit 0
)";

} // namespace

class SystemPingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsTheTimePingMeasured() {
        QTemporaryDir folder;
        QFile script(folder.filePath(QStringLiteral("ping")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(kStandIn);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", folder.path().toLocal8Bit() + ':' + path);
        qputenv("KESTROVA_ICMP_METHOD", "program");
        const auto icmp = createSystemIcmpEcho();
        const EchoResult result =
            echoAndWait(*icmp, networkOrder(QStringLiteral("127.0.0.2")), 3000);
        qputenv("PATH", path);
        qunsetenv("KESTROVA_ICMP_METHOD");
        QCOMPARE(result.status, 0);
        // 1.25 ms as ping printed it, not the 300 ms the program ran.
        QCOMPARE(result.roundTripMs, 1u);
    }
};

QTEST_GUILESS_MAIN(SystemPingTest)
#include "system_ping_test.moc"
