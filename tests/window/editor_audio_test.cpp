// The audio and timing controls: the texts beside the scroll bars, the buffer latency in each
// timing, the silence detector's enable state and the TX type's remote address.

#include "session/session.h"
#include "support/main_window_fixture.h"
#include "support/window_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The constants hold the colon form by which tree rows are found. The database sections below use
// the same digits without colons, so the two must be changed together.
const QString kDecoderMac = QStringLiteral("00:11:22:33:44:01");
const QString kEncoderMac = QStringLiteral("00:11:22:33:44:02");
const QString kBareEncoderMac = QStringLiteral("00:11:22:33:44:03");

// DEC starts with buf=8, which several tests rely on for their first latency text. ENC has a
// remote address but no "multi", and BARE has tx=1 but no "remote", so each reaches a different
// default address. The device addresses are loopback ones.
const QString kDatabase =
    QStringLiteral("[001122334401]\nname=DEC\nip=127.0.0.71\nrole=2\natt=100\nbuf=8\nsdm=0\n"
                   "[001122334402]\nname=ENC\nip=127.0.0.72\nrole=1\ntx=0\nremote=10.9.9.9\n"
                   "[001122334403]\nname=BARE\nip=127.0.0.73\nrole=1\ntx=1\n");

// Sets a value so that the control's change reaction surely runs.
// A click where a check box reacts: its box or caption, not the empty width beside them.
void click(QCheckBox* box) {
    // initFrom() copies size, state and direction from the box, from which the style works out the
    // area that takes clicks. The area is in the box's own coordinates, as mouseClick() expects.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect area = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, area.center());
}

// A scroll bar signals only a real change, so the value first goes to the other end of the range.
// For a range of 14 to 255, 200 runs 14, 200, and 14 runs 255, 14. A value above the maximum is
// clamped to it by the second call.
void setValue(QScrollBar* bar, int value) {
    bar->setValue(value == bar->minimum() ? bar->maximum() : bar->minimum());
    bar->setValue(value);
}

} // namespace

// Qt Test pairs each test with the slot of the same name plus "_data" and runs it once per row.
// init() and cleanup() surround each row, so no row sees the control values left by another.
class EditorAudioTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void attenuationText_data();
    void attenuationText();
    void bufferLatency_data();
    void bufferLatency();
    void lowLatencyBoxChangesTheLatencyAtOnce();
    void sfnBoxAloneLeavesTheLatencyText();
    void silenceDetectorTexts_data();
    void silenceDetectorTexts();
    void routing_data();
    void routing();
    void txTypeSwitchesTheRemoteAddress();
    void textsUseTheLocaleSeparator_data();
    void textsUseTheLocaleSeparator();

private:
    std::unique_ptr<MainWindowFixture> m_ew;
};

// Every test starts with the decoder DEC selected; those that need an encoder click it themselves.
void EditorAudioTest::init() {
    m_ew = std::make_unique<MainWindowFixture>(kDatabase);
    QVERIFY(m_ew->click(kDecoderMac));
}

void EditorAudioTest::cleanup() {
    // The default locale is global to the process, so the locale test would otherwise change the
    // texts the next test sees. This comes before QCOMPARE because a failing QCOMPARE returns at
    // once.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(m_ew->tp.boxes().unexpected(), 0);
    m_ew.reset();
}

void EditorAudioTest::attenuationText_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // Above the minimum the rows fit (value - 255) / 2 dB: 200 gives -55 / 2 = -27.5. The minimum,
    // 14, shows a word in place of the -120.5 this would give.
    QTest::newRow("minimum") << 14 << "Mute";
    QTest::newRow("one step above") << 15 << "-120 dB";
    QTest::newRow("half steps") << 254 << "-0.5 dB";
    QTest::newRow("200") << 200 << "-27.5 dB";
    QTest::newRow("full level") << 255 << "0 dB";
}

void EditorAudioTest::attenuationText() {
    QFETCH(int, value);
    QFETCH(QString, text);
    setValue(m_ew->c().scrlAtten, value);
    QCOMPARE(m_ew->c().lblAttenDB->text(), text);
}

