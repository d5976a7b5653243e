// The level meter window (frmLevel): opened beside the level bar for an encoder, it starts audio
// monitoring as the toolbar does, and shows the reports the monitor receives as peak meter
// readouts, an OVER latch and "No data" when they stop.

#include "diagnostics/diagnostics_panel.h"
#include "diagnostics/level_monitor.h"
#include "diagnostics/level_window.h"
#include "session/session.h"
#include "support/main_window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString kEncoderMac = QStringLiteral("00:11:22:33:44:01");
const QString kDecoderMac = QStringLiteral("00:11:22:33:44:02");
const QString kElementAddress = QStringLiteral("127.0.0.42");
const QString kLocalAddress = QStringLiteral("127.0.0.41");
constexpr int kFallMs = 4000; // a readout that follows a fall of up to 40 dB, with room

// A 1500-byte report whose positive peak reads `dbfs` (one decimal); nullopt: silence.
QByteArray report(std::optional<double> dbfs) {
    QByteArray data(1500, '\0');
    if (dbfs) {
        const auto peak = static_cast<quint32>(
            std::min(8388607.0, std::round(8388608.0 * std::pow(10.0, *dbfs / 20))));
        data[30] = static_cast<char>(peak >> 16);
        data[31] = static_cast<char>((peak >> 8) & 0xFF);
        data[32] = static_cast<char>(peak & 0xFF);
    }
    return data;
}

} // namespace

class LevelWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void buttonIsForAnEncoderOnly();
    void openingStartsMonitoringAsTheToolbarDoes();
    void readoutsOverLatchAndNoData();
    void overLatchesAtTenthOfADecibelBelowFullScale_data();
    void overLatchesAtTenthOfADecibelBelowFullScale();
    void anotherSelectionStartsTheReadingsAgain();
    void alignmentIsKeptAndMovesTheZones();
    void screenshot();

private:
    LevelWindow* open();
    QLabel* label(const char* name) const;
    // Sends `datagram` through the monitor every 50 ms from now on, as the encoder would answer.
    void feed(const std::optional<QByteArray>& datagram);

    std::unique_ptr<ControlPort> m_element;
    std::unique_ptr<MainWindowFixture> m_ew;
    std::unique_ptr<QTimer> m_feeder;
    QByteArray m_feeding;
};

void LevelWindowTest::init() {
    m_element = std::make_unique<ControlPort>();
    QVERIFY(m_element->bind(kElementAddress));
    m_ew = std::make_unique<MainWindowFixture>(
        QStringLiteral("[001122334401]\nname=STUDIO ENC\nip=127.0.0.42\nrole=1\n"
                       "[001122334402]\nname=SITE DEC\nip=127.0.0.43\nrole=2\n"));
    m_ew->w().session().setLocalNMSIPAddress(kLocalAddress);
    QVERIFY(m_ew->click(kEncoderMac));
    m_feeder = std::make_unique<QTimer>();
    m_feeder->setInterval(50);
    connect(m_feeder.get(), &QTimer::timeout, this,
            [this] { m_ew->w().diagnostics().levelMonitor().processLevelReport(m_feeding); });
}

void LevelWindowTest::cleanup() {
    m_feeder.reset();
    QCOMPARE(m_ew->tp.boxes().unexpected(), 0);
    QVERIFY(!m_ew->tp.programExit().terminated());
    m_ew.reset();
    m_element.reset();
}

LevelWindow* LevelWindowTest::open() {
    m_ew->c().cmdLevelWindow->click();
    auto* window = m_ew->w().findChild<LevelWindow*>(QStringLiteral("frmLevel"));
    return window && window->isVisible() ? window : nullptr;
}

QLabel* LevelWindowTest::label(const char* name) const {
    return m_ew->w().findChild<QLabel*>(QString::fromLatin1(name));
}

void LevelWindowTest::feed(const std::optional<QByteArray>& datagram) {
    if (!datagram) {
        m_feeder->stop();
        return;
    }
    m_feeding = *datagram;
    if (!m_feeder->isActive()) {
        m_feeder->start();
    }
}

void LevelWindowTest::buttonIsForAnEncoderOnly() {
    const WindowControls c = m_ew->c();
    QCOMPARE(c.cmdLevelWindow->toolTip(), QStringLiteral("Open the level meter"));
    QVERIFY(c.cmdLevelWindow->isEnabled());
    QVERIFY(m_ew->click(kDecoderMac));
    QVERIFY(!c.cmdLevelWindow->isEnabled());
    m_ew->w().Refresh_List(); // no selection
    QVERIFY(!c.cmdLevelWindow->isEnabled());
    QVERIFY(m_ew->click(kEncoderMac));
    QVERIFY(c.cmdLevelWindow->isEnabled());
}

