// Element health in the test network with 57 emulated elements (odd ones encoders, even ones SFN
// decoders): every element listed and "Online"; five muted elements (no answer on any port, no
// echo) "Not answering" within 15 s and "Online" again within 5 s of unmuting; an element that
// ignores echoes but answers its statistics stays "Online" with counters watched; an encoder
// gone quiet turns "Silent"; "Find new elements" adds a new element and keeps a silent one; and
// nothing reaches the elements' ports 2976-2978 while counters are not watched. The worst
// detection times are printed (the benchmark script reads them).

#include "test_bed.h"

#include "exporter/core/element_reading.h"
#include "exporter/scrape_service.h"
#include "health/exporter_counters.h"
#include "health/health_collector.h"
#include "healthview/health_window.h"
#include "platform/udp_endpoint.h"
#include "session/core/element_store.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace kestrova;
using namespace kestrova::testing;

class HealthNetworkTest : public NetbedTest {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everyElementIsListedAndOnline();
    void nothingReachesTheElementsPortsWithoutCounters();
    void mutedElementsStopAnsweringAndComeBack();
    void anElementIgnoringEchoesAnswersItsStatistics();
    void aQuietEncoderTurnsSilent();
    void findingNewElementsKeepsTheSilentOnes();
    void theCommandLineSaysWhoIsNotAnswering();
    void groupAddressesAreNotPinged();

private:
    // The bed's elements as the database would list them.
    std::vector<ElementIdentity> identities() const;
    QString statusOf(const QString& mac) const;
    void setAll(const QStringList& ips, const QString& assignment);
    void buildCollector(bool counters);

    std::unique_ptr<TestPlatform> m_tp;
    std::unique_ptr<HealthCollector> m_collector;
};

std::vector<ElementIdentity> HealthNetworkTest::identities() const {
    std::vector<ElementIdentity> elements;
    for (qsizetype i = 0; i < m_bed->elementIps.size(); ++i) {
        ElementIdentity e;
        e.mac = m_bed->elementMacs[i].toStdString();
        e.ip = m_bed->elementIps[i].toStdString();
        e.name = "HEALTH " + std::to_string(i + 1);
        e.role = i % 2 == 0 ? "encoder" : "decoder";
        e.sfn = i % 2 == 1;
        elements.push_back(e);
    }
    return elements;
}

void HealthNetworkTest::buildCollector(bool counters) {
    HealthSources sources;
    sources.readElements = [this] { return identities(); };
    sources.echoSocket = m_tp->platform().echoSocket;
    if (counters) {
        sources.collectCounters = countersThroughExporter(
            [this] {
                ExporterSources exporter;
                exporter.localAddress = m_bed->nmsIp;
                exporter.udp = std::make_shared<QtUdpEndpointFactory>();
                return exporter;
            },
            nullptr);
    }
    m_collector = std::make_unique<HealthCollector>(std::move(sources));
}

void HealthNetworkTest::init() {
    m_tp = std::make_unique<TestPlatform>();
    buildCollector(false);
}

void HealthNetworkTest::cleanup() {
    m_collector.reset();
    m_tp.reset();
    // Every element answers again for the next case.
    setAll(m_bed->elementIps, QStringLiteral("silent=0"));
    setAll(m_bed->elementIps, QStringLiteral("ignore-echo=0"));
    setAll(m_bed->elementIps, QStringLiteral("tone-dbfs=-6"));
}

QString HealthNetworkTest::statusOf(const QString& mac) const {
    const HealthEntry* entry = m_collector->table().find(mac.toStdString());
    return entry ? QString::fromStdString(
                       std::string(healthStatusText(entry->health.status(m_collector->now()))))
                 : QString();
}

void HealthNetworkTest::setAll(const QStringList& ips, const QString& assignment) {
    for (const QString& ip : ips) {
        QCOMPARE(controlElement(*m_bed, ip, QStringLiteral("SET ") + assignment),
                 QStringLiteral("OK"));
    }
}

void HealthNetworkTest::everyElementIsListedAndOnline() {
    QCOMPARE(m_bed->elementIps.size(), 57);
    m_collector->setWatching(true);
    QCOMPARE(m_collector->table().entries().size(), std::size_t{57});
    for (const QString& mac : m_bed->elementMacs) {
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(mac), QStringLiteral("Online"), 5000);
    }
}

void HealthNetworkTest::nothingReachesTheElementsPortsWithoutCounters() {
    for (const QString& ip : m_bed->elementIps) {
        QCOMPARE(controlElement(*m_bed, ip, QStringLiteral("RESET received")),
                 QStringLiteral("OK"));
    }
    m_collector->setWatching(true);
    QTest::qWait(11000); // three polls
    for (const QString& ip : m_bed->elementIps) {
        const QMap<QString, QString> received = receivedBy(ip);
        for (const QString& key : received.keys()) {
            if (!key.startsWith(QStringLiteral("last-"))) {
                QCOMPARE(received.value(key), QStringLiteral("0"));
            }
        }
    }
}

