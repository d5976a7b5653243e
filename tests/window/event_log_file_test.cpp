// events.log on disk: where it is kept, rotation, and a full disk that loses lines and says so
// once.
#include "platform/core/event_line.h"
#include "platform/file_event_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;

namespace {

// Drives the file-backed event log against a real file system: the choice of its folder, deferred
// writing, rotation, and recovery after failed writes. The tests that write make their own
// temporary folder and log, then compare the signals, history() and failure() with what the file
// holds. A recorded line reaches the disk through the event loop or through flush(), so lines are
// read back only after one of these. The reader turns content without a final newline into a
// marker, so that a half-written last line is not taken for a whole one.
QStringList linesOf(const QString& path) {
    QFile file(path);
    // A file that is not there yet gives an empty list, which lets QTRY_COMPARE poll until the
    // first write.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        return {QStringLiteral("<no line end>")};
    }
    // Skipping empty parts drops the piece after the last newline, so the list's size is the
    // number of lines.
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// QTest runs the private slots in this order and pairs the _data slot with the test of the same
// name.
class EventLogFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderFollowsXdgStateHome_data();
    void folderFollowsXdgStateHome();
    void linesReachTheFileFromTheLoop();
    void rotatesAtTheLimitKeepingFiveFiles();
    void fullDiskLosesLinesAndSaysSoOnce();
};

void EventLogFileTest::folderFollowsXdgStateHome_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("folder");
    const QString home = QDir::homePath();
    QTest::newRow("set") << "/var/tmp/st"
                         << "/var/tmp/st/Tarvolen/kestrova-nms";
    // This row gives the variable an empty value rather than removing it, and expects the default
    // below the home folder.
    QTest::newRow("unset") << "" << home + "/.local/state/Tarvolen/kestrova-nms";
    QTest::newRow("relative, ignored") << "st" << home + "/.local/state/Tarvolen/kestrova-nms";
}

void EventLogFileTest::folderFollowsXdgStateHome() {
    QFETCH(QString, state);
    QFETCH(QString, folder);
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.toUtf8());
    // All rows run in one process, so the folder has to be worked out from the environment at each
    // call, not kept from the first.
    QCOMPARE(defaultEventLogFolder(), folder);
    qputenv("XDG_STATE_HOME", saved);
}

void EventLogFileTest::linesReachTheFileFromTheLoop() {
    QTemporaryDir dir;
    // Neither level of this folder exists yet; the log has to make both.
    const QString folder = dir.path() + QStringLiteral("/Tarvolen/kestrova-nms");
    FileEventLog log(folder);
    QSignalSpy recorded(&log, &EventLog::lineRecorded);
    // The newline in the name and the carriage return in the text would break the rule of one line
    // per event if written raw; parsing must bring both back.
    log.record({QStringLiteral("TX\nSITE"), QStringLiteral("00:1A:2B:3C:4D:02"),
                QStringLiteral("10.77.0.12")},
               QStringLiteral("Error box \"Error!\": two\rlines"));
    log.record({}, QStringLiteral("Discovery started"));
    QCOMPARE(recorded.size(), 2);
    // Not yet on disk: the record returned at once; the loop writes it a moment later.
    QVERIFY(!QFile::exists(log.location()));
    QTRY_COMPARE(linesOf(log.location()).size(), 2);
    QCOMPARE(log.location(), folder + QStringLiteral("/events.log"));
    const QStringList lines = linesOf(log.location());
    QCOMPARE(lines.first(), recorded.first().first().toString());
    const auto first = parseEventLine(lines.first().toStdString());
    QVERIFY(first);
    QCOMPARE(QString::fromStdString(first->name), QStringLiteral("TX\nSITE"));
    QCOMPARE(QString::fromStdString(first->what),
             QStringLiteral("Error box \"Error!\": two\rlines"));
    // Milliseconds and a numeric offset such as +02:00 are required; a plain Z would not match.
    QVERIFY(QString::fromStdString(first->time)
                .contains(QRegularExpression(
                    QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"))));
    // The three dashes stand for the empty name, MAC and address.
    QVERIFY(lines.last().endsWith(QStringLiteral("\t-\t-\t-\tDiscovery started")));
    QCOMPARE(log.history(), lines);
    QVERIFY(log.failure().isEmpty());
}

void EventLogFileTest::rotatesAtTheLimitKeepingFiveFiles() {
    QTemporaryDir dir;
    const RotationPolicy policy{1000, 5};
    FileEventLog log(dir.path(), policy);
    // Lines of 100 bytes or so: about ten to a file, 80 lines over eight or so files.
    for (int i = 0; i < 80; ++i) {
        log.record({}, QStringLiteral("event %1 ").arg(i, 3, 10, QLatin1Char('0')) +
                           QString(55, QLatin1Char('x')));
        // The first write holds one line and later ones up to seven, so files fill up at different
        // points of a write.
        if (i % 7 == 0) {
            log.flush(); // rotation also between two appends
        }
    }
    log.flush();
    const QString base = log.location();
    QStringList all;
    // From .4, the oldest, down to the file without a number, so that the lines join up oldest
    // first.
    for (int n = 4; n >= 0; --n) {
        const QString path = n == 0 ? base : base + QStringLiteral(".%1").arg(n);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(path).size() <= 1000);
        const QStringList lines = linesOf(path);
        QVERIFY(!lines.isEmpty());
        for (const QString& line : lines) {
            QVERIFY(parseEventLine(line.toStdString())); // never a line split in two
        }
        all += lines;
    }
    QVERIFY(!QFile::exists(base + QStringLiteral(".5")));
    // The newest lines in order, the oldest dropped with the file they were in.
    QVERIFY(all.last().endsWith(QStringLiteral("event 079 ") + QString(55, QLatin1Char('x'))));
    // The number is padded to three digits, so text order is number order (009 before 010). The
    // strict comparison also fails on a line written twice.
    for (qsizetype i = 1; i < all.size(); ++i) {
        QVERIFY(all[i - 1].section(QLatin1Char('\t'), 4) < all[i].section(QLatin1Char('\t'), 4));
    }
    QVERIFY(all.size() < 80);
}

void EventLogFileTest::fullDiskLosesLinesAndSaysSoOnce() {
    QTemporaryDir dir;
    FileEventLog log(dir.path());
    QSignalSpy changes(&log, &EventLog::writingChanged);
    // Every write to /dev/full fails as on a full disk.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), log.location()));
    // A flush after each line makes three separate failures, of which only the first may be
    // signalled.
    for (int i = 0; i < 3; ++i) {
        log.record({}, QStringLiteral("lost %1").arg(i));
        log.flush();
    }
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toString(), log.failure());
    QVERIFY(!log.failure().isEmpty());
    QCOMPARE(log.history().size(), 3); // kept for the window

    // Space again: the lines go on, with one saying how many were lost.
    QVERIFY(QFile::remove(log.location()));
    log.record({}, QStringLiteral("written"));
    log.flush();
    QCOMPARE(changes.size(), 2);
    // An empty reason means that writing works again.
    QVERIFY(changes.last().first().toString().isEmpty());
    // Two lines, "written" and then the notice: the three lost ones are counted, not written late.
    QTRY_COMPARE(linesOf(log.location()).size(), 2);
    QVERIFY(linesOf(log.location())
                .last()
                .endsWith(QStringLiteral("\tEvent log written again; 3 lines were lost")));
}

// The log needs an event loop but no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(EventLogFileTest)
#include "event_log_file_test.moc"
