// Configuration and attenuation commands in the test network: the emulated elements apply what
// the program sends and answer with their new settings, from their new address when it changed.

#include "test_bed.h"

#include "support/fake_network.h"

#include "platform/arp_resolver.h"
#include "platform/core/ping_status.h"
#include "platform/icmp_echo.h"
#include "protocol/core/config_command.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/feedback_record.h"

#include <QTest>

#include <array>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The decoder form for 192.168.1.20 with the name STUDIO, buffer 10, threshold 37, timeout 43.
const char* const kDecoderCommand = "C0 A8 01 14 FF FF FF 00 C0 A8 01 01 EF FF FF EF 00 01 01 00"
                                    "53 54 55 44 49 4F 20 20 20 20 20 20 20 20 20 20"
                                    "0A 00 25 2B 00";
// The long encoder form: unicast to the decoder, analog left/right, name STUDIO B, low latency.
const char* const kEncoderCommand = "0A 4D 00 0B FF FF FF 00 0A 4D 00 01 0A 4D 00 0C 01 00 00 00"
                                    "53 54 55 44 49 4F 20 42 20 20 20 20 20 20 20 20"
                                    "01 01";

// The bytes are copied, so the result stays valid after the vector is gone; one caller passes a
// temporary.
QByteArray toBytes(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

} // namespace

// The bed and m_nms, bound to the NMS endpoint's port, come from NetbedTest.
class ElementConfigTest : public NetbedTest {
    Q_OBJECT

public:
    ElementConfigTest() : NetbedTest(NMS_UDP_PORT) {}

private:
    // Sends from the NMS endpoint and collects the answers that reach it.
    std::vector<QNetworkDatagram> exchange(const QString& host, quint16 port,
                                           const QByteArray& payload, int timeoutMs = 2000) {
        // Nothing is filtered by sender, since an element may answer from a new address. The
        // result is empty when no answer comes, which the tests for silent commands rely on.
        m_nms.writeDatagram(payload, QHostAddress(host), port);
        return receive(m_nms, timeoutMs, 300);
    }

    // Pages a single element by unicast and decodes its answer, which shows its current settings
    // without changing them. When no datagram from that address arrives, the result is a default
    // FeedbackRecord, so callers should compare a value that differs from the default.
    FeedbackRecord pageOne(const QString& element) {
        const QByteArray request(kPagingRequest.data(),
                                 static_cast<qsizetype>(kPagingRequest.size()));
        for (const QNetworkDatagram& datagram : exchange(element, PAGING_UDP_PORT, request)) {
            if (datagram.senderAddress().toString() == element) {
                return decodedFeedback(datagram.data());
            }
        }
        return {};
    }

private Q_SLOTS:
    void theEncoderAppliesTheLongForm() {
        ConfigView view;
        view.ip = m_bed->encoderIp().toStdString();
        view.mask = "255.255.255.0";
        view.gw = "10.77.0.1";
        view.remote = m_bed->decoderIp().toStdString();
        view.audioInput = 1;
        view.audioType = 0;
        view.txType = 0;
        // Lower case on purpose: the expected bytes hold STUDIO B in capitals, filled with spaces
        // to 16 bytes, so the builder has to do both.
        view.name = "Studio b";
        view.lowLatency = true;
        // The program's own builder is checked against the literal bytes before anything is sent,
        // so a wrong layout is not mistaken for a fault of the emulated element.
        const QByteArray command = toBytes(buildConfigCommand(ConfigForm::EncoderLong, view));
        QCOMPARE(command.toHex(' ').toUpper(), fromHex(kEncoderCommand).toHex(' ').toUpper());

        const auto answers = exchange(m_bed->encoderIp(), NMS_UDP_PORT, command);
        QCOMPARE(answers.size(), size_t{1});
        QCOMPARE(answers.front().senderPort(), NMS_UDP_PORT);
        // An encoder's record has 45 bytes: 19 for the addresses and audio settings, 16 for the
        // name and 10 for the rest. A decoder's has 54.
        QCOMPARE(answers.front().data().size(), 45);
        const FeedbackRecord record = decodedFeedback(answers.front().data());
        // Check_Feedback gives a message for a record it rejects, and no value for one it accepts.
        QCOMPARE(Check_Feedback(record), std::nullopt);
        QCOMPARE(record.UDP_Response_IP, m_bed->encoderIp().toStdString());
        QCOMPARE(record.UDP_Response_Remote_IP, m_bed->decoderIp().toStdString());
        QCOMPARE(record.UDP_Response_Audio_Input, 1);
        QCOMPARE(record.UDP_Response_Audio_Type, 0);
        QCOMPARE(record.UDP_Response_TX_Type, 0);
        QCOMPARE(record.UDP_Response_Name, std::string("STUDIO B        "));
        QCOMPARE(record.UDP_Response_Low_Latency, 1);
        // The command carries no serial number, so this shows that the element kept its identity
        // while taking the new settings.
        QCOMPARE(record.UDP_Response_Serial, 1001);

        const auto received = receivedBy(m_bed->encoderIp());
        QCOMPARE(received.value("config"), QStringLiteral("1"));
        // The emulator reports the last command as capital hex without spaces, so the literal
        // bytes are brought to that form before comparing.
        QCOMPARE(received.value("last-config"), QString::fromLatin1(command.toHex().toUpper()));
    }

