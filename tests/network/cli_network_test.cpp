// kestrova-cli against the emulated elements of the test network: every subcommand's main path
// and its errors, and "set" storing the same keys and values as the window's "Save changes".

#include "database/tree_view_panel.h"
#include "support/window_controls.h"
#include "test_bed.h"

#include "editor/element_view.h"
#include "eventlog/event_log_model.h"
#include "platform/core/event_line.h"
#include "platform/file_event_log.h"
#include "protocol/config_sender.h"
#include "session/core/ini_store.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <sys/stat.h>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// Compared letter for letter with the window's last message box and searched for in the command's
// standard output, so it has to match the program's text exactly. Changing it on one side alone
// makes saveInWindow, setStoresWhatTheWindowStores and restoreBringsBackAKeptVersion fail.
const QString kSuccess = QStringLiteral("New configuration has been sucessfuly saved and loaded!");

// What one finished run of the command left behind. The two streams are kept apart because the
// tests rely on the split: results and help go to standard output, complaints and notices to
// standard error.
struct Run {
    // Stays outside the statuses the tests expect (0 to 3), so a run that crashed or was killed
    // can't pass for one that ended by itself.
    int status = -1;
    QString out;
    QString err;
};

// Every key of a section, upper-case names as stored, with its value.
using Section = QMap<QString, QString>;

} // namespace

// Drives the built command as a separate process against the emulators of m_bed, mostly with a
// database that a real window wrote just before. The two folders below live as long as the test
// object, so the event log grows from test to test: a test that checks events first notes how many
// lines there are and looks only at what follows. The emulators keep their state between tests as
// well, which is why tests put back what they change or leave it to init().
class CliNetworkTest : public NetbedTest {
    Q_OBJECT

private:
    // The CLI's own user settings: no chosen interface, so the window's first-start choice
    // (10.77.0.2).
    QTemporaryDir m_config;
    // Its event log's folder (XDG_STATE_HOME), away from the user's.
    QTemporaryDir m_state;

    // The bed lists its elements in a fixed order, encoder first and decoder second. The addresses
    // in elementIps follow the same order, so one index picks both the MAC and the IP of an
    // element.
    QString encoderMac() const { return m_bed->elementMacs.value(0); }
    QString decoderMac() const { return m_bed->elementMacs.value(1); }
    // The database names an element's section by its MAC without colons, for example
    // 02:4B:56:00:00:0B becomes 024B5600000B. QString::remove changes the string in place, hence
    // the copy.
    static QString sectionOf(const QString& mac) { return QString(mac).remove(QLatin1Char(':')); }

    // Runs the command to its end and blocks meanwhile, so it suits tests that need nothing to
    // happen during the run. levelUntilSilent, which changes the tone halfway, starts its own
    // process instead.
    Run cli(const QStringList& arguments) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both folders are replaced on top of the inherited environment: the rest, such as library
        // paths, is still needed to start the program, while settings and event log must not come
        // from or end up in the user's own.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_state.path());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KESTROVA_CLI), arguments);
        // Closes the command's standard input. A command that asked for a confirmation would read
        // the end of input at once instead of waiting for an answer until the time limit.
        process.closeWriteChannel();
        // The limit only bounds a hanging command; it lies well above the waits of the commands
        // tested here. After kill() the second wait collects the process, so that its exit status
        // is known when it is read below.
        if (!process.waitForFinished(40000)) {
            process.kill();
            process.waitForFinished();
        }
        // exitCode() means something only after a normal exit. A process killed above counts as
        // crashed and so gives -1, with whatever it had printed until then still in the two texts,
        // which helps to see where it hung.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The path below XDG_STATE_HOME at which the command is expected to log. It is spelled out
    // here on purpose, and windowReadsTheCommandLinesEvents checks that the window's log resolves
    // to the same file.
    QString eventLogPath() const {
        return m_state.filePath(QStringLiteral("Tarvolen/kestrova-nms/events.log"));
    }

    // The lines of the event log so far, each as it parses (a line that does not parse fails).
    QList<EventLine> loggedEvents() const {
        QList<EventLine> events;
        QFile file(eventLogPath());
        // No file yet means that nothing has been logged so far. The empty list gives a count of
        // 0, which callers can use as the starting index like any other count.
        if (!file.open(QIODevice::ReadOnly)) {
            return events;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            // The text ends with a line break, so split() yields one empty piece after the last
            // event. Without this check that piece would be taken for a broken line.
            if (line.isEmpty()) {
                continue;
            }
            const std::optional<EventLine> parsed = parseEventLine(line.toStdString());
            if (!parsed) {
                qWarning("not an event line: %s", line.constData());
                // One unreadable line gives up the whole list instead of being skipped. Counts and
                // comparisons in the calling test then fail, and the warning above shows the line.
                return {};
            }
            events.append(*parsed);
        }
        return events;
    }

    // Taken from the program's own constant, so cliEvents() and the window's log test follow a
    // change of the mark without being edited.
    static QString commandLineMark() {
        return QString::fromUtf8(kCommandLineMark.data(),
                                 static_cast<qsizetype>(kCommandLineMark.size()));
    }

    // "name | mac | address | what" of one logged event.
    static QString eventText(const EventElement& element, const QString& what) {
        // An event of the decoder reads "TX SITE | <mac> | <address> | Statistics reset". The
        // window's recorded events and the command line's parsed ones both go through here, which
        // makes the two lists comparable as plain strings.
        return QStringList{element.name, element.mac, element.address, what}.join(
            QStringLiteral(" | "));
    }

    // The events the command line logged from the `first`-th line on, without their mark (a
    // line without it says so).
    QStringList cliEvents(qsizetype first) const {
        // `first` is the number of lines that loggedEvents() gave before the command ran, so mid()
        // leaves just the new ones. For the first line after 7 existing ones, the index is 7.
        QStringList events;
        for (const EventLine& line : loggedEvents().mid(first)) {
            const QString what = QString::fromStdString(line.what);
            // The mark is cut off so that the text equals what the window logs for the same
            // action. A line lacking it gets a prefix that no expected text has, so the comparison
            // fails and its message shows the cause.
            events.append(
                eventText({QString::fromStdString(line.name), QString::fromStdString(line.mac),
                           QString::fromStdString(line.address)},
                          what.startsWith(commandLineMark()) ? what.mid(commandLineMark().size())
                                                             : QStringLiteral("UNMARKED ") + what));
        }
        return events;
    }

    // nms.ini as the window's discovery writes it; the window is gone afterwards (port 2976 free).
    std::unique_ptr<TestPlatform> discovered() const {
        // Returned to the caller because it owns the database and the other faked services the
        // tests read afterwards. It is null when the window could not be made, so callers check it
        // before use.
        auto test = std::make_unique<TestPlatform>();
        {
            // The inner block ends the window's life before the return. Were it still alive, the
            // command could not bind port 2976 and would fail the way levelErrors and
            // discoverErrors expect.
            const std::unique_ptr<MainWindow> window = mainWindowOnBed(*test);
            if (!window) {
                return nullptr;
            }
            window->Auto_Discover();
        }
        return test;
    }

    // Reads a whole section through the platform's own reader. The map sorts by key, so two
    // sections compare equal whatever order their keys have in the file; a key missing on one side
    // still makes them differ.
    Section section(const TestPlatform& test, const QString& mac) const {
        Section values;
        for (const QString& key : test.storedKeys(sectionOf(mac))) {
            values.insert(key, test.stored(sectionOf(mac), key.toLatin1().constData()));
        }
        return values;
    }

    // Sends one line to an emulator's control channel and gives back its answer. "GET state"
    // returns the settings, a "SET key=value" that worked answers "OK", which the tests compare
    // where a setting not taken would make the rest meaningless.
    QString control(const QString& elementIp, const QString& command) const {
        return controlElement(*m_bed, elementIp, command);
    }

