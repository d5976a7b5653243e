// The audio level monitor: polling while switched on, and each level report turned into the bar
// length and the dBFS reading.

#include "diagnostics/diagnostics_panel.h"
#include "diagnostics/level_bar.h"
#include "diagnostics/level_monitor.h"
#include "session/session.h"
#include "support/main_window_fixture.h"
#include "support/window_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString kEncoderMac = QStringLiteral("00:11:22:33:44:01");
const QString kElementAddress = QStringLiteral("127.0.0.42");
const QString kLocalAddress = QStringLiteral("127.0.0.41");

// A report of `length` zero bytes with 24-bit samples placed at the given byte offsets.
QByteArray report(int length, const QList<QPair<int, qint32>>& samples) {
    // Zero bytes are silence, so a report without samples reads as -oodBFS. Callers keep offset +
    // 2 below the length and use multiples of 3, because the monitor takes the bytes in groups of
    // three.
    QByteArray data(length, '\0');
    for (const auto& [offset, value] : samples) {
        // The mask keeps the low 24 bits of the two's complement value, which go out high byte
        // first: 4194304 (0x400000) becomes 40 00 00 and -1 becomes FF FF FF.
        const auto raw = static_cast<quint32>(value) & 0xFFFFFFu;
        data[offset] = static_cast<char>(raw >> 16);
        data[offset + 1] = static_cast<char>((raw >> 8) & 0xFF);
        data[offset + 2] = static_cast<char>(raw & 0xFF);
    }
    return data;
}

} // namespace

// Cases that call processLevelReport directly check the reading without the network;
// reportsArriveThroughTheEndpoint sends real datagrams instead. The fixtures are rebuilt for each
// case and each data row, so every one begins with polling off and an empty meter.
class LevelMonitorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void levelReport_data();
    void levelReport();
    void reportWhileStoppedShowsNothing();
    void toolbarStartsAndStopsPolling();
    void reportsArriveThroughTheEndpoint();
    void sliderSetsTheInterval();

private:
    std::unique_ptr<ControlPort> m_element;
    std::unique_ptr<MainWindowFixture> m_ew;
};

void LevelMonitorTest::init() {
    m_element = std::make_unique<ControlPort>();
    QVERIFY(m_element->bind(kElementAddress));
    // The stored ip must equal the address m_element is bound to, or the polls of the selected
    // encoder would not reach it.
    m_ew = std::make_unique<MainWindowFixture>(
        QStringLiteral("[001122334401]\nname=ENC\nip=127.0.0.42\nrole=1\n"));
    m_ew->w().session().setLocalNMSIPAddress(kLocalAddress);
    QVERIFY(m_ew->click(kEncoderMac));
}

void LevelMonitorTest::cleanup() {
    // Both checks read records kept in the fixture, so they come before it is destroyed.
    QCOMPARE(m_ew->tp.boxes().unexpected(), 0);
    QVERIFY(!m_ew->tp.programExit().terminated());
    m_ew.reset();
    m_element.reset();
}

void LevelMonitorTest::levelReport_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("twips");
    QTest::addColumn<QString>("reading");
    // The bar is peak / 8388608 * 2100 twips and the reading 20 * log10 of the same ratio. Here
    // 4194304 gives 0.5, so 1050 twips and -6.02 dB, shown as -6; the smaller sample after it must
    // not lower the peak.
    QTest::newRow("half scale") << report(1500, {{300, 4194304}, {600, 1000}}) << 1050 << "-6dBFS";
    // 8388607 / 8388608 * 2100 is just under 2100, so the expected value holds only if the length
    // is rounded, not cut off.
    QTest::newRow("largest sample") << report(1500, {{0, 8388607}}) << 2100 << "0dBFS";
    QTest::newRow("quarter scale") << report(1500, {{3, 2097152}}) << 525 << "-12dBFS";
    // The ratio is 0.1192, which gives 250.3 twips and -18.47 dB, rounded to one decimal.
    QTest::newRow("one decimal") << report(1500, {{3, 1000000}}) << 250 << "-18.5dBFS";
    // Only positive samples count towards the peak: even -8388608, the largest magnitude, leaves
    // the bar at 0.
    QTest::newRow("loud negatives only")
        << report(1500, {{0, -8388608}, {3, -1}, {6, -4194304}}) << 0 << "-oodBFS";
    QTest::newRow("negatives do not hide a small positive")
        << report(1500, {{0, -8388608}, {9, 4194304}}) << 1050 << "-6dBFS";
    QTest::newRow("silence") << report(1500, {}) << 0 << "-oodBFS";
    // The group at offset 1200 ends on the last byte of 1203 and is skipped; one more byte behind
    // it, as in the next row, and it counts.
    QTest::newRow("1203 bytes: the last group is not examined")
        << report(1203, {{1200, 4194304}}) << 0 << "-oodBFS";
    QTest::newRow("1204 bytes: all 401 groups are examined")
        << report(1204, {{1200, 4194304}}) << 1050 << "-6dBFS";
}