    void aCommandOfAnotherLengthIsIgnored() {
        // 39 bytes fit neither the 38 of the long encoder form nor the 41 of the decoder form. The
        // wait is shorter than usual because silence is the expected result.
        QVERIFY(exchange(m_bed->encoderIp(), NMS_UDP_PORT, QByteArray(39, '\0'), 800).empty());
        const auto received = receivedBy(m_bed->encoderIp());
        // Silence alone could also mean a lost datagram; this count shows that the command arrived
        // and was turned down.
        QCOMPARE(received.value("config-ignored"), QStringLiteral("1"));
    }

    void theDecoderAppliesAttenuationAtOnce() {
        // 200 is C8 in hex, followed by a zero byte.
        const QByteArray command = fromHex("C8 00");
        const auto step = attenuationCommand(200);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(step.data()), 2), command);
        QVERIFY(exchange(m_bed->decoderIp(), CONTROL_UDP_PORT, command, 500).empty());
        const auto received = receivedBy(m_bed->decoderIp());
        QCOMPARE(received.value("atten"), QStringLiteral("1"));
        QCOMPARE(received.value("last-atten"), QStringLiteral("200"));
        // The command itself gets no answer, so the new value is read back from a paging record.
        QCOMPARE(pageOne(m_bed->decoderIp()).UDP_Response_Atten, 200);
    }

    // The element is not moved back at the end. Qt Test runs the cases in the order of their
    // declaration, so one added after this must not count on finding the decoder at decoderIp()
    // unless the bed has been set up again.
    void theDecoderMovesToTheAddressItIsGiven() {
        const QString moved = QStringLiteral("192.168.1.20");
        const QByteArray command = fromHex(kDecoderCommand);
        QCOMPARE(command.size(), 41);
        const auto answers = exchange(m_bed->decoderIp(), NMS_UDP_PORT, command);
        QCOMPARE(answers.size(), size_t{1});
        // The answer already comes from the new address, the first four bytes of the command: C0
        // A8 01 14 is 192.168.1.20.
        QCOMPARE(answers.front().senderAddress().toString(), moved);
        QCOMPARE(answers.front().data().size(), 54);
        const FeedbackRecord record = decodedFeedback(answers.front().data());
        QCOMPARE(Check_Feedback(record), std::nullopt);
        QCOMPARE(record.UDP_Response_IP, moved.toStdString());
        QCOMPARE(record.UDP_Response_Mask, std::string("255.255.255.0"));
        QCOMPARE(record.UDP_Response_GW, std::string("192.168.1.1"));
        QCOMPARE(record.UDP_Response_Remote_IP, std::string("239.255.255.239"));
        QCOMPARE(record.UDP_Response_Name, std::string("STUDIO          "));
        QCOMPARE(record.UDP_Response_Role, 2);
        QCOMPARE(record.UDP_Response_SFN, 0);
        // The last five bytes of the command, 0A 00 25 2B 00, come back in these fields: buffer
        // 10, mode 0, level 37, time 43 and low latency 0.
        QCOMPARE(record.UDP_Response_Buffer, 10);
        QCOMPARE(record.UDP_Response_SilDet_Mode, 0);
        QCOMPARE(record.UDP_Response_SilDet_Level, 37);
        QCOMPARE(record.UDP_Response_SilDet_Time, 43);
        QCOMPARE(record.UDP_Response_Low_Latency, 0);

        // ARP and echo follow the element to its new address, as on a real element.
        const auto arp = createSystemArpResolver();
        const ArpAnswer answer = resolveAndWait(*arp, networkOrder(moved));
        QCOMPARE(answer.result, 0);
        // The same MAC under the new IP address shows that the decoder itself moved, and that no
        // other device is answering there.
        QCOMPARE(QString::fromStdString(FormatMacText(answer.hardware.data(), answer.length, ":")),
                 m_bed->elementMacs[1]);
        QCOMPARE(echoAndWait(*createSystemIcmpEcho(), networkOrder(moved), 3000).status, 0);
        const auto received = receivedBy(moved);
        QCOMPARE(received.value("last-config"), QString::fromLatin1(command.toHex().toUpper()));
    }
};

QTEST_GUILESS_MAIN(ElementConfigTest)
#include "element_config_test.moc"
