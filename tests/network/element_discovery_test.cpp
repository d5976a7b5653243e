// Paging in the test network: both emulated elements answer the broadcast, their records decode
// with the program's own decoder, and the ARP layer finds each element's MAC address.

#include "test_bed.h"

#include "support/fake_network.h"

#include "platform/arp_resolver.h"
#include "platform/core/ping_status.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/feedback_record.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <array>
#include <cstdint>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The default bed's records, byte for byte.
const char* const kEncoderRecord = "0A 4D 00 0B FF FF FF 00 0A 4D 00 01 EF FF FF EF 00 01 01"
                                   "53 54 55 44 49 4F 20 20 20 20 20 20 20 20 20 20"
                                   "01 00 00 03 E9 03 31 00 0A 00";
const char* const kDecoderRecord = "0A 4D 00 0C FF FF FF 00 0A 4D 00 01 EF FF FF EF 00 01 01"
                                   "54 58 20 53 49 54 45 20 20 20 20 20 20 20 20 20"
                                   "02 00 00 07 D2 FF 03 05 01 0A 00 25 2B 00 00 00 00 00 00";

// An entry the elements' own traffic left stale is checked again by the kernel first.
constexpr int kStaleCheckMs = 7000;

QString macText(const std::array<quint8, 6>& bytes) {
    return QString::fromStdString(FormatMacText(bytes.data(), bytes.size(), ":"));
}

std::array<quint8, 6> macBytes(const QString& text) {
    std::array<quint8, 6> bytes{};
    const QStringList pairs = text.split(QLatin1Char(':'));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<quint8>(pairs[static_cast<qsizetype>(i)].toUInt(nullptr, 16));
    }
    return bytes;
}

// The neighbour entry of the address set to `mac`, stale, and left long enough to be no longer
// news from the neighbour itself; false where the table cannot be changed.
bool makeStale(const QString& address, const QString& mac) {
    if (QProcess::execute(QStringLiteral("ip"), {QStringLiteral("neigh"), QStringLiteral("replace"),
                                                 address, QStringLiteral("lladdr"), mac,
                                                 QStringLiteral("dev"), QStringLiteral("eth0"),
                                                 QStringLiteral("nud"), QStringLiteral("stale")}) !=
        0) {
        return false;
    }
    QTest::qWait(3500);
    return true;
}

// While it lives, this process acts without CAP_NET_RAW (as a user the program was not given
// it to): packet sockets are refused. The capability stays permitted and comes back after.
class WithoutRawSockets {
public:
    WithoutRawSockets() { m_lowered = setEffective(false); }
    ~WithoutRawSockets() {
        if (m_lowered) {
            setEffective(true);
        }
    }
    WithoutRawSockets(const WithoutRawSockets&) = delete;
    WithoutRawSockets& operator=(const WithoutRawSockets&) = delete;
    bool lowered() const { return m_lowered; }

private:
    static bool setEffective(bool raised) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        std::array<__user_cap_data_struct, 2> data{};
        if (::syscall(SYS_capget, &header, data.data()) != 0) {
            return false;
        }
        const std::uint32_t bit = 1u << CAP_NET_RAW;
        if ((data[0].permitted & bit) == 0) {
            return false;
        }
        data[0].effective = raised ? (data[0].effective | bit) : (data[0].effective & ~bit);
        return ::syscall(SYS_capset, &header, data.data()) == 0;
    }

    bool m_lowered = false;
};

} // namespace

// The bed and m_nms, bound to the NMS endpoint's port, come from NetbedTest.
class ElementDiscoveryTest : public NetbedTest {
    Q_OBJECT

public:
    ElementDiscoveryTest() : NetbedTest(NMS_UDP_PORT) {}

private:
    // The paging request broadcast from the NMS endpoint; the answers by sender address.
    QMap<QString, QList<QByteArray>> page(int timeoutMs = 3000) {
        const QByteArray request(kPagingRequest.data(),
                                 static_cast<qsizetype>(kPagingRequest.size()));
        m_nms.writeDatagram(request, QHostAddress(QString::fromLatin1(kPagingBroadcastAddress)),
                            PAGING_UDP_PORT);
        QMap<QString, QList<QByteArray>> answers;
        for (const QNetworkDatagram& datagram : receive(m_nms, timeoutMs, 500)) {
            answers[datagram.senderAddress().toString()].append(datagram.data());
        }
        return answers;
    }

private Q_SLOTS:
    void bothElementsAnswerThePagingRequest() {
        const auto answers = page();
        QCOMPARE(answers.size(), 2);
        const QByteArray encoder = answers.value(m_bed->encoderIp()).value(0);
        const QByteArray decoder = answers.value(m_bed->decoderIp()).value(0);
        QCOMPARE(encoder.toHex(' ').toUpper(), fromHex(kEncoderRecord).toHex(' ').toUpper());
        QCOMPARE(decoder.toHex(' ').toUpper(), fromHex(kDecoderRecord).toHex(' ').toUpper());

        const FeedbackRecord studio = decodedFeedback(encoder);
        QCOMPARE(Check_Feedback(studio), std::nullopt);
        QCOMPARE(studio.UDP_Response_IP, m_bed->encoderIp().toStdString());
        QCOMPARE(studio.UDP_Response_Name, std::string("STUDIO          "));
        QCOMPARE(studio.UDP_Response_Role, 1);
        QCOMPARE(studio.UDP_Response_Serial, 1001);
        QCOMPARE(versionText(studio), std::string("3.49"));
        QCOMPARE(studio.UDP_Response_TX_Type, 1);

        const FeedbackRecord site = decodedFeedback(decoder);
        QCOMPARE(Check_Feedback(site), std::nullopt);
        QCOMPARE(site.UDP_Response_IP, m_bed->decoderIp().toStdString());
        QCOMPARE(site.UDP_Response_Name, std::string("TX SITE         "));
        QCOMPARE(site.UDP_Response_Role, 2);
        QCOMPARE(site.UDP_Response_Serial, 2002);
        QCOMPARE(versionText(site), std::string("3.5"));
        QCOMPARE(site.UDP_Response_SFN, 1);
        QCOMPARE(site.UDP_Response_Atten, 255);
        QCOMPARE(site.UDP_Response_SilDet_Level, 37);
        QCOMPARE(site.UDP_Response_SilDet_Time, 43);
    }

