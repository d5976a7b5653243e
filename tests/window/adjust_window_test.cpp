// frmAdjust against an element played by a socket on 127.0.0.2:2978; the window binds
// 127.0.0.1:2978 (the whole of 127/8 reaches the loopback device).
#include "diagnostics/adjust_window.h"
#include "support/diag_element.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString kReminder =
    QStringLiteral("There are unsaved parameters. Don't forget to click the 'Save' button.");
const QString kError4 =
    QStringLiteral("Error 4 while retrieving values. Please reset the device and try again.");
// The MAC and audio latencies in nanoseconds, 396098 together. The summary labels add this to each
// compensated delay.
constexpr qint32 kFixedLatencies = 265 + 395833;

// These six show a dash until a reply from a decoder with SFN on fills them, so a dash proves that
// a reply was not evaluated that far.
const char* const kMeasurementLabels[] = {"lblCurrentDelayMIN", "lblCurrentDelayMAX",
                                          "lblCurrentDelayAVG", "lblDelaySumMIN",
                                          "lblDelaySumMAX",     "lblDelaySumAVG"};

// A record whose auto servo byte (offset 60, where the record holds it) is `servo`.
QByteArray record(std::initializer_list<DiagValue> fields, quint8 servo = 0, int length = 61) {
    QByteArray bytes = diagRecord(fields, length);
    // A record cut to 60 bytes ends just before the servo byte; leaving the byte out keeps the
    // length the case asked for.
    if (length > static_cast<int>(PTP_Auto_Servo)) {
        bytes[PTP_Auto_Servo] = static_cast<char>(servo);
    }
    return bytes;
}

// Builds the section of one element with SFN on. The extra lines follow directly and bring their
// own line ends.
QString database(const QString& ip, const QString& extraLines = QString()) {
    return QStringLiteral("[%1]\nip=%2\nname=SITE B\nsfn=1\n%3")
        .arg(QString::fromLatin1(kDiagSection), ip, extraLines);
}

// Uses the program's own formatter, so comparisons with it check which number is shown. The
// wording itself is checked against literal texts in additionalDelayTextOfAReply.
QString ns(qint32 value) {
    return QString::fromStdString(FormatNanoseconds(value));
}

} // namespace