void EditorAudioTest::bufferLatency_data() {
    QTest::addColumn<bool>("gps");
    QTest::addColumn<bool>("sfn");
    QTest::addColumn<bool>("lowLatency");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("buffer");
    QTest::addColumn<QString>("text");
    // The rows fit a start value plus a step for each buffer. Normal timing is 5 + 2.5 * buffer,
    // so 22 gives 60. SFN or the GPS edition starts at 2.5 instead, giving 57.5.
    QTest::newRow("0 normal") << false << false << false << 22 << 0 << "5mS";
    QTest::newRow("0 sfn") << false << true << false << 22 << 0 << "2.5mS";
    QTest::newRow("0 low latency") << false << false << true << 22 << 0 << "2.5mS";
    QTest::newRow("22 normal") << false << false << false << 22 << 22 << "60mS";
    QTest::newRow("22 sfn") << false << true << false << 22 << 22 << "57.5mS";
    QTest::newRow("22 gps edition") << true << false << false << 23 << 22 << "57.5mS";
    QTest::newRow("23 gps edition") << true << false << false << 23 << 23 << "60mS";
    // Low latency halves the step: 2.5 + 1.25 * 22 = 30. It takes precedence over SFN, as the next
    // row has the same result with both boxes checked.
    QTest::newRow("22 low latency") << false << false << true << 22 << 22 << "30mS";
    QTest::newRow("22 low latency with sfn") << false << true << true << 22 << 22 << "30mS";
    QTest::newRow("44 low-latency edition") << false << false << true << 44 << 44 << "57.5mS";
    // The scroll bar clamps 30 to its maximum of 22, so the text is that of 22.
    QTest::newRow("above the maximum") << false << false << false << 22 << 30 << "60mS";
}

void EditorAudioTest::bufferLatency() {
    QFETCH(bool, gps);
    QFETCH(bool, sfn);
    QFETCH(bool, lowLatency);
    QFETCH(int, maximum);
    QFETCH(int, buffer);
    QFETCH(QString, text);
    const WindowControls c = m_ew->c();
    m_ew->w().session().setGpsEditionFlag(gps);
    // The maximum has to be in place before the value, or 44 would be clamped to the old range.
    c.scrlBuffer->setMaximum(maximum);
    c.chkSFNEnabled->setChecked(sfn);
    c.chkLowLatency->setChecked(lowLatency);
    QCOMPARE(m_ew->w().session().LowLatencyFlag(), lowLatency);
    // Moving the bar comes last, because a change of the SFN box alone does not renew the text.
    // setValue() forces a change even where the bar already stands at the wanted value.
    setValue(c.scrlBuffer, buffer);
    QCOMPARE(c.lblLatency->text(), text);
}

void EditorAudioTest::lowLatencyBoxChangesTheLatencyAtOnce() {
    const WindowControls c = m_ew->c();
    // The stored buffer of 8 gives 5 + 2.5 * 8 = 25 in normal timing and 2.5 + 1.25 * 8 = 12.5 in
    // low latency. The bar is not moved here, so the click itself must renew the text.
    QCOMPARE(c.lblLatency->text(), QStringLiteral("25mS"));
    click(c.chkLowLatency);
    QVERIFY(m_ew->w().session().LowLatencyFlag());
    QCOMPARE(c.lblLatency->text(), QStringLiteral("12.5mS"));
    click(c.chkLowLatency);
    QVERIFY(!m_ew->w().session().LowLatencyFlag());
    QCOMPARE(c.lblLatency->text(), QStringLiteral("25mS"));
}

void EditorAudioTest::sfnBoxAloneLeavesTheLatencyText() {
    const WindowControls c = m_ew->c();
    click(c.chkSFNEnabled);
    QVERIFY(c.chkSFNEnabled->isChecked());
    QCOMPARE(c.lblLatency->text(), QStringLiteral("25mS"));
    // The next move of the bar picks up the SFN timing: 2.5 + 2.5 * 10 = 27.5, where normal timing
    // would give 30.
    c.scrlBuffer->setValue(10);
    QCOMPARE(c.lblLatency->text(), QStringLiteral("27.5mS"));
}