void HealthNetworkTest::mutedElementsStopAnsweringAndComeBack() {
    m_collector->setWatching(true);
    const QStringList muted = m_bed->elementIps.mid(10, 5);
    const QStringList mutedMacs = m_bed->elementMacs.mid(10, 5);
    for (const QString& mac : mutedMacs) {
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(mac), QStringLiteral("Online"), 5000);
    }
    setAll(muted, QStringLiteral("silent=1"));
    setAll(muted, QStringLiteral("ignore-echo=1"));
    QElapsedTimer clock;
    clock.start();
    qint64 worstDown = 0;
    for (const QString& mac : mutedMacs) {
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(mac), QStringLiteral("Not answering"), 15000);
        worstDown = clock.elapsed();
    }
    QCOMPARE(statusOf(m_bed->elementMacs.first()), QStringLiteral("Online")); // the others

    setAll(muted, QStringLiteral("ignore-echo=0"));
    setAll(muted, QStringLiteral("silent=0"));
    clock.restart();
    qint64 worstUp = 0;
    for (const QString& mac : mutedMacs) {
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(mac), QStringLiteral("Online"), 5000);
        worstUp = clock.elapsed();
    }
    // Read by tools/bench-health.
    qInfo("detection: not answering after %lld ms, online after %lld ms (worst of 5)",
          static_cast<long long>(worstDown), static_cast<long long>(worstUp));
}

void HealthNetworkTest::anElementIgnoringEchoesAnswersItsStatistics() {
    buildCollector(true);
    const QString ip = m_bed->elementIps[2];
    const QString mac = m_bed->elementMacs[2];
    setAll({ip}, QStringLiteral("ignore-echo=1"));
    m_collector->setWatching(true);
    m_collector->setCountersWatched(true);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(mac), QStringLiteral("Online"), 5000);
    // Past the echoes' silence limit, between two counters rounds.
    QTest::qWait(static_cast<int>(HealthTimings::kSilenceLimit) + 1500);
    QCOMPARE(statusOf(mac), QStringLiteral("Online"));
    const HealthEntry* entry = m_collector->table().find(mac.toStdString());
    QCOMPARE(QString::fromStdString(entry->frames), QStringLiteral("first round"));
    QVERIFY(entry->health.lossPercent().value_or(0) > 99.0); // no echo came back
}

void HealthNetworkTest::aQuietEncoderTurnsSilent() {
    buildCollector(true);
    m_collector->setThresholds({}, SilenceRule{-50.0, 1.0});
    const QString ip = m_bed->elementIps[0];
    const QString mac = m_bed->elementMacs[0];
    m_collector->setWatching(true);
    m_collector->setCountersWatched(true);
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(mac), QStringLiteral("Online"), 5000);
    setAll({ip}, QStringLiteral("tone-dbfs=off"));
    // Two quiet reports a second or more apart: silent.
    for (int round = 0; round < 2; ++round) {
        QTest::qWait(1500);
        m_collector->countNow();
    }
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(mac), QStringLiteral("Silent"), 5000);
    setAll({ip}, QStringLiteral("tone-dbfs=-6"));
    QTest::qWait(1500);
    m_collector->countNow();
    QTRY_COMPARE_WITH_TIMEOUT(statusOf(mac), QStringLiteral("Online"), 5000);
}

