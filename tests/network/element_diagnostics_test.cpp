// The diagnostics protocol in the test network: statistics records whose counters move and
// reset, and the set-delay command reflected in the next record.

#include "test_bed.h"

#include "protocol/core/diag_protocol.h"
#include "protocol/core/element_commands.h"

#include <QSet>
#include <QTest>
#include <QThread>

using namespace kestrova;
using namespace kestrova::testing;

// The bed and m_nms, bound to port 2978 of the NMS address, come from NetbedTest.
class ElementDiagnosticsTest : public NetbedTest {
    Q_OBJECT

public:
    ElementDiagnosticsTest() : NetbedTest(DIAG_UDP_PORT) {}

private:
    // Only the first answer is used. With no answer in time the result is an empty array, which
    // fails a check of the record's size.
    QByteArray ask(const QString& element, const QByteArray& request) {
        m_nms.writeDatagram(request, QHostAddress(element), DIAG_UDP_PORT);
        const auto answers = receive(m_nms, 2000, 0);
        return answers.empty() ? QByteArray() : answers.front().data();
    }

    // Returns only after the element has replied on the control channel, so a following ask() or a
    // look at the received commands sees the effect of this one.
    void tell(const QString& element, const QByteArray& command) {
        m_nms.writeDatagram(command, QHostAddress(element), DIAG_UDP_PORT);
        // Nothing answers; the emulator's control channel shows when it has been handled.
        controlElement(*m_bed, element, QStringLiteral("PING"));
    }

    // The record's real size goes along with the offset, so the decoder knows how many bytes it
    // was given.
    static std::int32_t field(const QByteArray& record, std::size_t offset) {
        return decodeDiagField(bytesOf(record), static_cast<std::size_t>(record.size()), offset);
    }

private Q_SLOTS:
    void bothRequestsGiveTheRecord() {
        // Both requests are tried on the encoder and the decoder, as the record has the same 61
        // bytes for either role.
        for (const QString& element : m_bed->elementIps) {
            QCOMPARE(ask(element, "GetStats").size(), 61);
            QCOMPARE(ask(element, "GetDel").size(), 61);
        }
    }

    void countersMoveAndReset() {
        const QString decoder = m_bed->decoderIp();
        const QByteArray first = ask(decoder, "GetStats");
        // Gives the counters time to move; without the pause the two records could be equal and
        // the strict comparisons below would fail.
        QThread::msleep(300);
        const QByteArray later = ask(decoder, "GetStats");
        QVERIFY(field(later, Rx_Audio_Frames_OK) > field(first, Rx_Audio_Frames_OK));
        QVERIFY(field(later, Rx_Frames_OK) > field(first, Rx_Frames_OK));
        QVERIFY(field(later, PTP_Sync_OK) > 0); // the decoder of the bed runs SFN

        tell(decoder, "RstStats");
        const QByteArray reset = ask(decoder, "GetStats");
        // Compared with the earlier value and not with zero, because the decoder goes on counting
        // between the reset and this request.
        QVERIFY(field(reset, Rx_Audio_Frames_OK) < field(later, Rx_Audio_Frames_OK));

        // The encoder receives no audio and, without SFN, no PTP.
        const QByteArray encoder = ask(m_bed->encoderIp(), "GetStats");
        QVERIFY(field(encoder, Tx_Frames_OK) > 0);
        QCOMPARE(field(encoder, Rx_Audio_Frames_OK), 0);
        QCOMPARE(field(encoder, PTP_Sync_OK), 0);
    }

    void theSetDelayCommandShowsInTheRecord() {
        const QString decoder = m_bed->decoderIp();
        // The delay is sent with its high byte first: 00 00 3A 98 is 15000. The last byte, 01,
        // turns the auto servo on.
        const QByteArray literal = fromHex("53 00 00 3A 98 01");
        tell(decoder, literal);
        QByteArray record = ask(decoder, "GetDel");
        QCOMPARE(field(record, Additional_Latency), 15000);
        QCOMPARE(decodeAutoServo(bytesOf(record), 61), 1);
        // The correction is non-zero only while the auto servo is on; the second half of the test
        // turns it off and expects exactly 0.
        QVERIFY(field(record, PTP_Auto_Servo_Correction) != 0);
        const auto received = keyValues(controlElement(*m_bed, decoder, "GET received"));
        QCOMPARE(received.value("last-setdelay"), QStringLiteral("5300003A9801"));

        // 2500000 is 00 26 25 A0 in hex, so it needs more than two bytes. A delay cut to 16 bits
        // would come back as 9632, which the smaller value above could not reveal.
        const auto command = setDelayCommand(2500000, false);
        tell(decoder, QByteArray(reinterpret_cast<const char*>(command.data()), 6));
        record = ask(decoder, "GetDel");
        QCOMPARE(field(record, Additional_Latency), 2500000);
        QCOMPARE(decodeAutoServo(bytesOf(record), 61), 0);
        QCOMPARE(field(record, PTP_Auto_Servo_Correction), 0);
    }

    void theMeasuredLatencyJitters() {
        // A set keeps equal values once, so more than one entry at the end means that the average
        // changed at least once. Six records are taken because two neighbouring ones may happen to
        // agree.
        QSet<std::int32_t> averages;
        for (int i = 0; i < 6; ++i) {
            const QByteArray record = ask(m_bed->decoderIp(), "GetDel");
            const std::int32_t average = field(record, PTP_Propagation_Delay_Average);
            // Each record has to be consistent in itself, with the average between its own minimum
            // and maximum; equality is allowed at both ends.
            QVERIFY(field(record, PTP_Propagation_Delay_Minimum) <= average);
            QVERIFY(average <= field(record, PTP_Propagation_Delay_Maximum));
            averages.insert(average);
        }
        QVERIFY(averages.size() > 1);
    }
};

QTEST_GUILESS_MAIN(ElementDiagnosticsTest)
#include "element_diagnostics_test.moc"