void LevelWindowTest::openingStartsMonitoringAsTheToolbarDoes() {
    const WindowControls c = m_ew->c();
    QVERIFY(!c.chkGetVolume->isChecked());
    LevelWindow* window = open();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Audio level"));
    QVERIFY(!window->isModal());
    QVERIFY(c.chkGetVolume->isChecked());
    QVERIFY(c.tmrVolume->isActive());
    QVERIFY(!c.toolbarButton[6]->isEnabled());
    QVERIFY(c.toolbarButton[7]->isEnabled());
    QVERIFY2(label("lblLevelMonitoring")->text().contains(QLatin1String("this window started it")),
             qPrintable(label("lblLevelMonitoring")->text()));
    QCOMPARE(label("lblLevelElement")->text(), QStringLiteral("STUDIO ENC (127.0.0.42)"));
    // The monitor's own requests, nothing more.
    QVERIFY(!m_element->take(200).isEmpty());

    c.toolbarButton[7]->trigger();
    QVERIFY(
        label("lblLevelMonitoring")->text().startsWith(QLatin1String("Audio monitoring is off")));
    m_element->take(0);
    QVERIFY2(m_element->take(300).isEmpty(), "the window requests nothing itself");

    // Opened again while monitoring runs, it says so and changes nothing.
    c.toolbarButton[6]->trigger();
    QCOMPARE(open(), window);
    QCOMPARE(label("lblLevelMonitoring")->text(), QStringLiteral("Audio monitoring is on."));
    QVERIFY(!c.toolbarButton[6]->isEnabled());
    QVERIFY(c.toolbarButton[7]->isEnabled());
    window->close();
    QVERIFY(c.tmrVolume->isActive()); // closing the window leaves monitoring to the toolbar
}

void LevelWindowTest::readoutsOverLatchAndNoData() {
    QVERIFY(open());
    QLabel* peak = label("lblLevelPeak");
    QLabel* held = label("lblLevelHeld");
    QLabel* maximum = label("lblLevelMaximum");
    QLabel* over = label("lblLevelOver");
    QLabel* zone = label("lblLevelZone");
    QLabel* state = label("lblLevelState");
    QCOMPARE(state->text(), QStringLiteral("No data"));

    feed(report(0.0)); // full scale
    QTRY_COMPARE(peak->text(), QStringLiteral("0.0dBFS"));
    QCOMPARE(held->text(), QStringLiteral("0.0dBFS"));
    QCOMPARE(maximum->text(), QStringLiteral("0.0dBFS"));
    QCOMPARE(over->text(), QStringLiteral("OVER"));
    QCOMPARE(zone->text(), QStringLiteral("Above permitted maximum"));
    QCOMPARE(state->text(), QStringLiteral("Receiving"));
    QCOMPARE(m_ew->c().lblVolume->text(), QStringLiteral("0dBFS")); // the bar as it always was

    feed(report(-18.0)); // the alignment level: the bar falls to it, the hold mark follows later
    QTRY_COMPARE_WITH_TIMEOUT(peak->text(), QStringLiteral("-18.0dBFS"), kFallMs);
    QCOMPARE(zone->text(), QStringLiteral("Normal"));
    QTRY_COMPARE_WITH_TIMEOUT(held->text(), QStringLiteral("-18.0dBFS"), kFallMs);
    QCOMPARE(maximum->text(), QStringLiteral("0.0dBFS"));
    QCOMPARE(over->text(), QStringLiteral("OVER")); // latched

    feed(report(-40.0));
    QTRY_COMPARE_WITH_TIMEOUT(peak->text(), QStringLiteral("-40.0dBFS"), kFallMs);
    feed(report(std::nullopt)); // silence: the encoder still answers
    QTRY_COMPARE_WITH_TIMEOUT(peak->text(), QStringLiteral("-oodBFS"), kFallMs);
    QCOMPARE(zone->text(), QStringLiteral("Below the scale"));
    QCOMPARE(state->text(), QStringLiteral("Receiving"));

    feed(report(-12.0));
    QTRY_COMPARE(peak->text(), QStringLiteral("-12.0dBFS"));
    feed(std::nullopt); // the reports stop
    QTRY_COMPARE_WITH_TIMEOUT(state->text(), QStringLiteral("No data"), 2000);
    QVERIFY(!peak->isEnabled());
    QCOMPARE(zone->text(), QStringLiteral("-"));

    m_ew->w().findChild<QPushButton*>(QStringLiteral("cmdLevelReset"))->click();
    QCOMPARE(over->text(), QString());
    QCOMPARE(maximum->text(), QStringLiteral("-oodBFS"));
}

