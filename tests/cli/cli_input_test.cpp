// kestrova-cli against hostile or careless input, without any element: the number options, the
// fields "set" takes, the texts a database can plant in the output. Everything here is refused or
// written before anything is sent; the test runs in a network namespace with only loopback.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// What one run of the CLI left behind. status is -1 when the process did not start, crashed or ran
// out of time, so a comparison with 0, 1 or 2 fails then too.
struct Run {
    int status = -1;
    QString out;
    QString err;
};

// Two elements as a discovery stores them, with the names given.
QByteArray database(const QByteArray& encoderName, const QByteArray& decoderName) {
    // The names go in as raw bytes, so a line feed in one would begin a new line of the file. The
    // section heads are the MACs without colons; listShowsRolesAndTypedValues expects the second
    // one back as 02:4B:56:00:00:0C.
    return "[024B5600000B]\nNAME=" + encoderName +
           "\nIP=10.77.0.11\nMASK=255.255.255.0\nGW=10.77.0.1\nINPUT=0\nTYPE=0\nTX=1\n"
           "MULTI=239.1.1.1\nROLE=1\nSN=1001\nVER=3.49\nSFN=0\nBUF=1\n"
           "[024B5600000C]\nNAME=" +
           decoderName +
           "\nIP=10.77.0.12\nMASK=255.255.255.0\nGW=10.77.0.1\nINPUT=0\nTYPE=0\nTX=1\n"
           "MULTI=239.1.1.1\nROLE=2\nSN=1002\nVER=3.49\nSFN=1\nBUF=10\nATT=0\nSDM=0\n"
           "SDL=37\nSDT=43\n";
}

// CSV read back as a spreadsheet or Python reads it: fields, quoted ones with doubled quotes
// and any character inside.
QList<QStringList> parseCsv(const QString& text) {
    // A record is added only at a line end outside quotes, so output without its final line end
    // comes back one row short.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "'=HYPERLINK(""x"")" reads back as
            // '=HYPERLINK("x"). The pair has to be tested before the single quote, which closes
            // the field.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // Outside quotes CR, LF and CR LF each end a record, as common readers take them.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                // Skipping the LF of a CR LF keeps the pair from ending a second, empty record.
                ++i;
            }
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

} // namespace

class CliInputTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class and removed with it. init() rewrites nms.ini only; the
    // config and state folders stay as earlier runs left them.
    QTemporaryDir m_home;

    QString databasePath() const { return m_home.filePath(u"nms.ini"_s); }

    // QVERIFY returns from this function only, so after a failed open the test counts as failed
    // but the caller goes on.
    void writeDatabase(const QByteArray& bytes) const {
        QFile file(databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A file that cannot be opened gives the same empty bytes as an empty file.
    QByteArray readDatabase() const {
        QFile file(databasePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs the CLI built at KESTROVA_CLI to its end and collects its output. Arguments go over as
    // a list without a shell, so spaces, quotes and control characters in them arrive unchanged.
    Run cli(const QStringList& arguments, int timeoutMs = 10000) const {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Both XDG folders point into m_home, which keeps whatever the user's own folders hold out
        // of the runs.
        environment.insert(u"XDG_CONFIG_HOME"_s, m_home.filePath(u"config"_s));
        environment.insert(u"XDG_STATE_HOME"_s, m_home.filePath(u"state"_s));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KESTROVA_CLI), arguments);
        // Closes the CLI's standard input, so a command that reads it meets the end at once
        // instead of waiting for the time limit.
        process.closeWriteChannel();
        if (!process.waitForFinished(timeoutMs)) {
            // The second wait reaps the killed process before QProcess is destroyed. Output
            // gathered so far is dropped.
            process.kill();
            process.waitForFinished();
            return {-1, {}, {}};
        }
        // The exit code means something only after a normal exit, so a crash is reported as -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so no row sees a database changed by the
    // one before. The trailing spaces in the names are the padding that the list leaves out and
    // the file keeps.
    void init() { writeDatabase(database("STUDIO          ", "TX SITE         ")); }

    void missingCommandSaysSoOnce() {
        const Run run = cli({});
        QCOMPARE(run.status, 2);
        // Comparing the whole of stderr also proves that the message comes once and that nothing
        // follows it.
        QCOMPARE(run.err, u"kestrova-cli: missing command (see kestrova-cli --help)\n"_s);
    }

    // Each number option refuses what is no number in its range, with exit 2, before anything is
    // sent or written: "--wait nan --write-db" once emptied the database and never ended.
    void numberOptionsRefuseWhatIsOutOfRange_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("option");
        const auto add = [](const char* name, const QStringList& arguments, const QString& option) {
            QTest::newRow(name) << arguments << option;
        };
        // The discover rows carry --write-db so that a wait let through by mistake could show as a
        // changed database.
        add("discover wait nan", {u"discover"_s, u"--wait"_s, u"nan"_s, u"--write-db"_s},
            u"--wait"_s);
        add("discover wait inf", {u"discover"_s, u"--wait"_s, u"inf"_s, u"--write-db"_s},
            u"--wait"_s);
        // 1e999 is written as an ordinary number but is beyond the range of a double.
        add("discover wait overflow", {u"discover"_s, u"--wait"_s, u"1e999"_s, u"--write-db"_s},
            u"--wait"_s);
        // -1 and 601 are finite numbers, refused for their size alone.
        add("discover wait negative", {u"discover"_s, u"--wait"_s, u"-1"_s, u"--write-db"_s},
            u"--wait"_s);
        add("discover wait too long", {u"discover"_s, u"--wait"_s, u"601"_s, u"--write-db"_s},
            u"--wait"_s);
        add("level seconds nan", {u"level"_s, u"STUDIO"_s, u"--seconds"_s, u"nan"_s},
            u"--seconds"_s);
        add("level seconds infinity", {u"level"_s, u"STUDIO"_s, u"--seconds"_s, u"infinity"_s},
            u"--seconds"_s);
        add("level silence seconds nan",
            {u"level"_s, u"STUDIO"_s, u"--until-silent"_s, u"--silence-seconds"_s, u"nan"_s},
            u"--silence-seconds"_s);
        // In dBFS, -inf is the level of digital silence, yet as a threshold it must be refused
        // like nan.
        add("level threshold -inf",
            {u"level"_s, u"STUDIO"_s, u"--silence-threshold-dbfs"_s, u"-inf"_s},
            u"--silence-threshold-dbfs"_s);
        add("level threshold nan",
            {u"level"_s, u"STUDIO"_s, u"--silence-threshold-dbfs"_s, u"nan"_s},
            u"--silence-threshold-dbfs"_s);
        add("ping count nan", {u"ping"_s, u"STUDIO"_s, u"-c"_s, u"nan"_s}, u"-c"_s);
        // 1.5 and 0 are finite too, but a count has to be whole and at least 1.
        add("ping count fraction", {u"ping"_s, u"STUDIO"_s, u"-c"_s, u"1.5"_s}, u"-c"_s);
        add("ping count zero", {u"ping"_s, u"STUDIO"_s, u"-c"_s, u"0"_s}, u"-c"_s);
        add("export threshold nan",
            {u"export"_s, u"--listen"_s, u"127.0.0.1:9"_s, u"--silence-threshold-dbfs"_s, u"nan"_s},
            u"--silence-threshold-dbfs"_s);
    }

    void numberOptionsRefuseWhatIsOutOfRange() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, option);
        const QByteArray before = readDatabase();
        // --db is added here, so the rows hold only what they test.
        const Run run = cli(arguments + QStringList{u"--db"_s, databasePath()});
        QCOMPARE(run.status, 2);
        // The option must be followed by a space and an opening quote, as in --wait 'nan', so a
        // message that names the option without quoting the value fails.
        QVERIFY2(run.err.contains(option + u" '"_s), qPrintable(run.err));
        // One line feed means a single line of error, with no usage text after it.
        QCOMPARE(run.err.count(u'\n'), 1);
        QVERIFY(run.out.isEmpty());
        QCOMPARE(readDatabase(), before);
    }

    // Without --interface and with no choice stored by the window, the window's first-start
    // choice (the lowest address outside 127/8), said on stderr; every command that sends takes
    // --interface. The addresses are on a pair of links inside this test's own namespace.
    void interfaceOfEveryCommandThatSends() {
        const auto ip = [](const QStringList& arguments) {
            return QProcess::execute(u"ip"_s, arguments) == 0;
        };
        // Making a link needs the ip tool and the rights for it; where either is lacking the test
        // is skipped, not failed.
        if (!ip({u"link"_s, u"add"_s, u"kestrova0"_s, u"type"_s, u"veth"_s, u"peer"_s, u"name"_s,
                 u"kestrova1"_s})) {
            QSKIP("no link can be made here");
        }
        QVERIFY(ip({u"addr"_s, u"add"_s, u"10.9.0.7/24"_s, u"dev"_s, u"kestrova0"_s}));
        QVERIFY(ip({u"addr"_s, u"add"_s, u"10.9.0.5/24"_s, u"dev"_s, u"kestrova0"_s}));
        // A veth end has a carrier only while its peer is up, so both ends are brought up.
        QVERIFY(ip({u"link"_s, u"set"_s, u"kestrova1"_s, u"up"_s}));
        QVERIFY(ip({u"link"_s, u"set"_s, u"kestrova0"_s, u"up"_s}));
        const Run discover = cli({u"discover"_s, u"--wait"_s, u"0.2"_s, u"--db"_s, databasePath()});
        QCOMPARE(discover.status, 1); // nobody answers on the link
        QVERIFY2(
            discover.err.startsWith(u"kestrova-cli: discover: using the interface 10.9.0.5 "_s),
            qPrintable(discover.err));
        // Naming the address that would not be chosen by default must silence the notice.
        const Run named = cli({u"discover"_s, u"--wait"_s, u"0.2"_s, u"--interface"_s,
                               u"10.9.0.7"_s, u"--db"_s, databasePath()});
        QVERIFY2(!named.err.contains(u"using the interface"_s), qPrintable(named.err));

        // An address the host does not have: each command tries to bind it and says so.
        const QList<QStringList> commands{
            {u"discover"_s},
            {u"stats"_s, u"STUDIO"_s},
            {u"level"_s, u"STUDIO"_s},
            {u"set"_s, u"STUDIO"_s, u"name=X"_s, u"--yes"_s},
        };
        for (const QStringList& command : commands) {
            const Run run = cli(
                command + QStringList{u"--interface"_s, u"10.9.9.9"_s, u"--db"_s, databasePath()});
            // Exit 1, not 2: the arguments are well formed, and the failure comes from binding the
            // socket.
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(u"10.9.9.9"_s) && run.err.contains(u"cannot use UDP port"_s),
                     qPrintable(command.front() + u": "_s + run.err));
        }
        // Deleting one end of a veth pair removes the other as well.
        QVERIFY(ip({u"link"_s, u"del"_s, u"kestrova0"_s}));
    }

    // The fields "set" refuses, naming them, with exit 2 and nothing sent or stored.
    void setRefusesFieldsTheElementCannotTake_data() {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("message");
        const auto add = [](const char* name, const QStringList& changes, const QString& message) {
            QTest::newRow(name) << changes << message;
        };
        add("subnet broadcast", {u"ip=10.77.0.255"_s},
            u"Device IP: 10.77.0.255 is the broadcast"_s);
        add("broadcast of a changed mask", {u"ip=10.77.0.127"_s, u"mask=255.255.255.128"_s},
            u"Device IP: 10.77.0.127 is the broadcast"_s);
        add("network address", {u"ip=10.77.0.0"_s}, u"Device IP: 10.77.0.0 is the network"_s);
        add("this network", {u"ip=0.0.0.0"_s}, u"Device IP: 0.0.0.0 is in 0.0.0.0/8"_s);
        add("loopback", {u"ip=127.0.0.1"_s}, u"Device IP: 127.0.0.1 is a loopback"_s);
        add("multicast", {u"ip=239.255.255.239"_s}, u"Device IP: 239.255.255.239 is a multicast"_s);
        add("limited broadcast", {u"ip=255.255.255.255"_s}, u"Device IP: 255.255.255.255"_s);
        add("mask with a hole", {u"mask=255.0.255.0"_s}, u"Network mask: 255.0.255.0"_s);
        // Both characters are refused; the message names the first by its code point.
        add("CJK name", {u"name=\u540d\u524d"_s}, u"Device name: U+540D"_s);
        // This character takes two UTF-16 units in a QString. The message must give the whole code
        // point, U+1F600, and not the surrogate U+D83D.
        add("emoji name", {u"name=\U0001F600"_s}, u"Device name: U+1F600"_s);
        add("control character", {u"name=A\x01"_s}, u"Device name: U+0001"_s);
        add("escape", {u"name=\x1b[2J"_s}, u"Device name: U+001B"_s);
        add("tab", {u"name=A\tB"_s}, u"Device name: U+0009"_s);
        add("DEL", {u"name=A\x7f"_s}, u"Device name: U+007F"_s);
    }

    void setRefusesFieldsTheElementCannotTake() {
        QFETCH(QStringList, changes);
        QFETCH(QString, message);
        const QByteArray before = readDatabase();
        // --dry-run keeps even a change accepted by mistake from being sent.
        const Run run = cli(QStringList{u"set"_s, u"STUDIO"_s} + changes +
                            QStringList{u"--dry-run"_s, u"--db"_s, databasePath()});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.err.count(u'\n'), 1);
        // The escape row holds ESC [2J, which clears a terminal's screen, so the message may only
        // name the character and never repeat it.
        QVERIFY(!run.err.contains(u'\x1b'));
        QVERIFY(run.out.isEmpty()); // no command bytes
        QCOMPARE(readDatabase(), before);
        // A sound change of the same field passes.
        const Run sound = cli({u"set"_s, u"STUDIO"_s, u"ip=10.77.0.20"_s, u"name=S\u00e9"_s,
                               u"--dry-run"_s, u"--db"_s, databasePath()});
        // é is U+00E9, outside ASCII, so the rule for names is wider than ASCII although it
        // refuses U+540D.
        QCOMPARE(sound.status, 0);
    }

    // Names any host that answers a discovery can plant: CSV stays RFC 4180 with formulas kept
    // as text, the table shows control characters as escapes.
    void plantedNamesStayText_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("csv");   // the field as a CSV reader gets it back
        QTest::addColumn<QString>("table"); // as the table shows it
        // A spreadsheet takes a field beginning with =, +, - or @ as a formula. The CSV puts an
        // apostrophe before it, while the table shows the name unchanged.
        QTest::newRow("formula =")
            << QByteArray("=HYPERLINK(\"x\")") << u"'=HYPERLINK(\"x\")"_s << u"=HYPERLINK(\"x\")"_s;
        QTest::newRow("formula +") << QByteArray("+1+1") << u"'+1+1"_s << u"+1+1"_s;
        QTest::newRow("formula -") << QByteArray("-1+1") << u"'-1+1"_s << u"-1+1"_s;
        QTest::newRow("formula @") << QByteArray("@SUM(A1)") << u"'@SUM(A1)"_s << u"@SUM(A1)"_s;
        // The CSV must keep the raw CR, which parseCsv accepts as part of a field only inside
        // quotes; the table writes a backslash and r instead.
        QTest::newRow("bare CR") << QByteArray("TX\rSITE") << u"TX\rSITE"_s << u"TX\\rSITE"_s;
        QTest::newRow("comma") << QByteArray("TX, SITE") << u"TX, SITE"_s << u"TX, SITE"_s;
        QTest::newRow("escape") << QByteArray("\x1b[2JTX") << u"\x1b[2JTX"_s << u"\\x1b[2JTX"_s;
        // Byte 0x85 reads as U+0085, a C1 control. The CSV keeps it, the table escapes it like
        // DEL.
        QTest::newRow("C1 and DEL")
            << QByteArray("A\x85\x7f") << u"A\u0085\u007f"_s << u"A\\x85\\x7f"_s;
        // C3 A9 would be é in UTF-8, but each stored byte is read as one Latin-1 character, so
        // both outputs show two characters.
        QTest::newRow("Latin-1") << QByteArray("S\xc3\xa9") << u"S\u00c3\u00a9"_s
                                 << u"S\u00c3\u00a9"_s;
    }

    void plantedNamesStayText() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, csv);
        QFETCH(QString, table);
        // Replaces the database init() wrote. The planted name goes to the decoder, the second
        // element, which is rows[2] after the header.
        writeDatabase(database("STUDIO          ", stored));

        const Run csvRun = cli({u"list"_s, u"--format"_s, u"csv"_s, u"--db"_s, databasePath()});
        QCOMPARE(csvRun.status, 0);
        const QList<QStringList> rows = parseCsv(csvRun.out);
        // A header and two elements; a CR written without quotes would add a row.
        QCOMPARE(rows.size(), 3);
        // The column is found by its heading, so the test does not depend on the column order.
        const qsizetype name = rows[0].indexOf(u"name"_s);
        QVERIFY(name >= 0);
        QCOMPARE(rows[2].value(name), csv);
        // A comma written without quotes would split TX, SITE into two fields and make this row
        // longer than the header.
        QCOMPARE(rows[2].size(), rows[0].size());

        const Run tableRun = cli({u"list"_s, u"--db"_s, databasePath()});
        QCOMPARE(tableRun.status, 0);
        QCOMPARE(tableRun.out.count(u'\n'), 3);
        QVERIFY2(tableRun.out.contains(table), qPrintable(tableRun.out));
        for (const QChar c : tableRun.out) {
            // Besides the line feed, only 0x20 to 0x7E and 0xA0 upward may appear, which rules out
            // the C0 controls, DEL and the C1 range 0x80 to 0x9F.
            QVERIFY2(c == u'\n' || (c >= u' ' && c != u'\x7f' && (c < u'\x80' || c >= u'\xa0')),
                     qPrintable(QString::number(c.unicode(), 16)));
        }
    }

    // Roles by name in the table and CSV; JSON with numbers as numbers and the name without the
    // padding nms.ini keeps.
    void listShowsRolesAndTypedValues() {
        const Run table = cli({u"list"_s, u"--db"_s, databasePath()});
        QCOMPARE(table.status, 0);
        const QStringList lines = table.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        // The column width is left open, but the space after the role makes sure the word ends
        // there.
        QVERIFY2(lines[1].contains(QRegularExpression(u"STUDIO +ENCODER "_s)),
                 qPrintable(table.out));
        QVERIFY2(lines[2].contains(QRegularExpression(u"TX SITE +DECODER "_s)),
                 qPrintable(table.out));

        const Run csv = cli({u"list"_s, u"--format"_s, u"csv"_s, u"--db"_s, databasePath()});
        const QList<QStringList> rows = parseCsv(csv.out);
        QCOMPARE(rows[1].value(rows[0].indexOf(u"role"_s)), u"ENCODER"_s);
        // An exact match, so the padding stored after STUDIO must be gone from the CSV too.
        QCOMPARE(rows[1].value(rows[0].indexOf(u"name"_s)), u"STUDIO"_s);

        const Run json = cli({u"list"_s, u"--format"_s, u"json"_s, u"--db"_s, databasePath()});
        QCOMPARE(json.status, 0);
        // If the output is not a JSON array with a second entry, this yields an empty object, and
        // the comparisons below fail instead of crashing.
        const QJsonObject decoder =
            QJsonDocument::fromJson(json.out.toUtf8()).array().at(1).toObject();
        QCOMPARE(decoder.value(u"name"_s), QJsonValue(u"TX SITE"_s));
        // QJsonValue compares the type as well, so a role written as the string "2" would fail.
        QCOMPARE(decoder.value(u"role"_s), QJsonValue(2));
        QCOMPARE(decoder.value(u"sn"_s), QJsonValue(1002));
        QCOMPARE(decoder.value(u"buf"_s), QJsonValue(10));
        // The version stays a string; as a number, a version such as 3.50 would lose its last
        // digit.
        QCOMPARE(decoder.value(u"ver"_s), QJsonValue(u"3.49"_s));
        QCOMPARE(decoder.value(u"ip"_s), QJsonValue(u"10.77.0.12"_s));
        QCOMPARE(decoder.value(u"mac"_s), QJsonValue(u"02:4B:56:00:00:0C"_s));
        // The stored form is left as it was.
        QVERIFY(readDatabase().contains("NAME=TX SITE         \n"));
    }
};

// No GUI application is created, so the test needs no display; it only runs processes and compares
// text and files.
QTEST_GUILESS_MAIN(CliInputTest)
#include "cli_input_test.moc"