    void arpGivesEachElementsMac() {
        const auto arp = createSystemArpResolver();
        for (qsizetype i = 0; i < m_bed->elementIps.size(); ++i) {
            const ArpAnswer answer =
                resolveAndWait(*arp, networkOrder(m_bed->elementIps[i]), kStaleCheckMs);
            QCOMPARE(answer.result, 0);
            QCOMPARE(answer.length, 6u);
            QCOMPARE(macText(answer.hardware), m_bed->elementMacs[i]);
        }
    }

    void arpAsksForANeighbourTheTableDoesNotHold() {
        if (QProcess::execute(QStringLiteral("ip"),
                              {QStringLiteral("-4"), QStringLiteral("neigh"),
                               QStringLiteral("flush"), QStringLiteral("all")}) != 0) {
            QSKIP("the neighbour table cannot be flushed here");
        }
        QFile table(QStringLiteral("/proc/net/arp"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        QVERIFY(!table.readAll().contains(m_bed->decoderIp().toLatin1() + ' '));

        const auto arp = createSystemArpResolver();
        const ArpAnswer answer =
            resolveAndWait(*arp, networkOrder(m_bed->decoderIp()), kStaleCheckMs);
        QCOMPARE(answer.result, 0);
        QCOMPARE(macText(answer.hardware), m_bed->elementMacs[1]);
    }

    void arpFailsForAnAbsentAddress() {
        const auto arp = createSystemArpResolver();
        const ArpAnswer absent = resolveAndWait(*arp, networkOrder(m_bed->absentIp));
        QVERIFY(absent.result != 0);
        QCOMPARE(absent.length, 0u);
        QVERIFY(resolveAndWait(*arp, 0).result != 0); // "0.0.0.0" is nobody
    }

    // A neighbour entry the kernel has not confirmed lately (an element replaced by another at
    // the same address, or gone) is checked again before its hardware address is used.
    void arpChecksAStaleEntryAgain_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("nobody at the address any more") << false;
        QTest::newRow("another device at the address") << true;
    }
    void arpChecksAStaleEntryAgain() {
        QFETCH(bool, present);
        const QString address = present ? m_bed->decoderIp() : m_bed->absentIp;
        const QString oldMac = QStringLiteral("02:de:ad:00:00:01");
        if (!makeStale(address, oldMac)) {
            QSKIP("the neighbour table cannot be changed here");
        }
        const auto arp = createSystemArpResolver();
        const ArpAnswer answer = resolveAndWait(*arp, networkOrder(address), 12000);
        if (present) {
            QCOMPARE(answer.result, 0);
            QCOMPARE(macText(answer.hardware), m_bed->elementMacs[1]);
        } else {
            QVERIFY(answer.result != 0);
        }
    }

    // A stale entry holding the element's stored address, after the element answered an echo:
    // without the right to ask the element ourselves it is taken at once rather than after the
    // kernel's 5 s; with that right a replaced device is still found by our own request.
    void aStaleEntryWithTheStoredAddressIsTrusted_data() {
        QTest::addColumn<bool>("rawSockets");
        QTest::newRow("without CAP_NET_RAW: the stored element's entry") << false;
        QTest::newRow("with CAP_NET_RAW: a replaced element") << true;
    }
    void aStaleEntryWithTheStoredAddressIsTrusted() {
        QFETCH(bool, rawSockets);
        const QString address = m_bed->decoderIp();
        const QString decoderMac = m_bed->elementMacs[1];
        // Without the right the entry holds the element's own address; with it, a device that
        // is gone, which our own ARP request finds replaced.
        const QString entryMac = rawSockets ? QStringLiteral("02:DE:AD:00:00:01") : decoderMac;
        if (!makeStale(address, entryMac)) {
            QSKIP("the neighbour table cannot be changed here");
        }
        // Whatever happens, the next cases find the decoder's entry its own again.
        const auto restore = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("ip"),
                              {QStringLiteral("neigh"), QStringLiteral("del"), address,
                               QStringLiteral("dev"), QStringLiteral("eth0")});
        });
        const auto arp = createSystemArpResolver();
        std::optional<WithoutRawSockets> unprivileged;
        if (!rawSockets) {
            unprivileged.emplace();
            if (!unprivileged->lowered()) {
                QSKIP("CAP_NET_RAW cannot be lowered here");
            }
        }
        // Well within the kernel's own check of the entry (5 s).
        ArpAnswer answer;
        bool done = false;
        arp->resolveExpecting(networkOrder(address), 2500, macBytes(entryMac), nullptr,
                              [&](const ArpAnswer& given) {
                                  answer = given;
                                  done = true;
                              });
        QVERIFY(QTest::qWaitFor([&] { return done; }, 3000));
        QCOMPARE(answer.result, 0);
        QCOMPARE(macText(answer.hardware), decoderMac);
    }

    // The emulator's record faults, set through its test control channel, as the NMS sees them.
    void recordFaults_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("reset");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("checkMessage");
        const QString corrupted = QStringLiteral("\rFeedback is corrupted.");
        QTest::newRow("duplicate") << "duplicate=1"
                                   << "duplicate=0" << 2 << 45 << QString();
        QTest::newRow("short record") << "short-record=40"
                                      << "short-record=-1" << 1 << 40 << QString();
        QTest::newRow("bad role") << "bad-role=1"
                                  << "bad-role=0" << 1 << 45
                                  << "An error occured while retrieving 'Element Type':" +
                                         corrupted;
        QTest::newRow("bad serial")
            << "bad-serial=1"
            << "bad-serial=0" << 1 << 45
            << "An error occured while retrieving 'Serial Number':" + corrupted;
        QTest::newRow("corrupt record")
            << "corrupt-record=1"
            << "corrupt-record=0" << 1 << 45
            << "An error occured while retrieving 'Audio Input':" + corrupted;
        QTest::newRow("silent") << "silent=1"
                                << "silent=0" << 0 << 0 << QString();
        QTest::newRow("everything lost") << "drop-rate=1"
                                         << "drop-rate=0" << 0 << 0 << QString();
    }

    void recordFaults() {
        QFETCH(QString, setting);
        QFETCH(QString, reset);
        QFETCH(int, records);
        QFETCH(int, length);
        QFETCH(QString, checkMessage);
        const QString encoder = m_bed->encoderIp();
        QCOMPARE(controlElement(*m_bed, encoder, "SET " + setting), QStringLiteral("OK"));
        const auto answers = page(1500).value(encoder);
        QCOMPARE(controlElement(*m_bed, encoder, "SET " + reset), QStringLiteral("OK"));

        QCOMPARE(answers.size(), records);
        if (records == 0) {
            return;
        }
        QCOMPARE(answers.front().size(), length);
        const auto message = Check_Feedback(decodedFeedback(answers.front()));
        QCOMPARE(QString::fromStdString(message.value_or("")), checkMessage);
    }

    void aDelayedAnswerComesLate() {
        const QString encoder = m_bed->encoderIp();
        QCOMPARE(controlElement(*m_bed, encoder, "SET answer-delay-ms=1500"), QStringLiteral("OK"));
        QElapsedTimer clock;
        clock.start();
        QMap<QString, QList<QByteArray>> answers = page(1000);
        QVERIFY(!answers.contains(encoder));
        QVERIFY(answers.contains(m_bed->decoderIp()));
        const auto late = receive(m_nms, 3000, 0);
        QCOMPARE(controlElement(*m_bed, encoder, "SET answer-delay-ms=0"), QStringLiteral("OK"));
        QCOMPARE(late.size(), size_t{1});
        QCOMPARE(late.front().senderAddress().toString(), encoder);
        QVERIFY(clock.elapsed() >= 1500);
    }

    void theControlChannelCountsRequests() {
        const QString decoder = m_bed->decoderIp();
        QCOMPARE(controlElement(*m_bed, decoder, QStringLiteral("RESET received")),
                 QStringLiteral("OK"));
        page(1000);
        page(1000);
        const auto received = receivedBy(decoder);
        QCOMPARE(received.value("paging"), QStringLiteral("2"));
        QCOMPARE(received.value("config"), QStringLiteral("0"));
        QVERIFY(controlElement(*m_bed, decoder, "SET address=1.2.3.4").startsWith("ERROR: "));
        QVERIFY(controlElement(*m_bed, decoder, "SET atten=256").startsWith("ERROR: "));
    }
};

QTEST_GUILESS_MAIN(ElementDiscoveryTest)
#include "element_discovery_test.moc"
