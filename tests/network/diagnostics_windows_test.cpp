// The statistics and SFN adjustment windows against the emulated elements of the test network:
// counters shown and reset, the additional delay and auto servo set and read back.

#include "test_bed.h"

#include "diagnostics/adjust_window.h"
#include "diagnostics/statistics_window.h"
#include "element/core/mac_text.h"
#include "support/diag_element.h"
#include "support/fake_platform.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace kestrova;
using namespace kestrova::testing;

// The bed comes from NetbedTest.
class DiagnosticsWindowsTest : public NetbedTest {
    Q_OBJECT

private:
    std::unique_ptr<TestPlatform> m_test;
    // Set by select() and used by stored() as the section to read, so select() has to come first
    // in a test.
    std::string m_section;

    // Writes the element's record and returns the context the main window would pass.
    DiagnosticsContext select(int element, const QString& role, const QString& sfn) {
        m_section = Encode_MAC(m_bed->elementMacs.value(element).toStdString());
        // The section written here is the one handed to the window in the context, so what the
        // window stores can be read back through stored(). The three-argument arg() fills all
        // places in one pass, so a percent sign in a value is not taken for another place.
        m_test->writeDatabase(
            QStringLiteral("[%1]\nip=%2\nname=ELEMENT\nsfn=%3\n")
                .arg(QString::fromStdString(m_section), m_bed->elementIps.value(element), sfn));
        return {m_test->platform(), m_section, roleFromCaption(role.toStdString()), m_bed->nmsIp};
    }
    QString stored(const char* key) const {
        return m_test->stored(QString::fromStdString(m_section), key);
    }
    // A key missing from the element's record gives -1, which keeps "not recorded" apart from a
    // count of 0.
    int receivedCount(const QString& element, const QString& key) const {
        return receivedBy(element).value(key, QStringLiteral("-1")).toInt();
    }

private Q_SLOTS:
    void init() { m_test = std::make_unique<TestPlatform>(); }

    // The windows are locals of the test functions, so they are already gone when the platform is
    // handed over here.
    void cleanup() { checkCleanEnd(std::move(m_test)); }

    void statisticsOfTheSfnDecoderAreShownAndReset() {
        const QString decoder = m_bed->decoderIp();
        // Queued ahead, because the question comes up while the window is being driven.
        m_test->boxes().expect(BoxAnswer::Yes);
        StatisticsWindow window(select(1, QStringLiteral("DECODER"), QStringLiteral("1")));
        // A failing check inside the lambda returns from the lambda only; code after driveWindow()
        // in the test function still runs.
        driveWindow(window, [&] {
            // "-" stands in the label until an answer has been shown, so the checks below must
            // wait for it to go.
            QTRY_VERIFY_WITH_TIMEOUT(labelText(window, "lblAudioRxFramesErr") != "-", 3000);
            const QRegularExpression count(QStringLiteral("^-?\\d+$"));
            // Matches a count followed by its share, such as "3 (0.2%)"; the pattern above takes a
            // bare "3" and refuses this form. Both allow a minus sign.
            const QRegularExpression withRatio(QStringLiteral("^-?\\d+ \\(-?[\\d.]+%\\)$"));
            for (const char* name :
                 {"lblMACTxOK", "lblMACRxOK", "lblPTPRxOK", "lblPTPRxErr", "lblAudioRxFramesOK"}) {
                QVERIFY2(count.match(labelText(window, name)).hasMatch(), name);
            }
            for (const char* name : {"lblMACTxErr", "lblMACRxErr", "lblAudioRxFramesErr"}) {
                QVERIFY2(withRatio.match(labelText(window, name)).hasMatch(), name);
            }
            QVERIFY(labelText(window, "lblPTPClkAdj").endsWith(QLatin1String(" nS")));
            QVERIFY(labelText(window, "lblPTPLatency").endsWith(QLatin1String(" nS")));
            // No button has been clicked yet, so the one request comes from opening the window.
            QCOMPARE(receivedCount(decoder, QStringLiteral("getstats")), 1);

            // Let the counters grow, so that the reset shows as a drop.
            QTest::qWait(300);
            window.findChild<QPushButton*>("cmdRefreshStats")->click();
            QTRY_VERIFY(window.UDP_Response_Rx_Audio_Frames_OK > 0);
            // Copied now, because the next answer overwrites the field.
            const std::int32_t before = window.UDP_Response_Rx_Audio_Frames_OK;
            window.findChild<QPushButton*>("cmdResetStats")->click();
            // The reset must have reached the element before the next refresh is sent, or the
            // refresh could bring back the old counters.
            QTRY_COMPARE(receivedCount(decoder, QStringLiteral("rststats")), 1);
            window.findChild<QPushButton*>("cmdRefreshStats")->click();
            QTRY_VERIFY_WITH_TIMEOUT(window.UDP_Response_Rx_Audio_Frames_OK < before, 3000);
            QCOMPARE(labelText(window, "lblAudioRxFramesOK"),
                     QString::number(window.UDP_Response_Rx_Audio_Frames_OK));
        });
    }