void EditorAudioTest::silenceDetectorTexts_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("threshold");
    QTest::addColumn<QString>("timeout");
    // The timeouts fit value * 0.455 seconds, rounded to one decimal: 37 gives 16.835, shown as
    // 16.8. The thresholds fit 20 * log10(value) - 49.8: 37 gives 31.4 - 49.8 = -18.4.
    QTest::newRow("minimum") << 1 << "-49.8dBu"
                             << "0.5Sec";
    QTest::newRow("record defaults") << 37 << "-18.4dBu"
                                     << "16.8Sec";
    QTest::newRow("timeout default") << 43 << "-17.1dBu"
                                     << "19.6Sec";
    QTest::newRow("threshold maximum") << 154 << "-6dBu"
                                       << "70.1Sec";
    // The same value goes to both bars. The threshold stays at -6dBu, its text for 154, while the
    // timeout goes on to 220 * 0.455 = 100.1.
    QTest::newRow("timeout maximum") << 220 << "-6dBu"
                                     << "100.1Sec";
}

void EditorAudioTest::silenceDetectorTexts() {
    QFETCH(int, value);
    QFETCH(QString, threshold);
    QFETCH(QString, timeout);
    setValue(m_ew->c().scrlSilDetLevel, value);
    setValue(m_ew->c().scrlSilDetTime, value);
    QCOMPARE(m_ew->c().lblSilDetLevel->text(), threshold);
    QCOMPARE(m_ew->c().lblSilDetTime->text(), timeout);
}

void EditorAudioTest::routing_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("decoder, auto detect") << kDecoderMac << 0 << true;
    QTest::newRow("decoder, force internal") << kDecoderMac << 1 << false;
    QTest::newRow("decoder, force external") << kDecoderMac << 2 << false;
    // With no entry selected, a decoder's controls are enabled just as for auto detect.
    QTest::newRow("decoder, no entry") << kDecoderMac << -1 << true;
    QTest::newRow("encoder, auto detect") << kEncoderMac << 0 << false;
    QTest::newRow("encoder, force internal") << kEncoderMac << 1 << false;
}

void EditorAudioTest::routing() {
    QFETCH(QString, element);
    QFETCH(int, entry);
    QFETCH(bool, enabled);
    const WindowControls c = m_ew->c();
    QVERIFY(m_ew->click(element));
    // A combo box reports only a changed index, so another entry is selected first: 1 before 0,
    // and 0 before 1, 2 or -1.
    c.cmbSilDetMode->setCurrentIndex(entry == 0 ? 1 : 0);
    c.cmbSilDetMode->setCurrentIndex(entry);
    // The value texts and the two labels must follow the same state as the scroll bars, so all six
    // are compared.
    for (QWidget* control :
         std::initializer_list<QWidget*>{c.scrlSilDetLevel, c.scrlSilDetTime, c.lblSilDetLevel,
                                         c.lblSilDetTime, c.Label24, c.Label26}) {
        QCOMPARE(control->isEnabled(), enabled);
    }
}