// Every case starts with the element of database("127.0.0.2") stored (see DiagWindowTest).
class AdjustWindowTest : public DiagWindowTest {
    Q_OBJECT

public:
    AdjustWindowTest() : DiagWindowTest(database(QStringLiteral("127.0.0.2"))) {}

private:
    QString stored(const char* key) const {
        return m_test->stored(QString::fromLatin1(kDiagSection), key);
    }
    // Looks a control up by its object name and gives null when no child has both that name and
    // the type T.
    template <typename T> static T* child(const QWidget& window, const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // The window's first request, which every opening sends.
    void expectGetDel() { expectFirstRequest("GetDel"); }

private Q_SLOTS:
    void opensWithItsControlsAndFetches() {
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            QCOMPARE(window.objectName(), QStringLiteral("frmAdjust"));
            QCOMPARE(window.windowTitle(), QStringLiteral("SFN Adjustment"));
            for (const char* name : kMeasurementLabels) {
                QCOMPARE(labelText(window, name), QStringLiteral("-"));
            }
            QCOMPARE(labelText(window, "lblFixedLatencyMAC"), QStringLiteral("-"));
            QCOMPARE(labelText(window, "lblFixedLatencyAUDIO"), QStringLiteral("-"));
            // This label follows the slider and not a reply, so it shows a value from the start.
            QCOMPARE(labelText(window, "lblAdditionalDelay"), QStringLiteral("0 nS"));

            struct Caption {
                const char* name;
                const char* text;
                const char* toolTip;
            };
            const Caption captions[] = {
                {"cmdSet", "&Set", ""},
                {"chkAutoServo", "Auto &delay compensation",
                 "Enables auto compansation of Network latency"},
                {"chkAutoClear", "Auto clea&r counters", "Clear counters after each 'Set' command"},
                {"cmdRefresh", "&Refresh", ""},
                {"chkAutoUpdate", "&Auto", "Auto refresh (every 1 sec)"},
                {"cmdResetStats", "&Clear", "Reset counters to zero"},
            };
            for (const Caption& c : captions) {
                const auto* button = child<QAbstractButton>(window, c.name);
                QVERIFY2(button, c.name);
                QCOMPARE(button->text(), QString::fromLatin1(c.text));
                QCOMPARE(button->toolTip(), QString::fromLatin1(c.toolTip));
            }
            // One step of the slider stands for 100 ns, so the range runs from 0 to 2,500,000 ns.
            const auto* slider = child<QScrollBar>(window, "scrlAdditionalDelay");
            QCOMPARE(slider->minimum(), 0);
            QCOMPARE(slider->maximum(), 25000);
            QCOMPARE(slider->singleStep(), 1);
            QCOMPARE(slider->pageStep(), 100);
            const auto* timer1 = window.findChild<QTimer*>("Timer1");
            const auto* timer2 = window.findChild<QTimer*>("Timer2");
            // Timer1 delays the counter reset after a Set, and Timer2 paces the auto refresh.
            // Neither may run before the operator has asked for it.
            QCOMPARE(timer1->interval(), 250);
            QCOMPARE(timer2->interval(), 1000);
            QVERIFY(!timer1->isActive());
            QVERIFY(!timer2->isActive());
            QVERIFY(!child<QCheckBox>(window, "chkAutoUpdate")->isChecked());
        });
    }

    // Qt Test calls this before the slot of the same name without the suffix and runs that slot
    // once for each row.
    void loadRestoresStoredSettings_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("autoClearSetting"); // empty: none stored
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("servo");
        QTest::addColumn<bool>("autoClear");
        QTest::newRow("nothing stored") << ""
                                        << "" << 0 << false << false;
        QTest::newRow("stored values") << "dly=150\nsrv=1\n"
                                       << "1" << 150 << true << true;
        // A stored position beyond either end is moved to that end and does not count as an error.
        QTest::newRow("dly above the range") << "dly=30000\n"
                                             << "0" << 25000 << false << false;
        QTest::newRow("dly below the range") << "dly=-7\n"
                                             << "" << 0 << false << false;
        // 12.5 lies halfway between two positions and goes to the even one, 12.
        QTest::newRow("dly with a half") << "dly=12.5\n"
                                         << "" << 12 << false << false;
        // Only the number 1 switches a flag on; words such as yes and true leave it off.
        QTest::newRow("not numbers or flags") << "dly=abc\nsrv=yes\n"
                                              << "true" << 0 << false << false;
    }

    void loadRestoresStoredSettings() {
        QFETCH(QString, lines);
        QFETCH(QString, autoClearSetting);
        QFETCH(int, position);
        QFETCH(bool, servo);
        QFETCH(bool, autoClear);
        // The stored lines have to be in place before the window opens, because it sets its
        // controls from them while loading.
        m_test->writeDatabase(database(QStringLiteral("127.0.0.2"), lines));
        if (!autoClearSetting.isEmpty()) {
            m_test->settings().values()[QStringLiteral("AutoClearCounters")] = autoClearSetting;
        }
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            QCOMPARE(child<QScrollBar>(window, "scrlAdditionalDelay")->value(), position);
            // AdditionalDelayNs is in nanoseconds and the slider in steps of 100, so the stored
            // 150 gives 15000.
            QCOMPARE(window.AdditionalDelayNs, position * 100);
            QCOMPARE(labelText(window, "lblAdditionalDelay"), ns(position * 100));
            QCOMPARE(child<QCheckBox>(window, "chkAutoServo")->isChecked(), servo);
            QCOMPARE(child<QCheckBox>(window, "chkAutoClear")->isChecked(), autoClear);
            // Setting the controls from the stored values must not count as a change by the
            // operator.
            QVERIFY(!window.UnsavedParameters);
        });
    }

    void replyMovesSliderAndShowsLatencies_data() {
        QTest::addColumn<qint32>("additional");
        QTest::addColumn<quint8>("servo");
        QTest::addColumn<qint32>("correction");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("servoCaption");
        // 1234500 / 100 gives position 12345 without rounding.
        QTest::newRow("1,234,500 ns") << 1234500 << quint8(0) << 0 << 12345 << "Auto servo";
        // 1250 / 100 is 12.5 and goes down to 12, while the 13.5 of the next row goes up to 14:
        // halves go to the even neighbour.
        QTest::newRow("half goes down to even") << 1250 << quint8(0) << 0 << 12 << "Auto servo";
        QTest::newRow("half goes up to even") << 1350 << quint8(0) << 0 << 14 << "Auto servo";
        // 3000000 ns would be position 30000; the slider stops at 25000.
        QTest::newRow("beyond the slider") << 3000000 << quint8(0) << 0 << 25000 << "Auto servo";
        QTest::newRow("negative") << -500 << quint8(0) << 0 << 0 << "Auto servo";
        // The correction appears in the caption, and enters the latencies, only when the servo
        // byte is exactly 1. The row after this one has the same correction with a byte of 2, and
        // there it is ignored.
        QTest::newRow("servo on") << 0 << quint8(1) << -200 << 0 << "Auto servo (-200 nS)";
        QTest::newRow("servo byte other than 1") << 0 << quint8(2) << -200 << 0 << "Auto servo";
    }

    void replyMovesSliderAndShowsLatencies() {
        QFETCH(qint32, additional);
        QFETCH(quint8, servo);
        QFETCH(qint32, correction);
        QFETCH(int, position);
        QFETCH(QString, servoCaption);
        // The slider starts at 7, a position that no row expects, so a reply that fails to move it
        // cannot pass.
        m_test->writeDatabase(database(QStringLiteral("127.0.0.2"), QStringLiteral("dly=7\n")));
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            // The first reply replaces this caption, so it has to be checked before one is sent.
            QCOMPARE(child<QCheckBox>(window, "chkAutoServo")->text(),
                     QStringLiteral("Auto &delay compensation"));
            m_element->send(record({{PTP_Propagation_Delay_Average, 10000},
                                    {PTP_Propagation_Delay_Minimum, 8000},
                                    {PTP_Propagation_Delay_Maximum, 12000},
                                    {Additional_Latency, additional},
                                    {PTP_Auto_Servo_Correction, correction}},
                                   servo));
            // Runs the event loop until the reply has been handled; the plain comparisons below
            // then read the finished result.
            QTRY_COMPARE(labelText(window, "lblFixedLatencyAUDIO"),
                         QStringLiteral("395 uS, 833 nS"));
            QCOMPARE(labelText(window, "lblFixedLatencyMAC"), QStringLiteral("265 nS"));
            QCOMPARE(child<QScrollBar>(window, "scrlAdditionalDelay")->value(), position);
            QCOMPARE(labelText(window, "lblAdditionalDelay"), ns(position * 100));
            const auto* servoBox = child<QCheckBox>(window, "chkAutoServo");
            QCOMPARE(servoBox->isChecked(), servo == 1);
            QCOMPARE(servoBox->text(), servoCaption);
            QCOMPARE(window.UDP_Response_PTP_Auto_Servo, servo);
            // The latencies use the full additional delay, not the clamped slider position.
            const qint32 applied = additional + (servo == 1 ? correction : 0);
            // With 3000000 ns the minimum becomes 3008000, although the slider stands at 2500000.
            // With the servo on it is 8000 - 200 = 7800.
            QCOMPARE(window.UDP_Response_PTP_Propagation_Delay_Minimum, 8000 + applied);
            QCOMPARE(window.UDP_Response_PTP_Propagation_Delay_Maximum, 12000 + applied);
            QCOMPARE(window.UDP_Response_PTP_Propagation_Delay_Average, 10000 + applied);
            QCOMPARE(labelText(window, "lblCurrentDelayMIN"), ns(8000 + applied));
            QCOMPARE(labelText(window, "lblCurrentDelayMAX"), ns(12000 + applied));
            QCOMPARE(labelText(window, "lblCurrentDelayAVG"), ns(10000 + applied));
            // The summary adds the fixed 396098 ns on top: with the servo on, 7800 becomes 403898.
            QCOMPARE(labelText(window, "lblDelaySumMIN"), ns(8000 + applied + kFixedLatencies));
            QCOMPARE(labelText(window, "lblDelaySumMAX"), ns(12000 + applied + kFixedLatencies));
            QCOMPARE(labelText(window, "lblDelaySumAVG"), ns(10000 + applied + kFixedLatencies));
        });
    }

    void additionalDelayTextOfAReply() {
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            m_element->send(record({{Additional_Latency, 1234500}}));
            QTRY_COMPARE(labelText(window, "lblAdditionalDelay"),
                         QStringLiteral("1 mS, 234 uS, 500 nS"));
            // Kept in slider steps and not in nanoseconds: 1234500 / 100.
            QCOMPARE(window.UDP_Response_PTP_Additional_Delay, 12345.0);
            // The record leaves the propagation delay at zero, so the additional delay alone is
            // shown.
            QCOMPARE(labelText(window, "lblCurrentDelayMIN"),
                     QStringLiteral("1 mS, 234 uS, 500 nS"));
            // 1234500 + 396098 = 1630598 ns.
            QCOMPARE(labelText(window, "lblDelaySumMIN"), QStringLiteral("1 mS, 630 uS, 598 nS"));
        });
    }

    void onlySfnDecodersGoBeyondTheFixedLatencies_data() {
        QTest::addColumn<QString>("elementType");
        QTest::addColumn<QString>("sfn");
        QTest::newRow("encoder") << "ENCODER"
                                 << "1";
        QTest::newRow("decoder without SFN") << "DECODER"
                                             << "0";
    }

    void onlySfnDecodersGoBeyondTheFixedLatencies() {
        QFETCH(QString, elementType);
        QFETCH(QString, sfn);
        // The stored position 7 serves as a marker: a reply that was applied would move the slider
        // to 12345.
        m_test->writeDatabase(QStringLiteral("[%1]\nip=127.0.0.2\nsfn=%2\ndly=7\n")
                                  .arg(QString::fromLatin1(kDiagSection), sfn));
        AdjustWindow window(context(elementType));
        driveWindow(window, [&] {
            expectGetDel();
            m_element->send(record({{PTP_Propagation_Delay_Minimum, 8000},
                                    {Additional_Latency, 1234500},
                                    {PTP_Auto_Servo_Correction, 5}},
                                   1));
            // The fixed latencies are shown for every element type, so they tell when the reply
            // has been handled and the dashes below can be trusted to stay.
            QTRY_COMPARE(labelText(window, "lblFixedLatencyMAC"), QStringLiteral("265 nS"));
            QCOMPARE(labelText(window, "lblFixedLatencyAUDIO"), QStringLiteral("395 uS, 833 nS"));
            for (const char* name : kMeasurementLabels) {
                QCOMPARE(labelText(window, name), QStringLiteral("-"));
            }
            QCOMPARE(child<QScrollBar>(window, "scrlAdditionalDelay")->value(), 7);
            QVERIFY(!child<QCheckBox>(window, "chkAutoServo")->isChecked());
        });
    }

    void onlyRecordsOfExactly61BytesCount_data() {
        QTest::addColumn<int>("length");
        QTest::newRow("60 bytes") << 60;
        QTest::newRow("62 bytes") << 62;
    }

    // A record one byte shorter or longer than 61 must leave the window as it was, even though its
    // other fields are readable.
    void onlyRecordsOfExactly61BytesCount() {
        QFETCH(int, length);
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            m_element->send(record({{Additional_Latency, 5000}}, 0, length));
            // A reply that is ignored gives nothing to wait for, so a fixed time is allowed for it
            // to arrive.
            QTest::qWait(300);
            // An accepted reply fills this label for every kind of element, so the dash shows that
            // the record was dropped.
            QCOMPARE(labelText(window, "lblFixedLatencyMAC"), QStringLiteral("-"));
            QCOMPARE(child<QScrollBar>(window, "scrlAdditionalDelay")->value(), 0);
        });
    }

    void retrievalErrorStopsTheReply_data() {
        QTest::addColumn<QString>("sfn");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("averageLabels"); // lblCurrentDelayAVG, lblDelaySumAVG
        const QStringList untouched{"-", "-"};
        // The fixed latencies need no SFN setting and still appear; the reply stops when the
        // setting turns out to be no number.
        QTest::newRow("sfn not a number") << "on" << record({}) << untouched;
        // 0x7FFFFFFF + 100 already leaves the 32-bit range when the additional delay is applied.
        QTest::newRow("compensated average overflows")
            << "1"
            << record({{PTP_Propagation_Delay_Average, 0x7FFFFFFF}, {Additional_Latency, 100}})
            << untouched;
        // Here the average itself fits and only its sum with 396098 overflows. Its own label must
        // stay a dash too, so the sum has to be formed before either of the two is shown.
        QTest::newRow("average summary overflows")
            << "1" << record({{PTP_Propagation_Delay_Average, 0x7FFFFFFF - 1000}}) << untouched;
        // The average comes first, so it keeps what it showed before the minimum failed.
        QTest::newRow("minimum summary overflows")
            << "1" << record({{PTP_Propagation_Delay_Minimum, 0x7FFFFFFF - 1000}})
            << QStringList{"0 nS", "396 uS, 98 nS"};
    }

    void retrievalErrorStopsTheReply() {
        QFETCH(QString, sfn);
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, averageLabels);
        m_test->writeDatabase(QStringLiteral("[%1]\nip=127.0.0.2\nsfn=%2\n")
                                  .arg(QString::fromLatin1(kDiagSection), sfn));
        // The answer has to be prepared before the reply is sent, because the box opens while that
        // reply is being handled.
        m_test->boxes().expect(BoxAnswer::Ok);
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            m_element->send(reply);
            QTRY_COMPARE(m_test->boxes().texts(), QStringList{kError4});
            QCOMPARE(m_test->boxes().shown().first().title, kProgramTitle);
            QCOMPARE(m_test->boxes().shown().first().icon, BoxIcon::Critical);
            // Set before the failing calculation, and not taken back by the error.
            QCOMPARE(labelText(window, "lblFixedLatencyMAC"), QStringLiteral("265 nS"));
            QCOMPARE((QStringList{labelText(window, "lblCurrentDelayAVG"),
                                  labelText(window, "lblDelaySumAVG")}),
                     averageLabels);
            // Minimum and maximum come after the average, so in none of the rows do they get a
            // value.
            for (const char* name :
                 {"lblCurrentDelayMIN", "lblCurrentDelayMAX", "lblDelaySumMIN", "lblDelaySumMAX"}) {
                QCOMPARE(labelText(window, name), QStringLiteral("-"));
            }
        });
    }

    void burstOfFailingRepliesGivesOneBox() {
        // An element that keeps answering with records that overflow, under auto refresh.
        m_test->writeDatabase(
            QStringLiteral("[%1]\nip=127.0.0.2\nsfn=1\n").arg(QString::fromLatin1(kDiagSection)));
        // 0x7FFFFFFF - 1000 fits by itself but overflows once the fixed 396098 ns is added.
        const QByteArray bad = record({{PTP_Propagation_Delay_Average, 0x7FFFFFFF - 1000}});
        AdjustWindow window(context());
        // Starts at -1 so that the check below cannot pass before the count has been taken with
        // the box open.
        int requestsWhileOpen = -1;
        m_test->boxes().expect(BoxAnswer::Ok, 1500);
        m_test->boxes().onShow([&](const ShownBox&) {
            // More failing replies while the box is open; auto refresh would ask every second.
            m_element->clear();
            for (int i = 0; i < 5; ++i) {
                m_element->send(bad);
            }
            // 1400 ms is longer than Timer2's interval of 1000 ms, so a refresh still running
            // behind the box would have been counted.
            QTimer::singleShot(1400, &window,
                               [&] { requestsWhileOpen = int(m_element->received().size()); });
        });
        driveWindow(window, [&] {
            expectGetDel();
            child<QCheckBox>(window, "chkAutoUpdate")->setChecked(true);
            m_element->send(bad);
            m_element->send(bad);
            QTRY_COMPARE(requestsWhileOpen, 0);
            // Again longer than one refresh interval, now with the box closed. A second box from
            // the queued replies, or another request, would show up in this time.
            QTest::qWait(1200);
            QCOMPARE(m_test->boxes().texts(), QStringList{kError4});
            // The box ended auto refresh: nothing more is asked until the operator says so.
            QVERIFY(!child<QCheckBox>(window, "chkAutoUpdate")->isChecked());
            QVERIFY(m_element->received().isEmpty());
        });
        // The callback refers to local variables of this test and must be removed before they go
        // out of scope.
        m_test->boxes().onShow({});
    }

    void setSendsDelayAndServo() {
        m_test->boxes().expect(BoxAnswer::Ok); // the reminder at close
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            // Position 150 means 15000 ns, which is 0x3A98 in the command below.
            child<QScrollBar>(window, "scrlAdditionalDelay")->setValue(150);
            child<QCheckBox>(window, "chkAutoServo")->setChecked(true);
            child<QPushButton>(window, "cmdSet")->click();
            QTRY_COMPARE(m_element->received().size(), 1);
            // The command is the byte 0x53, the delay in nanoseconds as four bytes with the
            // highest first, and the servo flag. The length is given explicitly because the text
            // contains zero bytes, which would otherwise end it after the first byte.
            QCOMPARE(m_element->received().first(), QByteArray("\x53\x00\x00\x3A\x98\x01", 6));
            // Sending does not store anything on the element's side of the database; the flag
            // stays up until the window closes.
            QVERIFY(window.UnsavedParameters);
            QCOMPARE(m_test->eventLog().whats(),
                     QStringList{"SFN delay set: 15 uS, 0 nS, auto servo on"});
            // Timer1 fires after 250 ms, so a reset sent by mistake would have arrived within 400
            // ms.
            QTest::qWait(400);
            QCOMPARE(m_element->received().size(), 1); // no reset without auto clear
        });
    }

    void autoClearResetsCountersOnceAfterSet() {
        m_test->boxes().expect(BoxAnswer::Ok); // the reminder at close
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            auto* autoClear = child<QCheckBox>(window, "chkAutoClear");
            autoClear->setChecked(true);
            // The choice is stored as soon as the box is ticked, not when the window closes.
            QCOMPARE(m_test->settings().value(QStringLiteral("AutoClearCounters"), {}),
                     QStringLiteral("1"));
            child<QPushButton>(window, "cmdSet")->click();
            // One Set gives two datagrams: the command itself and, after the pause, the counter
            // reset.
            QTRY_COMPARE(m_element->received().size(), 2);
            QCOMPARE(m_element->received().at(1), QByteArray("RstStats"));
            // The reset waits for Timer1 (250 ms; a coarse timer may fire up to 5 % early).
            QVERIFY2(m_element->arrivals().at(1) >= 200,
                     qPrintable(QString::number(m_element->arrivals().at(1))));
            // Long enough for Timer1 to fire twice more, which it must not do: one Set allows one
            // reset.
            QTest::qWait(600);
            QCOMPARE(m_element->received().size(), 2);
            autoClear->setChecked(false);
            QCOMPARE(m_test->settings().value(QStringLiteral("AutoClearCounters"), {}),
                     QStringLiteral("0"));
        });
    }

    void autoRefreshAsksEverySecond() {
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            child<QCheckBox>(window, "chkAutoUpdate")->setChecked(true);
            QVERIFY(window.findChild<QTimer*>("Timer2")->isActive());
            // The request sent at opening is no longer in the list, so both entries belong to auto
            // refresh. The limit of 3000 ms leaves room for two intervals.
            QTRY_COMPARE_WITH_TIMEOUT(m_element->received().size(), 2, 3000);
            QCOMPARE(m_element->received(), (QList<QByteArray>{"GetDel", "GetDel"}));
            child<QCheckBox>(window, "chkAutoUpdate")->setChecked(false);
            QVERIFY(!window.findChild<QTimer*>("Timer2")->isActive());
        });
    }

    // Each row is something that must untick auto refresh, whether it comes from the operator or
    // from a reply that changes a control.
    void eventsStopAutoRefresh_data() {
        QTest::addColumn<QString>("event");
        QTest::newRow("slider moved") << "slider";
        QTest::newRow("auto servo changed") << "servo";
        QTest::newRow("auto clear changed") << "autoClear";
        QTest::newRow("set") << "set";
        QTest::newRow("clear, answered No") << "clear";
        QTest::newRow("reply moves the slider") << "reply";
        QTest::newRow("reply switches the servo") << "replyServo";
    }

    void eventsStopAutoRefresh() {
        QFETCH(QString, event);
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            auto* autoUpdate = child<QCheckBox>(window, "chkAutoUpdate");
            auto* timer2 = window.findChild<QTimer*>("Timer2");
            autoUpdate->setChecked(true);
            QVERIFY(timer2->isActive());
            if (event == "slider") {
                // Triggers a page step as an operator's click on the bar would, instead of setting
                // the value directly.
                child<QScrollBar>(window, "scrlAdditionalDelay")
                    ->triggerAction(QAbstractSlider::SliderPageStepAdd);
            } else if (event == "servo") {
                child<QCheckBox>(window, "chkAutoServo")->click();
            } else if (event == "autoClear") {
                child<QCheckBox>(window, "chkAutoClear")->click();
            } else if (event == "set") {
                m_test->boxes().expect(BoxAnswer::Ok); // the reminder at close
                child<QPushButton>(window, "cmdSet")->click();
            } else if (event == "clear") {
                // Asking the question is enough to end auto refresh; the answer No only keeps the
                // reset from being sent.
                m_test->boxes().expect(BoxAnswer::No);
                child<QPushButton>(window, "cmdResetStats")->click();
            } else if (event == "reply") {
                m_element->send(record({{Additional_Latency, 5000}}));
                // 5000 ns is position 50. Waiting for it makes sure the reply was handled before
                // auto refresh is checked.
                QTRY_COMPARE(child<QScrollBar>(window, "scrlAdditionalDelay")->value(), 50);
            } else if (event == "replyServo") {
                // The additional delay in this record is zero, so the slider stays at 0 and only
                // the servo box changes.
                m_element->send(record({}, 1));
                QTRY_VERIFY(child<QCheckBox>(window, "chkAutoServo")->isChecked());
            }
            QVERIFY(!autoUpdate->isChecked());
            // The timer has to stop together with the tick; otherwise requests would go on while
            // the window shows auto refresh as off.
            QVERIFY(!timer2->isActive());
        });
    }

    // The rows, each an answer with the datagrams expected for it, come from the shared test base.
    void clearAsksBeforeResetting_data() { addClearAnswers(); }

    void clearAsksBeforeResetting() {
        QFETCH(BoxAnswer, answer);
        QFETCH(QList<QByteArray>, sent);
        m_test->boxes().expect(answer);
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            child<QPushButton>(window, "cmdResetStats")->click();
            // value(0) gives an empty box when none was shown, so the check fails instead of
            // reading past the list.
            checkResetQuestion(m_test->boxes().shown().value(0));
            // Gives a reset time to arrive, and equally shows that none follows where the row
            // expects an empty list.
            QTest::qWait(200);
            QCOMPARE(m_element->received(), sent);
        });
    }

    void closeAfterSetsStoresOnceAndReminds() {
        m_test->boxes().expect(BoxAnswer::Ok);
        QString storedWhenReminded;
        // Reads the database at the moment the reminder appears, which proves that the values are
        // stored before the operator is asked to look at anything.
        m_test->boxes().onShow([&](const ShownBox&) {
            storedWhenReminded = stored("dly") + QLatin1Char('/') + stored("srv");
        });
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            auto* slider = child<QScrollBar>(window, "scrlAdditionalDelay");
            // The first Set uses a delay of its own, so the stored value shows which of the two
            // commands was kept.
            slider->setValue(40);
            child<QPushButton>(window, "cmdSet")->click();
            slider->setValue(321);
            child<QCheckBox>(window, "chkAutoServo")->setChecked(true);
            child<QPushButton>(window, "cmdSet")->click();
            QTRY_COMPARE(m_element->received().size(), 2);
        });
        // Two Sets give a single reminder, and it comes when the window closes.
        QCOMPARE(m_test->boxes().texts(), QStringList{kReminder});
        const ShownBox box = m_test->boxes().shown().first();
        QCOMPARE(box.title, kProgramTitle);
        QCOMPARE(box.icon, BoxIcon::Information);
        QCOMPARE(box.buttons, BoxButtons::Ok);
        // The slider position 321 is stored and not its 32100 ns, in line with how dly is read at
        // loading.
        QCOMPARE(storedWhenReminded, QStringLiteral("321/1"));
        QVERIFY(!window.UnsavedParameters);
        // The key must occur once, so storing replaces a line and never appends a second one. The
        // case of the key is left open.
        QCOMPARE(m_test->readDatabase().count(QStringLiteral("DLY="), Qt::CaseInsensitive), 1);
        QCOMPARE(m_test->readDatabase().count(QStringLiteral("SRV="), Qt::CaseInsensitive), 1);
    }

    // Moving the controls without Set is no change to the element, so closing must neither store
    // nor remind.
    void closeWithoutSetWritesNothing() {
        const QString before = m_test->readDatabase();
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            child<QScrollBar>(window, "scrlAdditionalDelay")->setValue(99);
            child<QCheckBox>(window, "chkAutoServo")->setChecked(true);
        });
        // Compares the whole text of the database, so a rewritten or reordered line would be
        // noticed as well.
        QCOMPARE(m_test->readDatabase(), before);
        QVERIFY(m_test->boxes().shown().isEmpty());
        // Binding the same address and port succeeds only after the window has let go of its
        // socket, even though the window object still exists here.
        DiagPeer next(kWorkstation); // closing released port 2978
        QVERIFY(next.bound());
    }

    void loadFailureKeepsTheProgramRunning_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("holdPort");
        QTest::newRow("port held by another program") << "127.0.0.2" << true;
    }

    void noAddressStoredKeepsTheWindowClosed_data() {
        QTest::addColumn<QString>("ip");
        QTest::newRow("no stored address") << "";
        // Five parts are one too many, so this text counts as no address.
        QTest::newRow("stored address invalid") << "10.0.0.1.5";
    }

    void noAddressStoredKeepsTheWindowClosed() {
        QFETCH(QString, ip);
        m_test->writeDatabase(database(ip));
        // Without a usable address there is nobody to ask, so the window must not open at all.
        expectNotOpened<AdjustWindow>(ip);
    }

    void loadFailureKeepsTheProgramRunning() {
        QFETCH(QString, ip);
        QFETCH(bool, holdPort);
        m_test->writeDatabase(database(ip));
        // With the port taken, loading ends in this message and the program goes on.
        expectLoadFailure<AdjustWindow>(holdPort,
                                        QStringLiteral("Unable to use UDP port 2978: occupied."));
    }

    void requestsWithoutAddressAfterLoadSendNothing() {
        // Answering Yes takes the clear command past its question, so only the unusable address
        // can hold it back.
        m_test->boxes().expect(BoxAnswer::Yes);
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            // The address is replaced after the window has loaded, so each command has to look it
            // up again and not use the one it opened with.
            m_test->writeDatabase(database(QStringLiteral("not an address")));
            // With auto clear on, a Set that wrongly counted as sent would also start Timer1 and
            // its reset.
            child<QCheckBox>(window, "chkAutoClear")->setChecked(true);
            child<QPushButton>(window, "cmdRefresh")->click();
            child<QPushButton>(window, "cmdSet")->click();
            child<QPushButton>(window, "cmdResetStats")->click();
            // Covers the 250 ms of Timer1, so a delayed reset would be seen too.
            QTest::qWait(400);
            QVERIFY(m_element->received().isEmpty());
            QVERIFY(window.isVisible());
            // A set command that never left is nothing to remember at close.
            QVERIFY(!window.UnsavedParameters);
        });
        // A reminder at close would be a second box; it is left out because no Set was sent.
        QCOMPARE(m_test->boxes().shown().size(), 1); // only the confirmation
    }

    void datagramFromAnotherAddressIsDropped() {
        DiagPeer stranger(kStrangerAddress);
        // If the stranger could not bind its address, nothing would be sent and the test would
        // prove nothing.
        QVERIFY(stranger.bound());
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            // The record itself is valid and would change the slider, the servo box and the
            // labels; only its sender is wrong.
            stranger.send(record({{Additional_Latency, 1234500}}, 1));
            QTest::qWait(300);
            QCOMPARE(labelText(window, "lblFixedLatencyMAC"), QStringLiteral("-"));
            QCOMPARE(child<QScrollBar>(window, "scrlAdditionalDelay")->value(), 0);
            QVERIFY(!child<QCheckBox>(window, "chkAutoServo")->isChecked());
            // The same kind of record from the element is taken, 700 ns as position 7, which shows
            // that the window was still listening.
            m_element->send(record({{Additional_Latency, 700}}));
            QTRY_COMPARE(child<QScrollBar>(window, "scrlAdditionalDelay")->value(), 7);
        });
    }

    // The latency slider is in the window's Tab chain, in reading order, and keys move it.
    void tabChainReachesTheSlider() {
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectGetDel();
            auto* slider = child<QScrollBar>(window, "scrlAdditionalDelay");
            slider->setFocus(Qt::TabFocusReason);
            // The chain begins at the slider. Seven Tab presses pass the other six controls and
            // must end at the slider again.
            QStringList chain{window.focusWidget()->objectName()};
            for (int i = 0; i < 7; ++i) {
                // The focus is read anew for each key, because the previous Tab has moved it.
                QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
                chain << window.focusWidget()->objectName();
            }
            QCOMPARE(chain, (QStringList{"scrlAdditionalDelay", "cmdSet", "chkAutoServo",
                                         "chkAutoClear", "cmdRefresh", "chkAutoUpdate",
                                         "cmdResetStats", "scrlAdditionalDelay"}));
            // The element's replies move the slider too, so count the key's own step.
            QSignalSpy steps(slider, &QAbstractSlider::actionTriggered);
            QTest::keyClick(slider, Qt::Key_Right);
            // actionTriggered is emitted for slider actions such as a key step, not for a value
            // set by the program, so replies do not disturb the count.
            QCOMPARE(steps.size(), 1);
        });
    }
};

// Supplies main() with a Qt application. The test class carries Q_OBJECT inside a source file, so
// the moc output has to be included after it.
QTEST_MAIN(AdjustWindowTest)
#include "adjust_window_test.moc"