void LevelMonitorTest::levelReport() {
    QFETCH(QByteArray, datagram);
    QFETCH(int, twips);
    QFETCH(QString, reading);
    const WindowControls c = m_ew->c();
    // The running timer alone lets a report through; chkGetVolume stays unchecked here.
    c.tmrVolume->start(60000); // running, without ticks during the test
    // Start from a reading the report must replace.
    m_ew->w().diagnostics().levelMonitor().processLevelReport(report(1500, {{0, 100000}}));
    // 100000 gives about 25 twips. Without this start, the rows that expect 0 would also pass if
    // the report were ignored.
    QVERIFY(c.VUMeter->barTwips() > 0);
    m_ew->w().diagnostics().levelMonitor().processLevelReport(datagram);
    QCOMPARE(c.VUMeter->barTwips(), twips);
    QCOMPARE(c.lblVolume->text(), reading);
}

void LevelMonitorTest::reportWhileStoppedShowsNothing() {
    const WindowControls c = m_ew->c();
    QVERIFY(!c.tmrVolume->isActive());
    // The loudest possible sample, so any leak past the stopped timer would fill the bar.
    m_ew->w().diagnostics().levelMonitor().processLevelReport(report(1500, {{0, 8388607}}));
    QCOMPARE(c.VUMeter->barTwips(), 0);
    QCOMPARE(c.lblVolume->text(), QStringLiteral("-oodBFS"));
}

void LevelMonitorTest::toolbarStartsAndStopsPolling() {
    const WindowControls c = m_ew->c();
    QVERIFY(c.toolbarButton[6]->isEnabled());
    c.toolbarButton[6]->trigger();
    QVERIFY(c.chkGetVolume->isChecked());
    QVERIFY(c.tmrVolume->isActive());
    QCOMPARE(c.tmrVolume->interval(), 50);
    QVERIFY(!c.toolbarButton[6]->isEnabled());
    QVERIFY(c.toolbarButton[7]->isEnabled());

    const QList<QByteArray> requests = m_element->take(300);
    // At 50 ms about six requests fit into 300 ms; asking for two leaves room for a slow machine.
    QVERIFY2(requests.size() >= 2, qPrintable(QString::number(requests.size())));
    for (const QByteArray& request : requests) {
        QCOMPARE(request, QByteArray("VOL"));
    }
    QCOMPARE(m_element->lastSenderPort, quint16(2976));

    // Puts a reading on the meter, so that the checks after the stop prove it was cleared.
    m_ew->w().diagnostics().levelMonitor().processLevelReport(report(1500, {{0, 4194304}}));
    QCOMPARE(c.lblVolume->text(), QStringLiteral("-6dBFS"));
    c.toolbarButton[7]->trigger();
    QVERIFY(!c.chkGetVolume->isChecked());
    QVERIFY(!c.tmrVolume->isActive());
    QCOMPARE(c.lblVolume->text(), QStringLiteral("-oodBFS"));
    QCOMPARE(c.VUMeter->barTwips(), 0);
    QVERIFY(c.toolbarButton[6]->isEnabled());
    QVERIFY(!c.toolbarButton[7]->isEnabled());
    // Drops requests sent before the stop. The next 200 ms would span four polls if the timer
    // still ran.
    m_element->take(0);
    QVERIFY(m_element->take(200).isEmpty());
}

void LevelMonitorTest::reportsArriveThroughTheEndpoint() {
    const WindowControls c = m_ew->c();
    c.toolbarButton[6]->trigger();
    QVERIFY(!m_element->take(150).isEmpty()); // the endpoint is bound by now
    const QHostAddress nms(kLocalAddress);
    // Sent from the selected encoder's address, to the address and port the endpoint is bound to.
    m_element->socket.writeDatagram(report(1300, {{30, 8388607}}), nms, 2976);
    QTRY_COMPARE(c.lblVolume->text(), QStringLiteral("0dBFS"));
    QCOMPARE(c.VUMeter->barTwips(), 2100);
    // 1200 bytes is no level report.
    m_element->socket.writeDatagram(report(1200, {{30, 4194304}}), nms, 2976);
    // An unchanged label cannot be polled for, hence the fixed wait; an accepted report would have
    // changed it to -6dBFS.
    QTest::qWait(150);
    QCOMPARE(c.lblVolume->text(), QStringLiteral("0dBFS"));
    c.toolbarButton[7]->trigger();
}

void LevelMonitorTest::sliderSetsTheInterval() {
    const WindowControls c = m_ew->c();
    // The interval follows the slider even while polling is off.
    c.Slider1->setValue(200);
    QCOMPARE(c.tmrVolume->interval(), 200);
    c.Slider1->setValue(1);
    QCOMPARE(c.tmrVolume->interval(), 1);
}

QTEST_MAIN(LevelMonitorTest)
#include "level_monitor_test.moc"