// The database holds 55 of the bed's elements and one that is gone (at the bed's absent
// address). One paging round: the 55 are updated, one of the two new ones fills the database up
// to its 57 elements, the other is not stored and a box says so, and the gone one is kept.
void HealthNetworkTest::findingNewElementsKeepsTheSilentOnes() {
    const std::vector<ElementIdentity> bed = identities();
    QString database;
    for (std::size_t i = 0; i < 55; ++i) {
        database += QStringLiteral("[%1]\nname=%2\nip=%3\nrole=%4\n")
                        .arg(QString::fromStdString(bed[i].mac).remove(QLatin1Char(':')),
                             QString::fromStdString(bed[i].name), QString::fromStdString(bed[i].ip),
                             i % 2 == 0 ? "1" : "2");
    }
    database += QStringLiteral("[02AA00000099]\nname=GONE\nip=%1\nrole=1\n").arg(m_bed->absentIp);
    m_tp->writeDatabase(database);
    std::unique_ptr<MainWindow> window = mainWindowOnBed(*m_tp);
    QVERIFY(window);
    window->Load_Config();
    window->show();
    window->findChild<QAction*>(QStringLiteral("Toolbar1_10"))->trigger();
    auto* health = window->findChild<HealthWindow*>(QStringLiteral("frmHealth"));
    QVERIFY(health);
    m_tp->boxes().expect(BoxAnswer::Ok); // one answer could not be stored
    health->findChild<QPushButton*>(QStringLiteral("cmdFindNew"))->click();

    const StoredRecords records(m_tp->platform().databasePath.toStdString());
    const std::vector<std::string> sections = records.sections();
    QCOMPARE(sections.size(), std::size_t{57});
    QVERIFY(std::find(sections.begin(), sections.end(), "02AA00000099") != sections.end());
    // Whichever of the two new ones answered first took the last place.
    int newcomers = 0;
    for (const std::size_t i : {std::size_t{55}, std::size_t{56}}) {
        const std::string section =
            QString::fromStdString(bed[i].mac).remove(QLatin1Char(':')).toStdString();
        newcomers += std::find(sections.begin(), sections.end(), section) != sections.end();
    }
    QCOMPARE(newcomers, 1);
    QCOMPARE(m_tp->boxes().texts().size(), 1);
    QVERIFY(m_tp->boxes().texts().first().startsWith(QStringLiteral("1 element(s) answered")));
    HealthCollector& collector = window->health();
    QCOMPARE(collector.table().entries().size(), std::size_t{57});
    collector.setWatching(true);
    QTRY_COMPARE_WITH_TIMEOUT(
        QString::fromStdString(std::string(healthStatusText(
            collector.table().find("02:AA:00:00:00:99")->health.status(collector.now())))),
        QStringLiteral("Not answering"), 6000);
}

namespace {

// nms.ini holding the elements, as kestrova-cli reads it.
void writeDatabase(const QString& path, const std::vector<ElementIdentity>& elements) {
    QFile database(path);
    QVERIFY(database.open(QIODevice::WriteOnly));
    for (const ElementIdentity& e : elements) {
        database.write(QStringLiteral("[%1]\nname=%2\nip=%3\nrole=%4\n")
                           .arg(QString::fromStdString(e.mac).remove(QLatin1Char(':')),
                                QString::fromStdString(e.name), QString::fromStdString(e.ip),
                                e.role == "encoder" ? "1" : "2")
                           .toLatin1());
    }
}

// The rows kestrova-cli health prints as CSV, with its exit status.
QStringList healthRowsOf(const QString& path, int& status) {
    QProcess cli;
    cli.start(QStringLiteral(KESTROVA_CLI), {QStringLiteral("health"), QStringLiteral("--db"), path,
                                             QStringLiteral("--format"), QStringLiteral("csv")});
    cli.waitForFinished(20000);
    status = cli.exitCode();
    return QString::fromUtf8(cli.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// kestrova-cli health over the bed's database: one row per element, exit status 1 while one of
// them is muted, 0 once it answers again.
void HealthNetworkTest::theCommandLineSaysWhoIsNotAnswering() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("nms.ini"));
    writeDatabase(path, identities());
    const QString muted = m_bed->elementIps[3];
    setAll({muted}, QStringLiteral("ignore-echo=1"));
    int status = -1;
    QStringList lines = healthRowsOf(path, status);
    QCOMPARE(status, 1);
    QCOMPARE(lines.size(), 58); // the header and 57 rows
    QCOMPARE(lines.filter(QStringLiteral("Not answering,")).size(), 1);
    QVERIFY(lines.filter(QStringLiteral("Not answering,")).first().contains(muted));
    QCOMPARE(lines.filter(QStringLiteral("Online,")).size(), 56);
    setAll({muted}, QStringLiteral("ignore-echo=0"));
    lines = healthRowsOf(path, status);
    QCOMPARE(status, 0);
    QCOMPARE(lines.filter(QStringLiteral("Online,")).size(), 57);
}

// A stored address that is no host's (the bed's broadcast address, a multicast group) is never
// pinged: its row says why, as every other request of the program refuses it.
void HealthNetworkTest::groupAddressesAreNotPinged() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("nms.ini"));
    ElementIdentity broadcast;
    broadcast.mac = "02:AA:00:00:01:01";
    broadcast.ip = "10.77.0.255";
    broadcast.name = "BROADCAST";
    broadcast.role = "encoder";
    ElementIdentity group = broadcast;
    group.mac = "02:AA:00:00:01:02";
    group.ip = "239.1.2.3";
    group.name = "GROUP";
    writeDatabase(path, {broadcast, group});
    int status = -1;
    const QStringList lines = healthRowsOf(path, status);
    QCOMPARE(status, 1);
    QCOMPARE(lines.filter(QStringLiteral("not sent: the address is a broadcast address"))
                 .filter(QStringLiteral("BROADCAST"))
                 .size(),
             1);
    QCOMPARE(lines.filter(QStringLiteral("not sent: the address is a multicast address"))
                 .filter(QStringLiteral("GROUP"))
                 .size(),
             1);
}

QTEST_MAIN(HealthNetworkTest)
#include "health_network_test.moc"