    // Puts an emulator back to a state taken with "GET state".
    void restore(const QString& elementIp, const QString& state) const {
        // The state is one key=value per line, so each line turned into a "SET" brings one setting
        // back. The order is that of the state itself, and keys that were not part of it keep
        // their present value.
        for (const QString& line : state.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            control(elementIp, QStringLiteral("SET ") + line);
        }
    }

    // The operator's edit of the control that shows a stored key.
    static void edit(const WindowControls& c, const QString& key, const QString& value) {
        // Text that is no number gives 0 here, which does no harm: the branches for the name and
        // the addresses use `value`, and only those for lists, check boxes and scroll bars use the
        // number.
        const int number = value.toInt();
        if (key == QLatin1String("name")) {
            c.txtElementName->setText(value);
        } else if (key == QLatin1String("ip")) {
            c.txtElementIP->setText(value);
        } else if (key == QLatin1String("mask")) {
            c.txtElementMask->setText(value);
        } else if (key == QLatin1String("gw")) {
            c.txtElementGW->setText(value);
        } else if (key == QLatin1String("remote")) {
            c.txtRemoteIP->setText(value);
        } else if (key == QLatin1String("input")) {
            c.cmbAudioInput->setCurrentIndex(number);
        } else if (key == QLatin1String("type")) {
            c.cmbAudioType->setCurrentIndex(number);
        } else if (key == QLatin1String("tx")) {
            c.cmbAudioTX->setCurrentIndex(number);
        } else if (key == QLatin1String("sfn")) {
            c.chkSFNEnabled->setChecked(number == 1);
        } else if (key == QLatin1String("llo")) {
            c.chkLowLatency->setChecked(number == 1);
        } else if (key == QLatin1String("buf")) {
            c.scrlBuffer->setValue(number);
        } else if (key == QLatin1String("sdm")) {
            c.cmbSilDetMode->setCurrentIndex(number);
        } else if (key == QLatin1String("sdl")) {
            c.scrlSilDetLevel->setValue(number);
        } else if (key == QLatin1String("sdt")) {
            c.scrlSilDetTime->setValue(number);
        } else {
            // A key without a control fails the test, so that a new data row can't pass by
            // silently leaving out one of its edits.
            QFAIL(qPrintable(QStringLiteral("no control for ") + key));
        }
    }