void LevelWindowTest::overLatchesAtTenthOfADecibelBelowFullScale_data() {
    QTest::addColumn<double>("dbfs");
    QTest::addColumn<bool>("over");
    QTest::newRow("-0.1 dBFS") << -0.1 << true;
    QTest::newRow("-0.2 dBFS") << -0.2 << false;
    QTest::newRow("-9 dBFS") << -9.0 << false;
}

void LevelWindowTest::overLatchesAtTenthOfADecibelBelowFullScale() {
    QFETCH(double, dbfs);
    QFETCH(bool, over);
    QVERIFY(open());
    // One report: the latch needs no more.
    m_ew->w().diagnostics().levelMonitor().processLevelReport(report(dbfs));
    QTRY_COMPARE(label("lblLevelMaximum")->text(),
                 QString::number(dbfs, 'f', 1) + QStringLiteral("dBFS"));
    QCOMPARE(label("lblLevelOver")->text(), over ? QStringLiteral("OVER") : QString());
}

void LevelWindowTest::anotherSelectionStartsTheReadingsAgain() {
    QVERIFY(open());
    m_ew->w().diagnostics().levelMonitor().processLevelReport(report(0.0));
    QTRY_COMPARE(label("lblLevelOver")->text(), QStringLiteral("OVER"));
    QVERIFY(m_ew->click(kDecoderMac));
    QCOMPARE(label("lblLevelElement")->text(), QStringLiteral("No encoder is selected"));
    QTRY_COMPARE(label("lblLevelMaximum")->text(), QStringLiteral("-oodBFS"));
    QCOMPARE(label("lblLevelOver")->text(), QString());
    QVERIFY(
        label("lblLevelMonitoring")->text().startsWith(QLatin1String("Audio monitoring is off")));
    // A report that arrives while monitoring is off is not shown, here as on the bar.
    m_ew->w().diagnostics().levelMonitor().processLevelReport(report(-6.0));
    QTest::qWait(100);
    QCOMPARE(label("lblLevelMaximum")->text(), QStringLiteral("-oodBFS"));
}

void LevelWindowTest::alignmentIsKeptAndMovesTheZones() {
    QVERIFY(open());
    auto* alignment = m_ew->w().findChild<QComboBox*>(QStringLiteral("cmbLevelAlignment"));
    QCOMPARE(label("lblLevelPermitted")->text(), QStringLiteral("Permitted maximum: -9 dBFS"));
    feed(report(-19.0));
    QTRY_COMPARE(label("lblLevelZone")->text(), QStringLiteral("Normal"));
    alignment->setCurrentIndex(1);
    QCOMPARE(label("lblLevelPermitted")->text(), QStringLiteral("Permitted maximum: -11 dBFS"));
    QTRY_COMPARE(label("lblLevelZone")->text(), QStringLiteral("Above alignment"));
    QCOMPARE(m_ew->tp.settings().value(QStringLiteral("Level Alignment"), QString()),
             QStringLiteral("-20"));
    feed(report(-10.5));
    QTRY_COMPARE(label("lblLevelZone")->text(), QStringLiteral("Above permitted maximum"));
}

// Renders the window after a loud passage, with the level now at the alignment, to
// <temp>/level-window-<scale>x.png, and once the reports stopped to
// <temp>/level-window-no-data-<scale>x.png, for a person to look at (run with
// QT_SCALE_FACTOR=1.5 for the larger ones); checks only that the pictures exist.
void LevelWindowTest::screenshot() {
    LevelWindow* window = open();
    QVERIFY(window);
    const double levels[] = {-30, -24, -14, -6, -2, 0, -8, -16, -20, -18};
    for (const double level : levels) {
        feed(report(level));
        QTest::qWait(400);
    }
    QTest::qWait(300);
    const auto save = [window](const char* name) {
        const QString path = QDir::tempPath() + QStringLiteral("/level-window-%1%2x.png")
                                                    .arg(QLatin1String(name))
                                                    .arg(window->devicePixelRatioF());
        const QPixmap picture = window->grab();
        qInfo("picture: %s", qPrintable(path));
        return !picture.isNull() && picture.save(path);
    };
    QVERIFY(save(""));
    feed(std::nullopt); // and then the reports stop: greyed, "No data"
    QTRY_COMPARE(label("lblLevelState")->text(), QStringLiteral("No data"));
    QVERIFY(save("no-data-"));
}

QTEST_MAIN(LevelWindowTest)
#include "level_window_test.moc"