void EditorAudioTest::txTypeSwitchesTheRemoteAddress() {
    const WindowControls c = m_ew->c();
    QVERIFY(m_ew->click(kEncoderMac));
    QCOMPARE(c.txtRemoteIP->text(), QStringLiteral("10.9.9.9"));

    // The operator picks "Multicast" with the keyboard; this record has no "multi".
    c.cmbAudioTX->setFocus();
    QTest::keyClick(c.cmbAudioTX, Qt::Key_Down);
    QCOMPARE(c.cmbAudioTX->currentIndex(), 1);
    QCOMPARE(c.Label7->text(), QStringLiteral("Multicast IP:"));
    QCOMPARE(c.txtRemoteIP->text(), QStringLiteral("239.255.255.239"));

    // Back to unicast: unsaved text is replaced by the stored remote address.
    c.txtRemoteIP->setText(QStringLiteral("1.2.3.4"));
    QTest::keyClick(c.cmbAudioTX, Qt::Key_Up);
    QCOMPARE(c.Label7->text(), QStringLiteral("Decoder IP:"));
    QCOMPARE(c.txtRemoteIP->text(), QStringLiteral("10.9.9.9"));

    // A record without "remote" falls back to the default decoder address.
    QVERIFY(m_ew->click(kBareEncoderMac));
    // BARE is stored with tx=1, so going to entry 0 is a real change and triggers the switch to
    // unicast.
    c.cmbAudioTX->setCurrentIndex(0);
    QCOMPARE(c.txtRemoteIP->text(), QStringLiteral("192.168.1.91"));

    // Nothing happens for a decoder.
    QVERIFY(m_ew->click(kDecoderMac));
    c.txtRemoteIP->setText(QStringLiteral("239.7.7.7"));
    // Going to 1 and then to 0 makes at least one real change, whichever entry was current. The
    // typed address and the label must survive it.
    c.cmbAudioTX->setCurrentIndex(1);
    c.cmbAudioTX->setCurrentIndex(0);
    QCOMPARE(c.Label7->text(), QStringLiteral("Multicast IP:"));
    QCOMPARE(c.txtRemoteIP->text(), QStringLiteral("239.7.7.7"));
}

void EditorAudioTest::textsUseTheLocaleSeparator_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("separator");
    QTest::newRow("C") << QLocale::c() << ".";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << ",";
    // Swedish writes its minus as U+2212; Arabic and Persian have their own digits, separator and
    // direction marks.
    QTest::newRow("sv_SE") << QLocale(QLocale::Swedish, QLocale::Sweden) << ",";
    // The expected separator is asked from Qt, so the row does not depend on the locale data it
    // carries.
    QTest::newRow("ar_EG") << QLocale(QLocale::Arabic, QLocale::Egypt)
                           << QLocale(QLocale::Arabic, QLocale::Egypt).decimalPoint();
    QTest::newRow("fa_IR") << QLocale(QLocale::Persian, QLocale::Iran)
                           << QLocale(QLocale::Persian, QLocale::Iran).decimalPoint();
}

// Only the decimal separator follows the locale: digits and minus sign stay ASCII.
void EditorAudioTest::textsUseTheLocaleSeparator() {
    QFETCH(QLocale, locale);
    QFETCH(QString, separator);
    // The window already exists with its texts set, so each control below is changed to have its
    // text formatted anew under this locale.
    QLocale::setDefault(locale);
    const WindowControls c = m_ew->c();
    setValue(c.scrlAtten, 200);
    QCOMPARE(c.lblAttenDB->text(), QStringLiteral("-27") + separator + QStringLiteral("5 dB"));
    // DEC's buffer of 8 gives 12.5 in low latency, a value with a decimal part to show the
    // separator.
    c.chkLowLatency->setChecked(true);
    QCOMPARE(c.lblLatency->text(), QStringLiteral("12") + separator + QStringLiteral("5mS"));
    setValue(c.scrlSilDetLevel, 37);
    QCOMPARE(c.lblSilDetLevel->text(), QStringLiteral("-18") + separator + QStringLiteral("4dBu"));
    setValue(c.scrlSilDetTime, 220);
    QCOMPARE(c.lblSilDetTime->text(), QStringLiteral("100") + separator + QStringLiteral("1Sec"));
    // Whole numbers carry no separator; the encoder layout's fixed text stays as it is.
    setValue(c.scrlAtten, 15);
    QCOMPARE(c.lblAttenDB->text(), QStringLiteral("-120 dB"));
    setValue(c.scrlAtten, 255);
    QCOMPARE(c.lblAttenDB->text(), QStringLiteral("0 dB"));
    QVERIFY(m_ew->click(kEncoderMac));
    // This text keeps its point even in a locale with a comma.
    QCOMPARE(c.lblLatency->text(), QStringLiteral("2.5mS"));
}

QTEST_MAIN(EditorAudioTest)
#include "editor_audio_test.moc"