    // The window's path: discovery, selection, the edits, "Save changes" and the reply.
    void saveInWindow(const QString& mac, const QStringList& changes, Section& stored,
                      QString& command, QStringList& events) {
        // QVERIFY and QCOMPARE return only from the function they stand in. A failure in here
        // therefore ends this helper but not its caller, which has to ask
        // QTest::currentTestFailed() before it uses the results, and those come back through the
        // reference parameters.
        auto test = std::make_unique<TestPlatform>();
        const std::unique_ptr<MainWindow> window = mainWindowOnBed(*test);
        QVERIFY(window);
        window->Auto_Discover();
        QTreeWidget* tree = controlsOf(*window).TreeView1;
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            // Top-level nodes of the tree are elements and carry their MAC as user data. Looking
            // for it avoids depending on the position in the tree, which can follow the order of
            // the answers.
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == mac) {
                node = tree->topLevelItem(i);
            }
        }
        QVERIFY(node);
        window->treeView().selectNode(node);
        for (const QString& change : changes) {
            // Splits at the first equals sign: "name=tx north" gives the key "name" and the value
            // "tx north". The same strings go to the command line unchanged, so both ways start
            // from identical input.
            const qsizetype equals = change.indexOf(QLatin1Char('='));
            edit(controlsOf(*window), change.left(equals), change.mid(equals + 1));
        }
        // The answers are queued before saving starts, in the order the boxes come up: Yes to the
        // question whether to send, then Ok to the result.
        test->boxes().expect(BoxAnswer::Yes);
        test->boxes().expect(BoxAnswer::Ok);
        window->configSender().Save_Changes();
        // The element's reply arrives through the event loop, so the second box appears only after
        // Save_Changes() has returned or while it waits. The macro keeps the loop running until
        // both boxes were shown, for at most 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(test->boxes().shown().size(), 2, 30000);
        QCOMPARE(test->boxes().texts().last(), kSuccess);
        stored = section(*test, mac);
        for (const RecordingEventLog::Entry& entry : test->eventLog().entries()) {
            // Keeps the events about the save itself and drops the others, such as those of the
            // discovery above. The command line makes no discovery during a set, so its log holds
            // nothing to match them.
            if (entry.what.startsWith(QLatin1String("Configuration"))) {
                events.append(eventText(entry.element, entry.what));
            }
        }
        // Turns the MAC back into the address through the shared index of the two lists. The
        // command is read from the emulator, so what is compared later is what arrived at the
        // element and not what the program believes it sent.
        const QString ip = m_bed->elementIps.value(m_bed->elementMacs.indexOf(mac));
        command = receivedBy(ip).value(QStringLiteral("last-config"));
        // The platform is handed over here. Everything the caller needs from it has to be read
        // before this line, since `test` is empty afterwards.
        checkCleanEnd(std::move(test));
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. It makes the emulators
    // answer again and without delay, on which later tests depend: setTimesOutOnASilentElement
    // leaves the decoder silent and discoverWritesTheSameBytesAsTheWindow leaves it slow.
    void init() {
        for (const QString& ip : m_bed->elementIps) {
            control(ip, QStringLiteral("SET silent=0"));
            control(ip, QStringLiteral("SET answer-delay-ms=0"));
        }
    }

    // Checks the three output formats against the database the window wrote. The JSON form is
    // compared key by key with the stored values, the table and the CSV form only by their header,
    // row count or a sample row.
    void listShowsTheDatabase() {
        const auto test = discovered();
        QVERIFY(test);
        const QString db = test->databasePath();

        const Run table = cli({QStringLiteral("list"), QStringLiteral("--db"), db});
        QCOMPARE(table.status, 0);
        QVERIFY(table.out.startsWith(QLatin1String("MAC")));
        QVERIFY(table.out.contains(encoderMac()) && table.out.contains(QLatin1String("TX SITE")));

        const Run json = cli({QStringLiteral("list"), QStringLiteral("--db"), db,
                              QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(json.status, 0);
        const QJsonArray elements = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(elements.size(), 2);
        // Answers are stored in the order they arrived.
        QJsonObject decoder;
        for (const QJsonValue& element : elements) {
            if (element.toObject().value(QStringLiteral("mac")).toString() == decoderMac()) {
                decoder = element.toObject();
            }
        }
        QVERIFY(!decoder.isEmpty());
        // Every stored key, with its stored text: whole numbers as numbers, the name unpadded.
        for (const QString& key : test->storedKeys(sectionOf(decoderMac()))) {
            // The output uses lower-case keys where the file has upper-case ones. Numbers are
            // turned back into text for the comparison, and the stored text is trimmed because
            // names are padded with blanks in the database.
            const QJsonValue value = decoder.value(key.toLower());
            QCOMPARE(value.isDouble() ? QString::number(value.toInteger()) : value.toString(),
                     test->stored(sectionOf(decoderMac()), key.toLatin1().constData()).trimmed());
        }

        const Run csv = cli({QStringLiteral("list"), QStringLiteral("--db"), db,
                             QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(csv.status, 0);
        // One header line and one line for each of the two elements, the last one ended by a line
        // break too.
        QCOMPARE(csv.out.count(QLatin1Char('\n')), 3);
        QVERIFY(csv.out.startsWith(QLatin1String("mac,name,ip,")));
    }

    // The rows fix the meaning of the exit status: 2 when the arguments themselves are wrong, 1
    // when they are well formed but the database or the element can't be found. Scripts depend on
    // that difference, so a new row has to say which case it is.
    void usageAndLookUpErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString absent = QStringLiteral("/nonexistent/nms.ini");
        QTest::newRow("no command") << QStringList{} << 2 << QString();
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("frobnicate")} << 2 << QStringLiteral("unknown command");
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("list"), QStringLiteral("--colour")} << 2
            << QStringLiteral("Unknown option");
        QTest::newRow("bad format")
            << QStringList{QStringLiteral("list"), QStringLiteral("--format"),
                           QStringLiteral("xml")}
            << 2 << QStringLiteral("unknown format");
        QTest::newRow("missing database")
            << QStringList{QStringLiteral("list"), QStringLiteral("--db"), absent} << 1
            << QStringLiteral("does not exist");
        QTest::newRow("stats without target")
            << QStringList{QStringLiteral("stats")} << 2 << QStringLiteral("missing argument");
        // The database is absent as well, yet the complaint has to name the element that was asked
        // for, so the user sees which argument could not be resolved.
        QTest::newRow("unknown element")
            << QStringList{QStringLiteral("set"), QStringLiteral("NOBODY"), QStringLiteral("buf=3"),
                           QStringLiteral("--db"), absent}
            << 1 << QStringLiteral("NOBODY: the database");
        // This row and the next give no database and still expect status 2: a bad number is
        // reported as a usage error, not as a failed look-up of the element.
        QTest::newRow("level seconds")
            << QStringList{QStringLiteral("level"), QStringLiteral("STUDIO"),
                           QStringLiteral("--seconds"), QStringLiteral("soon")}
            << 2 << QStringLiteral("--seconds");
        QTest::newRow("level silence seconds")
            << QStringList{QStringLiteral("level"), QStringLiteral("STUDIO"),
                           QStringLiteral("--until-silent"), QStringLiteral("--silence-seconds"),
                           QStringLiteral("-1")}
            << 2 << QStringLiteral("--silence-seconds");
    }

    void usageAndLookUpErrors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Run run = cli(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A complaint fits on one line and ends with a line break. A usage text printed after it,
        // or a second message about the same mistake, would raise the count.
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1); // one line
    }

    // Help that was asked for is a success: status 0 and standard output, unlike the usage errors
    // above, which go to standard error with status 2.
    void everyCommandAnswersHelp() {
        for (const QString& command :
             {QStringLiteral("list"), QStringLiteral("stats"), QStringLiteral("set"),
              QStringLiteral("level"), QStringLiteral("ping"), QStringLiteral("discover")}) {
            const Run run = cli({command, QStringLiteral("--help")});
            QCOMPARE(run.status, 0);
            QVERIFY(run.out.startsWith(QStringLiteral("Usage: kestrova-cli ") + command));
        }
    }

    // Goes from reading to resetting: the counters taken first are the yardstick for the ones
    // after the reset. The element is addressed by name, by MAC and by IP address in turn, so all
    // three ways of naming it are covered.
    void statsShowsAndResetsTheCounters() {
        const auto test = discovered();
        QVERIFY(test);
        const QString db = test->databasePath();

        const Run table =
            cli({QStringLiteral("stats"), QStringLiteral("TX SITE"), QStringLiteral("--db"), db});
        QCOMPARE(table.status, 0);
        QVERIFY(table.out.startsWith(QLatin1String("TX SITE:\n")));
        // An SFN decoder: every line filled, the times in nS, ratios as the window writes them.
        QVERIFY2(!table.out.contains(QLatin1String(" -\n")), qPrintable(table.out));
        QVERIFY(table.out.contains(QRegularExpression(QStringLiteral("Measured delay: +\\d+ nS"))));
        QVERIFY(table.out.contains(QRegularExpression(QStringLiteral("Bad RX Frames: +\\d+ \\("))));

        // The encoder has no SFN: its PTP lines stay "-".
        const Run encoder =
            cli({QStringLiteral("stats"), encoderMac(), QStringLiteral("--db"), db});
        QCOMPARE(encoder.status, 0);
        // The pattern ends with the line break, so the dash must be the whole value. It is the
        // counterpart of the check above that no line of the decoder shows one.
        QVERIFY(encoder.out.contains(QRegularExpression(QStringLiteral("Good PTP Sync: +-\n"))));

        const Run before = cli({QStringLiteral("stats"), m_bed->decoderIp(), QStringLiteral("--db"),
                                db, QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(before.status, 0);
        const QJsonObject raw =
            QJsonDocument::fromJson(before.out.toUtf8()).array().at(0).toObject();
        // The counter has to be above zero before the reset, or the later check that it became
        // smaller could not hold.
        QVERIFY(raw.value(QStringLiteral("Rx_Audio_Frames_OK")).toInt() > 0);
        QVERIFY(raw.contains(QStringLiteral("PTP_Auto_Servo")));
        // The measured delay is derived, not just copied: it has to equal the sum of the two
        // latencies given in the same reply. Taking all three from one run matters, as the values
        // may differ in the next reply.
        QCOMPARE(raw.value(QStringLiteral("Measured_Delay")).toInt(),
                 raw.value(QStringLiteral("PTP_Sync_Latency")).toInt() +
                     raw.value(QStringLiteral("Additional_Latency")).toInt());

        // A reset needs a yes; without a terminal only --yes gives it.
        const Run unasked = cli({QStringLiteral("stats"), QStringLiteral("TX SITE"),
                                 QStringLiteral("--reset"), QStringLiteral("--db"), db});
        QCOMPARE(unasked.status, 2);
        QVERIFY(unasked.err.contains(QLatin1String("--yes")));
        // The emulator's own count of reset requests and the length of the log are noted after the
        // refused attempt and before the real one, so the checks below concern this single run.
        const int resetsBefore = receivedBy(m_bed->decoderIp()).value("rststats").toInt();
        const qsizetype logged = loggedEvents().size();
        const Run reset =
            cli({QStringLiteral("stats"), QStringLiteral("TX SITE"), QStringLiteral("--reset"),
                 QStringLiteral("--yes"), QStringLiteral("--db"), db, QStringLiteral("--format"),
                 QStringLiteral("json")});
        QCOMPARE(reset.status, 0);
        // Exactly one more request: a reset sent twice would go unnoticed in the counters but not
        // here.
        QCOMPARE(receivedBy(m_bed->decoderIp()).value("rststats").toInt(), resetsBefore + 1);
        QCOMPARE(cliEvents(logged), QStringList{eventText({QStringLiteral("TX SITE"), decoderMac(),
                                                           m_bed->decoderIp()},
                                                          QStringLiteral("Statistics reset"))});
        const QJsonObject after =
            QJsonDocument::fromJson(reset.out.toUtf8()).array().at(0).toObject();
        // The reset run prints the counters read after the reset. They are compared with "less
        // than" and not with zero, because the element may count new frames between the reset and
        // the reading.
        QVERIFY(after.value(QStringLiteral("Rx_Audio_Frames_OK")).toInt() <
                raw.value(QStringLiteral("Rx_Audio_Frames_OK")).toInt());
    }

    // The window's log and the command line share one file: the window, running, reads the
    // command line's lines between its own, each under its element.
    void windowReadsTheCommandLinesEvents() {
        const auto test = discovered();
        QVERIFY(test);
        const QByteArray stateBefore = qgetenv("XDG_STATE_HOME");
        // Set up before the variable is changed, so that the old value returns even when a check
        // below leaves the function early. The variable belongs to the test's own process and
        // would otherwise affect the tests after it.
        const auto restoreState = qScopeGuard([&] { qputenv("XDG_STATE_HOME", stateBefore); });
        // FileEventLog runs inside this process, so the environment that cli() builds for its
        // child doesn't reach it. With this both resolve to the same folder.
        qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
        FileEventLog window(defaultEventLogFolder());
        QCOMPARE(window.location(), eventLogPath());
        window.record({}, QStringLiteral("Discovery started: paging request broadcast"));
        // Brings the window's first line into the file before the command appends its own. Without
        // it the line could still be waiting in memory and land behind the command's, and the
        // order checked below would be wrong.
        window.flush();
        const Run reset =
            cli({QStringLiteral("stats"), decoderMac(), QStringLiteral("--reset"),
                 QStringLiteral("--yes"), QStringLiteral("--db"), test->databasePath()});
        QCOMPARE(reset.status, 0);
        window.record({}, QStringLiteral("Event log window opened"));

        EventLogModel model;
        model.setLines(window.history());
        // At least three, not exactly three: the file is shared by the tests of this class and can
        // hold lines of earlier ones. Rows 0 to 2 are the three written here, as the newest come
        // first.
        QVERIFY(model.rowCount() >= 3);
        const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model.index(row, column).data(role).toString();
        };
        // Newest first.
        QCOMPARE(cell(0, EventLogModel::EventColumn), QStringLiteral("Event log window opened"));
        QCOMPARE(cell(1, EventLogModel::EventColumn),
                 commandLineMark() + QStringLiteral("Statistics reset"));
        QCOMPARE(cell(1, EventLogModel::ElementColumn),
                 QStringLiteral("TX SITE (%1, %2)").arg(decoderMac(), m_bed->decoderIp()));
        // The display text above is made for people; this role gives the bare MAC, which ties a
        // row to its element whatever the name or address shown.
        QCOMPARE(cell(1, EventLogModel::TimeColumn, EventLogModel::ElementKeyRole), decoderMac());
        QCOMPARE(cell(2, EventLogModel::EventColumn),
                 QStringLiteral("Discovery started: paging request broadcast"));
    }

    void statsErrors() {
        const auto test = discovered();
        QVERIFY(test);
        const QString db = test->databasePath();
        // Nobody holds the address: no reply.
        Run run = cli({QStringLiteral("stats"), m_bed->absentIp, QStringLiteral("--db"), db});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QLatin1String("no statistics reply")), qPrintable(run.err));

        // A statistics window (or anyone) holds port 2978.
        QUdpSocket holder;
        // DontShareAddress makes a second bind to the same address and port fail, which is the
        // point here. The socket stays bound until the end of the function, so it has to be
        // created after the first run, which needs the port free.
        QVERIFY(holder.bind(QHostAddress(m_bed->nmsIp), 2978, QAbstractSocket::DontShareAddress));
        run = cli({QStringLiteral("stats"), QStringLiteral("TX SITE"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 1);
        // The leading line break requires the complaint to start a line of its own after an
        // earlier line of output, not to be glued to the end of it.
        QVERIFY2(run.err.contains(QLatin1String("\nkestrova-cli: TX SITE [") + decoderMac()) &&
                     run.err.contains(QLatin1String("cannot use UDP port 2978")),
                 qPrintable(run.err));
    }

    // Measures the live reading in two ways: by the printed lines and by the requests that arrived
    // at the encoder. The name is given in lower case, which shows that names are found whatever
    // their case.
    void levelReadsTheEncoder() {
        const auto test = discovered();
        QVERIFY(test);
        const QString db = test->databasePath();
        const int requestsBefore = receivedBy(m_bed->encoderIp()).value("vol").toInt();
        const Run run =
            cli({QStringLiteral("level"), QStringLiteral("studio"), QStringLiteral("--seconds"),
                 QStringLiteral("1"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 0);
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 10, qPrintable(run.out)); // about 20 a second
        QCOMPARE(lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("SECONDS"), QStringLiteral("DBFS")}));
        QVERIFY2(lines.last().endsWith(QLatin1String("  -6.0")), qPrintable(lines.last()));
        // At about 20 requests a second, one second should give about 20. The range from 15 to 25
        // allows for process start and timer jitter but still catches a doubled or halved rate.
        const int requests = receivedBy(m_bed->encoderIp()).value("vol").toInt() - requestsBefore;
        QVERIFY2(requests >= 15 && requests <= 25, qPrintable(QString::number(requests)));

        const Run json =
            cli({QStringLiteral("level"), QStringLiteral("studio"), QStringLiteral("--seconds"),
                 QStringLiteral("0.5"), QStringLiteral("--format"), QStringLiteral("json"),
                 QStringLiteral("--db"), db});
        QCOMPARE(json.status, 0);
        const QJsonArray readings = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QVERIFY(!readings.isEmpty());
        // QJsonObject returns its keys sorted, so "dbfs" comes before "seconds" here although the
        // table and the CSV form print the seconds first.
        QCOMPARE(readings.last().toObject().keys(),
                 (QStringList{QStringLiteral("dbfs"), QStringLiteral("seconds")}));
        QCOMPARE(readings.last().toObject().value(QStringLiteral("dbfs")).toDouble(), -6.0);

        control(m_bed->encoderIp(), QStringLiteral("SET tone-dbfs=off"));
        const Run csv =
            cli({QStringLiteral("level"), QStringLiteral("studio"), QStringLiteral("--seconds"),
                 QStringLiteral("0.3"), QStringLiteral("--format"), QStringLiteral("csv"),
                 QStringLiteral("--db"), db});
        // The tone is put back before the checks. A check that fails returns at once, and the
        // encoder would then stay without a tone for the tests that expect -6.
        control(m_bed->encoderIp(), QStringLiteral("SET tone-dbfs=-6"));
        QCOMPARE(csv.status, 0);
        const QStringList rows = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.first(), QStringLiteral("seconds,dbfs"));
        // Without a tone there is no level to print: the field after the comma stays empty instead
        // of holding an invented number. At least one row after the header is needed, or the last
        // row would be the header itself.
        QVERIFY2(rows.size() > 1 && rows.last().endsWith(QLatin1Char(',')), qPrintable(csv.out));
    }

    // --until-silent: the exit status says whether the encoder went silent, and when.
    void levelUntilSilent_data() {
        QTest::addColumn<QString>("tone");      // from the start
        QTest::addColumn<QString>("toneLater"); // after a second, when given
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("atLeast"); // seconds the run took at least
        QTest::addColumn<double>("atMost");
        QTest::newRow("silent from the start")
            << "off" << QString() << QStringList{"--silence-seconds", "1"} << 0 << 1.0 << 3.0;
        // Together with the last row this pins the threshold: -55 counts as silence when no
        // threshold is given, but not when it is lowered to -60.
        QTest::newRow("one quiet report suffices with no hold")
            << "-55" << QString() << QStringList{"--silence-seconds", "0"} << 0 << 0.0 << 1.5;
        // The tone stops after about one second and then has to stay away for one more, so no
        // correct run can end before 2.0 seconds. The limit of 20 seconds is far off, so ending
        // early proves that the silence ended the run.
        QTest::newRow("goes silent meanwhile")
            << "-6"
            << "off" << QStringList{"--silence-seconds", "1", "--seconds", "20"} << 0 << 2.0 << 5.0;
        QTest::newRow("audio throughout")
            << "-6" << QString() << QStringList{"--seconds", "1.5"} << 3 << 1.5 << 3.5;
        QTest::newRow("quiet, but above a lower threshold")
            << "-55" << QString() << QStringList{"--silence-threshold-dbfs",
                                                 "-60",
                                                 "--silence-seconds",
                                                 "0",
                                                 "--seconds",
                                                 "1"}
            << 3 << 1.0 << 3.0;
    }

    void levelUntilSilent() {
        QFETCH(QString, tone);
        QFETCH(QString, toneLater);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(double, atLeast);
        QFETCH(double, atMost);
        const auto test = discovered();
        QVERIFY(test);
        // Prepared before the tone is changed, so that every way out of the function, including a
        // failed check, gives the encoder its usual tone back for the next row.
        const auto restore =
            qScopeGuard([&] { control(m_bed->encoderIp(), QStringLiteral("SET tone-dbfs=-6")); });
        QCOMPARE(control(m_bed->encoderIp(), QStringLiteral("SET tone-dbfs=") + tone),
                 QStringLiteral("OK"));
        // Started by hand and not through cli(), which returns only when the process has ended:
        // here the tone has to change while the command is listening.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        process.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(KESTROVA_CLI),
                      QStringList{QStringLiteral("level"), QStringLiteral("STUDIO"),
                                  QStringLiteral("--until-silent"), QStringLiteral("--db"),
                                  test->databasePath()} +
                          options);
        if (!toneLater.isEmpty()) {
            // Serves as the one-second delay and as a check at once: were the command to end while
            // there still is audio, the wait would succeed and the test fail.
            QVERIFY(!process.waitForFinished(1000));
            control(m_bed->encoderIp(), QStringLiteral("SET tone-dbfs=") + toneLater);
        }
        QVERIFY(process.waitForFinished(30000));
        // The clock started just before the process, so the time includes its start-up. That can
        // only lengthen the measured time, which keeps the lower limits valid.
        const double took = static_cast<double>(clock.elapsed()) / 1000.0;
        QCOMPARE(process.exitCode(), status);
        QVERIFY2(took >= atLeast && took <= atMost, qPrintable(QString::number(took)));
    }

    // A missing answer must not be taken for silence. Status 0 here would tell a script that the
    // audio stopped, although nothing is known about it; the command has to fail with status 1
    // instead.
    void levelUntilSilentWhenTheEncoderStopsAnswering() {
        const auto test = discovered();
        QVERIFY(test);
        const auto restore =
            qScopeGuard([&] { control(m_bed->encoderIp(), QStringLiteral("SET silent=0")); });
        control(m_bed->encoderIp(), QStringLiteral("SET silent=1"));
        const Run run =
            cli({QStringLiteral("level"), QStringLiteral("STUDIO"),
                 QStringLiteral("--until-silent"), QStringLiteral("--db"), test->databasePath()});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QLatin1String("no level report")), qPrintable(run.err));
    }

    // Three reasons for getting no level, each with status 1: the wrong kind of element, an
    // address nobody answers at, and a port in use. The text is what tells them apart.
    void levelErrors() {
        auto test = discovered();
        QVERIFY(test);
        const QString db = test->databasePath();
        Run run =
            cli({QStringLiteral("level"), QStringLiteral("TX SITE"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains(QLatin1String("not an ENCODER")));

        run = cli({QStringLiteral("level"), m_bed->absentIp, QStringLiteral("--seconds"),
                   QStringLiteral("0.5"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains(QLatin1String("no level report")));

        // The window holds port 2976 while it runs.
        const std::unique_ptr<MainWindow> window = mainWindowOnBed(*test);
        QVERIFY(window);
        run = cli({QStringLiteral("level"), QStringLiteral("STUDIO"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 1);
        // The message has to name the port and also the likely holder, so that the user knows
        // which program to close.
        QVERIFY2(run.err.contains(QLatin1String("cannot use UDP port 2976")) &&
                     run.err.contains(QLatin1String("kestrova-nms window")),
                 qPrintable(run.err));
    }

    void setRefusesBadChanges_data() {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown key") << QStringList{QStringLiteral("colour=red")}
                                     << QStringLiteral("colour=red: unknown key");
        QTest::newRow("not key=value")
            << QStringList{QStringLiteral("buf")} << QStringLiteral("not key=value");
        // 23 is the first value above the range, so the row checks the limit itself. The row below
        // does the same for an address, where 256 is one more than a part of an IPv4 address can
        // hold.
        QTest::newRow("buffer range") << QStringList{QStringLiteral("buf=23")}
                                      << QStringLiteral("buf=23: not a whole number from 0 to 22");
        QTest::newRow("address") << QStringList{QStringLiteral("gw=10.77.0.256")}
                                 << QStringLiteral("not an IPv4 address");
        // The text has 9 letters, a blank and 7 letters, 17 characters in all, which is one more
        // than fits.
        QTest::newRow("long name") << QStringList{QStringLiteral("name=SEVENTEEN LETTERS")}
                                   << QStringLiteral("1 to 16 characters");
        // Each value would be valid alone. Two for one key are refused instead of letting the
        // later one win, since it is unclear which was meant.
        QTest::newRow("twice") << QStringList{QStringLiteral("sdl=3"), QStringLiteral("sdl=4")}
                               << QStringLiteral("given twice");
    }

    void setRefusesBadChanges() {
        QFETCH(QStringList, changes);
        QFETCH(QString, message);
        const auto test = discovered();
        QVERIFY(test);
        const QString before = test->readDatabase();
        // With --yes given, status 2 can't stem from a missing confirmation; it has to come from
        // the change itself.
        const Run run =
            cli(QStringList{QStringLiteral("set"), QStringLiteral("TX SITE")} + changes +
                QStringList{QStringLiteral("--yes"), QStringLiteral("--db"), test->databasePath()});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // The whole file is compared as text, so that even a partly applied or merely rewritten
        // database would be noticed.
        QCOMPARE(test->readDatabase(), before);
    }

    // Looks into the bytes that would be sent, by turning the printed hexadecimal text back into
    // binary. The emulator's count of configurations received shows that the dry run really kept
    // them to itself.
    void setDryRunPrintsTheCommand() {
        const auto test = discovered();
        QVERIFY(test);
        const int configsBefore = receivedBy(m_bed->decoderIp()).value("config").toInt();
        const Run run = cli({QStringLiteral("set"), decoderMac(), QStringLiteral("name=tx north"),
                             QStringLiteral("buf=12"), QStringLiteral("--dry-run"),
                             QStringLiteral("--db"), test->databasePath()});
        QCOMPARE(run.status, 0);
        const QByteArray command = QByteArray::fromHex(run.out.trimmed().toLatin1());
        QCOMPARE(command.size(), 41); // the decoder form
        // The name takes the 16 bytes from offset 20 on. "tx north" is stored in capitals and
        // filled up with 8 blanks, and the next byte, at offset 36, is the buffer setting.
        QCOMPARE(command.mid(20, 16), QByteArray("TX NORTH        "));
        QCOMPARE(static_cast<int>(command.at(36)), 12);
        QCOMPARE(receivedBy(m_bed->decoderIp()).value("config").toInt(), configsBefore);
        // An encoder takes no buffer setting.
        const Run encoder =
            cli({QStringLiteral("set"), QStringLiteral("STUDIO"), QStringLiteral("buf=3"),
                 QStringLiteral("--dry-run"), QStringLiteral("--db"), test->databasePath()});
        QCOMPARE(encoder.status, 2);
        QVERIFY(encoder.err.contains(QLatin1String("only a DECODER")));
    }

    // The element gets the command but never confirms it. Nothing may be stored then, because the
    // database would claim settings of which it isn't known whether the element took them.
    void setTimesOutOnASilentElement() {
        const auto test = discovered();
        QVERIFY(test);
        const QString before = test->readDatabase();
        QCOMPARE(control(m_bed->decoderIp(), QStringLiteral("SET silent=1")), QStringLiteral("OK"));
        // Counted after the discovery and right before the command, so that the two events checked
        // below are those of this run.
        const qsizetype logged = loggedEvents().size();
        const Run run =
            cli({QStringLiteral("set"), QStringLiteral("TX SITE"), QStringLiteral("buf=5"),
                 QStringLiteral("--yes"), QStringLiteral("--db"), test->databasePath()});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QLatin1String("timed out")), qPrintable(run.err));
        // With an empty last part the joined text ends in " | ", so it can be put directly in
        // front of the wording of both events.
        const QString about =
            eventText({QStringLiteral("TX SITE"), decoderMac(), m_bed->decoderIp()}, QString());
        const QStringList events = cliEvents(logged);
        QCOMPARE(events.size(), 2);
        // Only the start and the end are compared. The old value between "buf " and the arrow
        // depends on the state of the emulator, which this test doesn't fix.
        QVERIFY2(events.first().startsWith(about + QStringLiteral("Configuration sent: buf ")) &&
                     events.first().endsWith(QStringLiteral(" \u2192 5")),
                 qPrintable(events.first()));
        QCOMPARE(events.last(),
                 about + QStringLiteral("Configuration timed out: no reply within 3000 ms"));
        QCOMPARE(test->readDatabase(), before);
    }

    void setStoresWhatTheWindowStores_data() {
        // The rows are split by role, as the two kinds of element take different keys: an encoder
        // refuses the buffer setting, as setDryRunPrintsTheCommand shows. Values are chosen as an
        // operator would type them, for instance a name in mixed case, so that both ways have to
        // convert them alike.
        QTest::addColumn<int>("element"); // 0 encoder, 1 decoder
        QTest::addColumn<QStringList>("changes");
        QTest::newRow("decoder audio")
            << 1 << QStringList{"name=tx north", "buf=12", "sdm=2", "sdl=50", "sdt=60", "llo=1"};
        QTest::newRow("decoder routing")
            << 1 << QStringList{"input=1", "type=0", "gw=10.77.0.254", "remote=239.1.2.3"};
        QTest::newRow("encoder to unicast")
            << 0 << QStringList{"tx=0", "remote=10.77.0.12", "name=Studio B", "sfn=1"};
        QTest::newRow("encoder group") << 0 << QStringList{"remote=239.9.9.9", "llo=1"};
    }

    // Makes the same edits twice, first in the window and then with the command, each time from
    // the same element state. Then it compares what the element received, what was logged and what
    // was stored. The order of the restores matters: the element has to be back at its original
    // state before the second discovery.
    void setStoresWhatTheWindowStores() {
        QFETCH(int, element);
        QFETCH(QStringList, changes);
        const QString ip = m_bed->elementIps.value(element);
        const QString mac = m_bed->elementMacs.value(element);
        const QString original = control(ip, QStringLiteral("GET state"));

        Section byWindow;
        QString windowCommand;
        QStringList windowEvents;
        saveInWindow(mac, changes, byWindow, windowCommand, windowEvents);
        // A failed check inside saveInWindow has only ended that function. Going on would compare
        // half-filled results and add misleading failures, but the element is put back first.
        if (QTest::currentTestFailed()) {
            restore(ip, original);
            return;
        }
        // Without this the command would start from the settings the window just made: the changes
        // would already be in place, and the old values in the log would differ from the window's.
        restore(ip, original);

        const auto test = discovered();
        QVERIFY(test);
        // The section before the command runs. It is the proof further down that the edits changed
        // something, for if neither way stored anything, both sections would be equal too.
        const Section discoveredOnly = section(*test, mac);
        const qsizetype logged = loggedEvents().size();
        const Run run =
            cli(QStringList{QStringLiteral("set"), mac} + changes +
                QStringList{QStringLiteral("--yes"), QStringLiteral("--db"), test->databasePath()});
        // Read right after the run, and the element is restored before the checks, so that a
        // failing one can't leave it changed for the tests that follow.
        const QString cliCommand = receivedBy(ip).value(QStringLiteral("last-config"));
        restore(ip, original);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(kSuccess));
        QCOMPARE(cliCommand, windowCommand);
        // The event log: the window's lines about the save, marked as the command line's.
        QCOMPARE(windowEvents.size(), 2);
        // Compares the complete texts, old and new values included, and in their order. The second
        // discovery was logged before `logged` was taken, or by the window's recording log, so it
        // doesn't appear here.
        QCOMPARE(cliEvents(logged), windowEvents);
        QVERIFY(byWindow != discoveredOnly);
        Section byCli = section(*test, mac);
        if (element == 0) {
            // For an encoder the window stores the decoder settings that the last DECODER
            // record it decoded left behind; the CLI has none and keeps the element's own.
            for (const char* key : {"ATT", "SDM", "SDL", "SDT"}) {
                // The four keys are left out of the comparison, but not without a look: the
                // command still has to have written them.
                QVERIFY(byCli.contains(QLatin1String(key)));
                byCli.remove(QLatin1String(key));
                byWindow.remove(QLatin1String(key));
            }
        }
        QCOMPARE(byCli, byWindow);
    }

    // The versions kept by discover --write-db and set, compared by diff and brought back by
    // restore: the element confirms the restored settings, which are stored and kept as a
    // "restore" version; a name changed on the element itself is told as changed outside.
    void restoreBringsBackAKeptVersion() {
        const QString ip = m_bed->decoderIp();
        const QString mac = decoderMac();
        const QString original = control(ip, QStringLiteral("GET state"));
        // Covers all the ways out of this long test, which changes the element three times: by
        // set, by restore and directly through the emulator.
        const auto putBack = qScopeGuard([&] { restore(ip, original); });
        QTemporaryDir folder;
        const QString db = folder.filePath(QStringLiteral("nms.ini"));
        const QStringList onDb{QStringLiteral("--db"), db};
        // Asks the command for the kept versions each time anew, since the runs in between add to
        // them. The newest comes first, so at(0) is what the latest step left.
        const auto versions = [&] {
            const Run run = cli(QStringList{QStringLiteral("history"), mac,
                                            QStringLiteral("--format"), QStringLiteral("json")} +
                                onDb);
            return QJsonDocument::fromJson(run.out.toUtf8()).array();
        };

        QCOMPARE(cli(QStringList{QStringLiteral("discover"), QStringLiteral("--write-db")} + onDb)
                     .status,
                 0);
        const QJsonObject found = versions().at(0).toObject();
        QCOMPARE(found.value(QStringLiteral("source")).toString(), QStringLiteral("discovery"));
        // The id of the first version is kept in hand from here on. Its position in the list moves
        // back with each new version, the id does not.
        const QString kept = found.value(QStringLiteral("id")).toString();
        // Reads the database file itself, not the command's output, so that a wrong report can't
        // hide a wrong file.
        const auto stored = [&](const char* key) {
            return QString::fromLatin1(
                ReadFromINI(sectionOf(mac).toStdString(), key, db.toStdString(), {}));
        };
        // Name and buffer are remembered before the next command overwrites them. They are the
        // expected old values in the diff and the name the restore has to bring back.
        const QString keptName = stored("name").trimmed();
        const QString keptBuffer = stored("buf");

        Run run = cli(QStringList{QStringLiteral("set"), mac, QStringLiteral("name=AFTER HOURS"),
                                  QStringLiteral("buf=12"), QStringLiteral("--yes")} +
                      onDb);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(versions().at(0).toObject().value(QStringLiteral("source")).toString(),
                 QStringLiteral("command line"));

        run = cli(QStringList{QStringLiteral("diff"), mac, kept, QStringLiteral("--format"),
                              QStringLiteral("csv")} +
                  onDb);
        QCOMPARE(run.status, 0);
        // The complete output is compared, so it also shows that the two edited keys are the only
        // differences. The old name appears without its padding, which is why it was trimmed
        // above.
        QCOMPARE(run.out, QStringLiteral("key,old,new\nname,%1,AFTER HOURS\nbuf,%2,12\n")
                              .arg(keptName, keptBuffer));

        // Without --yes and without a terminal nothing is sent; --dry-run prints what would be.
        run = cli(QStringList{QStringLiteral("restore"), mac, kept} + onDb);
        QCOMPARE(run.status, 2);
        run = cli(QStringList{QStringLiteral("restore"), mac, kept, QStringLiteral("--dry-run")} +
                  onDb);
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(QStringLiteral("name=%1\n").arg(keptName)),
                 qPrintable(run.out));
        // The element still bears the new name after the refused attempt and the dry run, so
        // neither has sent anything.
        QVERIFY(
            control(ip, QStringLiteral("GET state")).contains(QLatin1String("name=AFTER HOURS")));

        run =
            cli(QStringList{QStringLiteral("restore"), mac, kept, QStringLiteral("--yes")} + onDb);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY(run.out.contains(kSuccess));
        QCOMPARE(stored("name").trimmed(), keptName);
        // The database alone would not prove the restore: the element is asked too, as it has to
        // hold the old name again.
        QVERIFY(
            control(ip, QStringLiteral("GET state")).contains(QStringLiteral("name=") + keptName));
        QCOMPARE(versions().at(0).toObject().value(QStringLiteral("source")).toString(),
                 QStringLiteral("restore"));
        QCOMPARE(
            cli(QStringList{QStringLiteral("diff"), mac, kept} + onDb).out.count(QLatin1Char('\n')),
            1); // the table's header: nothing differs that a configuration carries

        // Renamed on the element itself: the next discovery says so, once.
        const qsizetype logged = loggedEvents().size();
        control(ip, QStringLiteral("SET name=NIGHT SHIFT"));
        QCOMPARE(cli(QStringList{QStringLiteral("discover"), QStringLiteral("--write-db")} + onDb)
                     .status,
                 0);
        const QStringList events = cliEvents(logged);
        QCOMPARE(events.size(), 1);
        QVERIFY2(
            events.front().endsWith(
                QStringLiteral("Changed outside the program: name \"%1\" \u2192 \"NIGHT SHIFT\"")
                    .arg(keptName)),
            qPrintable(events.front()));
        QVERIFY(versions().at(0).toObject().value(QStringLiteral("outside")).toBool());
    }

    void pingCountsTheEchoes() {
        const auto test = discovered();
        QVERIFY(test);
        const QString db = test->databasePath();
        Run run = cli({QStringLiteral("ping"), QStringLiteral("STUDIO"), QStringLiteral("-c"),
                       QStringLiteral("2"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 0);
        // Counts the lines that name the encoder's address, one per echo. The summary below is
        // checked separately because it is computed from the counts.
        QCOMPARE(run.out.count(QStringLiteral("reply from ") + m_bed->encoderIp()), 2);
        QVERIFY(
            run.out.contains(QLatin1String("2 packets transmitted, 2 received, 0% packet loss")));
        // A round trip on a bridge is a fraction of a millisecond: three decimals tell it.
        const QRegularExpression reply(QStringLiteral(R"(seq=\d+ time=\d+\.\d{3} ms\n)"));
        QCOMPARE(run.out.count(reply), 2);
        QVERIFY(run.out.contains(QRegularExpression(
            QStringLiteral(R"(rtt min/avg/max = \d+\.\d{3}/\d+\.\d{3}/\d+\.\d{3} ms)"))));

        // Nobody holds the address: one echo, no reply within 3 s.
        run = cli({QStringLiteral("ping"), m_bed->absentIp, QStringLiteral("-c"),
                   QStringLiteral("1"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 1);
        QVERIFY(run.out.contains(QLatin1String("100% packet loss")));
        QVERIFY(run.err.contains(QLatin1String("no echo reply")));

        // A count that is no number is a usage error with status 2, unlike the unreachable address
        // above, where the command was fine and the network gave status 1.
        run = cli({QStringLiteral("ping"), QStringLiteral("STUDIO"), QStringLiteral("-c"),
                   QStringLiteral("none"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 2);

        // --interface: the echoes leave from the program's address; one the host lacks is refused.
        run = cli({QStringLiteral("ping"), QStringLiteral("STUDIO"), QStringLiteral("-c"),
                   QStringLiteral("1"), QStringLiteral("--interface"), m_bed->nmsIp,
                   QStringLiteral("--db"), db});
        QCOMPARE(run.status, 0);
        run = cli({QStringLiteral("ping"), QStringLiteral("STUDIO"), QStringLiteral("-c"),
                   QStringLiteral("1"), QStringLiteral("--interface"), m_bed->absentIp,
                   QStringLiteral("--db"), db});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains(QLatin1String("is no address of this host")));
    }

    // First checks that a plain discovery reports the elements but leaves the disk alone, then
    // that a writing one replaces the database with what the window would store. The second part
    // compares sections and not bytes, as the order of the answers may differ between the two.
    void discoverListsAndRebuildsLikeTheWindow() {
        const auto byWindow = discovered();
        QVERIFY(byWindow);
        QTemporaryDir folder;
        const QString db = folder.filePath(QStringLiteral("nms.ini"));

        Run run =
            cli({QStringLiteral("discover"), QStringLiteral("--wait"), QStringLiteral("1.5"),
                 QStringLiteral("--db"), db, QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(run.status, 0);
        QVERIFY(!QFile::exists(db)); // untouched without --write-db
        QStringList found;
        for (const QJsonValue& element : QJsonDocument::fromJson(run.out.toUtf8()).array()) {
            found << element.toObject().value(QStringLiteral("mac")).toString();
        }
        // The answers come in any order, so the list is sorted before it is compared. The bed's
        // own list has to be in ascending order for this to hold.
        found.sort();
        QCOMPARE(found, m_bed->elementMacs);
        // No progress line when not on a terminal; the interface chosen for the CLI.
        QVERIFY2(run.err.startsWith(QLatin1String("kestrova-cli: discover: using the interface "
                                                  "10.77.0.2 ")) &&
                     run.err.count(QLatin1Char('\n')) == 1,
                 qPrintable(run.err));

        QFile stale(db);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // A record of an element that isn't on the network. It has to be gone after the writing
        // discovery, which shows that the database is rebuilt and not merely added to.
        stale.write("[001122334455]\nNAME=GONE\n");
        stale.close();
        run = cli(
            {QStringLiteral("discover"), QStringLiteral("--write-db"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 0);
        TestPlatform reader;
        // QFile::copy() doesn't overwrite an existing file, so the target has to go first. The
        // copy lets the command's file be read with the same helpers as the window's.
        QFile::remove(reader.databasePath());
        QVERIFY(QFile::copy(db, reader.databasePath()));
        QVERIFY(reader.storedKeys(QStringLiteral("001122334455")).isEmpty());
        for (const QString& mac : m_bed->elementMacs) {
            QCOMPARE(section(reader, mac), section(*byWindow, mac));
        }
    }

    // Both discoveries store each answer through the same operation: with the answers in a fixed
    // order (the decoder answers later), the files are the same byte for byte.
    void discoverWritesTheSameBytesAsTheWindow() {
        // 400 milliseconds put the decoder clearly behind the encoder in both discoveries. With
        // equal speed the sections could be stored in either order and the files would differ
        // although both are right.
        QCOMPARE(control(m_bed->decoderIp(), QStringLiteral("SET answer-delay-ms=400")),
                 QStringLiteral("OK"));
        const auto byWindow = discovered();
        QVERIFY(byWindow);
        // The window wrote its database through to the disk exactly once, at the expected path;
        // the list would hold a second entry for another flush.
        QCOMPARE(byWindow->files().flushed(), QStringList{byWindow->databasePath()});
        QFile windowFile(byWindow->databasePath());
        QVERIFY(windowFile.open(QIODevice::ReadOnly));
        const QByteArray windowBytes = windowFile.readAll();

        QTemporaryDir folder;
        const QString db = folder.filePath(QStringLiteral("nms.ini"));
        const Run run = cli(
            {QStringLiteral("discover"), QStringLiteral("--write-db"), QStringLiteral("--db"), db});
        QCOMPARE(run.status, 0);
        QFile cliFile(db);
        QVERIFY(cliFile.open(QIODevice::ReadOnly));
        // Both files could be equal because both missed the late answer. This makes sure that the
        // delayed decoder is in them before equality counts for anything.
        QVERIFY(windowBytes.contains(sectionOf(decoderMac()).toLatin1()));
        QCOMPARE(cliFile.readAll(), windowBytes);
    }

    void discoverErrors() {
        auto test = discovered();
        QVERIFY(test);
        const QString before = test->readDatabase();
        // A wait of 0 would leave no time for an answer and is refused as a usage error. The
        // impossible address below has status 1 instead, because it is noticed only when the port
        // is to be used with it.
        Run run = cli({QStringLiteral("discover"), QStringLiteral("--wait"), QStringLiteral("0")});
        QCOMPARE(run.status, 2);
        run = cli({QStringLiteral("discover"), QStringLiteral("--interface"),
                   QStringLiteral("10.77.0.999"), QStringLiteral("--db"), test->databasePath()});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QLatin1String("cannot use UDP port 2976")), qPrintable(run.err));

        // The window holds port 2976: nothing is sent and the database stays as it was.
        const std::unique_ptr<MainWindow> window = mainWindowOnBed(*test);
        QVERIFY(window);
        run = cli({QStringLiteral("discover"), QStringLiteral("--write-db"), QStringLiteral("--db"),
                   test->databasePath()});
        QCOMPARE(run.status, 1);
        QVERIFY(run.err.contains(QLatin1String("kestrova-nms window")));
        QCOMPARE(test->readDatabase(), before);
    }

    // A database path that names no regular file, or one far beyond any database, is refused
    // at once with one line by every command that reads or empties it.
    void databaseThatIsNoFileIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reason");
        const QString notRegular = QStringLiteral("is not a regular file");
        // Makes 12 rows, each of the three commands with each of four kinds of path. Their names
        // are put together from both, such as "stats fifo", so a failure tells which pair it was.
        for (const char* command : {"list", "stats", "discover"}) {
            for (const char* kind : {"folder", "fifo", "device"}) {
                QTest::addRow("%s %s", command, kind)
                    << QString::fromLatin1(kind) << QString::fromLatin1(command) << notRegular;
            }
            QTest::addRow("%s too large", command)
                << QStringLiteral("too large") << QString::fromLatin1(command)
                << QStringLiteral("is larger than 4 MiB");
        }
    }

    void databaseThatIsNoFileIsRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, command);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString db = dir.filePath(QStringLiteral("nms.ini"));
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(db));
        } else if (kind == QLatin1String("fifo")) {
            // Opening a FIFO for reading normally blocks until someone writes to it, and nobody
            // does here. The kind of file therefore has to be checked before it is opened.
            QCOMPARE(::mkfifo(QFile::encodeName(db).constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            // A device that never runs out of bytes: reading it to the end would not finish, so it
            // can't be left to a size check after reading.
            db = QStringLiteral("/dev/zero");
        } else {
            QFile file(db);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[024B5600000B]\nIP=10.77.0.11\n");
            // Enlarges the file to 5 shifted by 20 bits, 5,242,880 bytes, which is 5 MiB and so
            // above the limit of 4. It begins with a proper record, so only its size gives a
            // reason to refuse it.
            QVERIFY(file.resize(qint64{5} << 20));
        }
        QStringList arguments{command, QStringLiteral("--db"), db};
        if (command == QLatin1String("stats")) {
            // Goes right behind the command's name, giving "stats", "TX SITE", "--db" and the
            // path. The other two commands take no element.
            arguments.insert(1, QStringLiteral("TX SITE"));
        } else if (command == QLatin1String("discover")) {
            // Without --write-db a discovery doesn't touch the database and would have no reason
            // to refuse it. The short wait keeps the row quick should the refusal ever come too
            // late.
            arguments << QStringLiteral("--write-db") << QStringLiteral("--wait")
                      << QStringLiteral("0.5");
        }
        QElapsedTimer clock;
        clock.start();
        const Run run = cli(arguments);
        // Checked before the status, so that a command stuck on the FIFO is reported as such. The
        // limit is far below the 40 seconds after which cli() gives up.
        QVERIFY2(clock.elapsed() < 5000, "a FIFO blocked the command");
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(reason), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        // Nothing may be printed as a result, not even an empty table or a header that a script
        // could take for an answer.
        QVERIFY(run.out.isEmpty());
    }

    // Every record is listed, however many; more than the window lists is said once.
    void listReadsEveryRecordAndSaysWhatTheWindowLists() {
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("nms.ini"));
        QFile file(db);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Well above the 57 elements the window lists, so that a limit applied by mistake to the
        // command as well would show in the count.
        constexpr int kRecords = 300;
        for (int i = 0; i < kRecords; ++i) {
            file.write(QStringLiteral("[024B5600%1]\nNAME=E%2\nIP=10.77.1.%3\n")
                           .arg(i, 4, 16, QLatin1Char('0'))
                           .arg(i)
                           .arg(i % 250 + 1)
                           .toLatin1());
        }
        // Writes out what is still buffered, so that the command, being another process, sees all
        // the records.
        file.close();
        const Run run = cli({QStringLiteral("list"), QStringLiteral("--db"), db,
                             QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(run.status, 0);
        const QJsonArray elements = QJsonDocument::fromJson(run.out.toUtf8()).array();
        QCOMPARE(elements.size(), kRecords);
        // The last record of the file is the last one listed, which shows that the file's order is
        // kept and its end was reached.
        QCOMPARE(elements.last().toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("E%1").arg(kRecords - 1));
        QVERIFY2(run.err.contains(QLatin1String("holds 300 elements; the window lists only the "
                                                "first 57")),
                 qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
    }

    // An element stored at this host's address, or at a broadcast or multicast address: stats
    // sends nothing and says why (before, it read its own request as the element's counters).
    void addressThatIsNoElementIsRefused_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("reason");
        QTest::newRow("loopback") << QStringLiteral("127.0.0.1")
                                  << QStringLiteral("is a loopback address of this host");
        QTest::newRow("own address")
            << m_bed->nmsIp << QStringLiteral("is an address of this host");
        // This address and the one in the last row look like ordinary ones. Only the mask of the
        // local network tells that they are its broadcast and network address, so a check of the
        // number alone would miss them.
        QTest::newRow("subnet broadcast")
            << QStringLiteral("10.77.0.255") << QStringLiteral("is a broadcast address");
        QTest::newRow("broadcast")
            << QStringLiteral("255.255.255.255") << QStringLiteral("is a broadcast address");
        QTest::newRow("multicast")
            << QStringLiteral("239.255.255.239") << QStringLiteral("is a multicast address");
        QTest::newRow("network") << QStringLiteral("10.77.0.0")
                                 << QStringLiteral("is the network address of a local network");
    }

    void addressThatIsNoElementIsRefused() {
        QFETCH(QString, ip);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString db = dir.filePath(QStringLiteral("nms.ini"));
        QFile file(db);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral("[024B560000A1]\nNAME=LOOP\nIP=%1\nROLE=2\nSFN=0\n").arg(ip).toLatin1());
        file.close();
        // The same record is used with three commands that send to an element, since each must
        // refuse before its first packet. The name is looked up successfully; it is the stored
        // address that stops them.
        for (const char* command : {"stats", "ping", "level"}) {
            const Run run = cli(
                {QString::fromLatin1(command), QStringLiteral("LOOP"), QStringLiteral("--db"), db});
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(reason) && run.err.contains(QLatin1String("nothing is sent")),
                     qPrintable(run.err));
            // With no request sent there can be no result, so standard output has to stay empty.
            QVERIFY(run.out.isEmpty());
        }
    }
};

// Supplies main() with an application object, which the windows and widgets made in these tests
// need. The include below is the meta-object code for the class; it is needed because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(CliNetworkTest)
#include "cli_network_test.moc"