    void statisticsOfTheEncoderHaveNoPtp() {
        StatisticsWindow window(select(0, QStringLiteral("ENCODER"), QStringLiteral("0")));
        driveWindow(window, [&] {
            // This label leaves "-" only when the answer is in. Without the wait, the PTP labels
            // below would pass simply because nothing had been filled in yet.
            QTRY_VERIFY_WITH_TIMEOUT(labelText(window, "lblAudioRxFramesErr") != "-", 3000);
            QVERIFY(window.UDP_Response_Tx_Frames_OK > 0);
            for (const char* name :
                 {"lblPTPRxOK", "lblPTPRxErr", "lblPTPClkAdj", "lblPTPLatency"}) {
                QCOMPARE(labelText(window, name), QStringLiteral("-"));
            }
        });
    }

    void adjustmentIsSetReadBackAndRemembered() {
        const QString decoder = m_bed->decoderIp();
        m_test->boxes().expect(BoxAnswer::Ok); // the reminder at close
        AdjustWindow window(select(1, QStringLiteral("DECODER"), QStringLiteral("1")));
        driveWindow(window, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(labelText(window, "lblDelaySumAVG") != "-", 3000);
            QCOMPARE(labelText(window, "lblFixedLatencyMAC"), QStringLiteral("265 nS"));
            QCOMPARE(receivedCount(decoder, QStringLiteral("getdel")), 1);

            auto* slider = window.findChild<QScrollBar*>("scrlAdditionalDelay");
            auto* servo = window.findChild<QCheckBox*>("chkAutoServo");
            // The slider counts in steps of 100 ns: 150 steps are 15000 ns, or 15 us.
            slider->setValue(150);
            servo->setChecked(true);
            window.findChild<QCheckBox*>("chkAutoClear")->setChecked(true);
            window.findChild<QPushButton*>("cmdSet")->click();
            // The delay travels in nanoseconds as hex: 15000 is 3A98, seen here as 00003A98.
            QTRY_COMPARE(receivedBy(decoder).value(QStringLiteral("last-setdelay")),
                         QStringLiteral("5300003A9801"));
            // No reset button is clicked in this test; with chkAutoClear ticked, setting the delay
            // also sends the counter reset.
            QTRY_COMPARE(receivedCount(decoder, QStringLiteral("rststats")), 1);

            // Moved away from 150 without pressing Set, so that the slider can return to 150 only
            // through the value read back from the element.
            slider->setValue(0);
            window.findChild<QPushButton*>("cmdRefresh")->click();
            QTRY_COMPARE_WITH_TIMEOUT(slider->value(), 150, 3000);
            QVERIFY(servo->isChecked());
            // Only the fixed beginning is compared; what follows the bracket is left open.
            QVERIFY2(servo->text().startsWith(QLatin1String("Auto servo (")),
                     qPrintable(servo->text()));
            QCOMPARE(labelText(window, "lblAdditionalDelay"), QStringLiteral("15 uS, 0 nS"));
            // The compensated average includes the 15 us the element now reports.
            QVERIFY(window.UDP_Response_PTP_Propagation_Delay_Average > 15000);
        });
        // The reminder is the only box, so neither setting nor refreshing raised one.
        QCOMPARE(m_test->boxes().shown().size(), 1);
        // Stored in slider steps, not in the nanoseconds sent to the element: 150, not 15000.
        QCOMPARE(stored("dly"), QStringLiteral("150"));
        QCOMPARE(stored("srv"), QStringLiteral("1"));
    }
};

QTEST_MAIN(DiagnosticsWindowsTest)
#include "diagnostics_windows_test.moc"
