// What the event log records of a configuration confirmed, refused or timed out, of error boxes
// and of the program's end; and that an unwritable log loses lines, not the configuration. (The
// lines of a discovery are checked with the discovery itself.)
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "platform/file_event_log.h"
#include "protocol/config_sender.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

const QString kMac = QStringLiteral("00:1A:2B:3C:4D:5E");
const QString kSection = QStringLiteral("001A2B3C4D5E");
const QString kSuccess = QStringLiteral("New configuration has been sucessfuly saved and loaded!");

// The selected decoder at 127.0.0.2 named STUDIO, renamed to TX SITE and saved.
struct Renamed : SelectedElement {
    Renamed() : SelectedElement(kMac, loopbackDecoder()) {}
    // Answers the confirmation, then `boxesAfter` boxes with OK.
    void save(int boxesAfter) {
        c().txtElementName->setText(QStringLiteral("tx site"));
        nms.tp.boxes().expect(BoxAnswer::Yes);
        for (int i = 0; i < boxesAfter; ++i) {
            nms.tp.boxes().expect(BoxAnswer::Ok);
        }
        nms.w().configSender().Save_Changes();
    }
    // The records about the element, as (what, name, MAC, address).
    QStringList about() {
        QStringList result;
        for (const auto& entry : nms.tp.eventLog().entries()) {
            if (!entry.element.mac.isEmpty()) {
                result.append(QStringLiteral("%1 | %2 | %3 | %4")
                                  .arg(entry.what, entry.element.name, entry.element.mac,
                                       entry.element.address));
            }
        }
        return result;
    }
};

const QString kSent = QStringLiteral("Configuration sent: name \"STUDIO\" \u2192 \"TX SITE\" | "
                                     "STUDIO | 00:1A:2B:3C:4D:5E | 127.0.0.2");

} // namespace

class EventLogOperationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void confirmedConfiguration();
    void refusedConfigurationNamesTheField();
    void timedOutConfiguration();
    void liveAttenuationChange();
    void errorBoxesAndTheProgramEnd();
    void unwritableLogLosesLinesNotTheConfiguration();
    void screenshot();
};

void EventLogOperationsTest::confirmedConfiguration() {
    Renamed f;
    QVERIFY(f.ready());
    f.save(1); // and the success box
    QTRY_COMPARE(f.nms.tp.boxes().texts().size(), 2);
    QCOMPARE(f.nms.tp.boxes().texts().last(), kSuccess);
    // The name as stored when each line was made: the old one until the reply confirmed it.
    QCOMPARE(f.about(), QStringList({kSent, QStringLiteral("Configuration confirmed | TX SITE | "
                                                           "00:1A:2B:3C:4D:5E | 127.0.0.2")}));
}

void EventLogOperationsTest::refusedConfigurationNamesTheField() {
    Renamed f;
    QVERIFY(f.ready());
    f.element.answerCommands = false;
    f.save(0);
    QTRY_COMPARE(f.element.commands.size(), 1);
    // The element answers with its old name and another gateway.
    ElementState reply = f.element.state;
    reply.gw = QStringLiteral("127.0.0.5");
    f.nms.tp.boxes().expect(BoxAnswer::Ok);
    f.nms.tp.boxes().expect(BoxAnswer::Ok);
    f.element.sendRaw(encodeFeedback(reply));
    QTRY_COMPARE(f.nms.tp.boxes().texts().size(), 3);
    QCOMPARE(f.about(),
             QStringList({kSent, QStringLiteral("Configuration refused: Element Name, Element GW | "
                                                "STUDIO | 00:1A:2B:3C:4D:5E | 127.0.0.2")}));
    // Each box's text too, on one line.
    const QStringList whats = f.nms.tp.eventLog().whats();
    QVERIFY(whats.contains(QStringLiteral("Error box \"Tarvolen Kestrova Manager\": An error "
                                          "occured while saving 'Element GW': Feedback is "
                                          "corrupted.")));
}

void EventLogOperationsTest::timedOutConfiguration() {
    Renamed f;
    QVERIFY(f.ready());
    f.element.answerCommands = false;
    f.save(1);
    QTRY_COMPARE_WITH_TIMEOUT(f.nms.tp.boxes().texts().size(), 2, 6000);
    QCOMPARE(f.about(), QStringList({kSent, QStringLiteral("Configuration timed out: no reply "
                                                           "within 3000 ms | STUDIO | "
                                                           "00:1A:2B:3C:4D:5E | 127.0.0.2")}));
    QCOMPARE(f.nms.tp.eventLog().whats().last(),
             QStringLiteral("Error box \"Error!\": Waiting for a response from Network Element "
                            "has timed out! Cannot save."));
}

void EventLogOperationsTest::liveAttenuationChange() {
    Renamed f;
    QVERIFY(f.ready());
    f.nms.w().show();
    QScrollBar* atten = f.c().scrlAtten;
    atten->setFocus();
    QTRY_VERIFY(atten->hasFocus());
    atten->setValue(200);
    QCOMPARE(f.about(), QStringList{QStringLiteral("Attenuation changed live: step 200 (%1) | "
                                                   "STUDIO | 00:1A:2B:3C:4D:5E | 127.0.0.2")
                                        .arg(f.c().lblAttenDB->text())});
}

void EventLogOperationsTest::errorBoxesAndTheProgramEnd() {
    TestPlatform tp;
    tp.boxes().expect(BoxAnswer::Ok);
    tp.boxes().expect(BoxAnswer::Ok);
    tp.platform().messageBoxes->show(nullptr, BoxIcon::Information, BoxButtons::Ok,
                                     QStringLiteral("Configuration changed"), kSuccess);
    tp.platform().messageBoxes->show(nullptr, BoxIcon::Critical, BoxButtons::Ok,
                                     QStringLiteral("Tarvolen Kestrova Manager"),
                                     QStringLiteral("102 - Unable to use UDP port 2976: busy"));
    tp.platform().programExit->terminate(1);
    QCOMPARE(tp.eventLog().whats(),
             QStringList({"Error box \"Tarvolen Kestrova Manager\": 102 - Unable to use UDP port "
                          "2976: busy",
                          "Program ends (exit code 1)"}));
    // Handed to the file before the end.
    QCOMPARE(tp.eventLog().flushes(), 1);
    QVERIFY(tp.programExit().terminated());
    QCOMPARE(tp.boxes().shown().size(), 2);
}

void EventLogOperationsTest::unwritableLogLosesLinesNotTheConfiguration() {
    Renamed f;
    QVERIFY(f.ready());
    // The log's folder would have to be made inside a file: it cannot be.
    const QString blocker = f.nms.tp.folder() + QStringLiteral("/state");
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    FileEventLog log(blocker + QStringLiteral("/Tarvolen/kestrova-nms"));
    // The window takes its platform as it is made: a new one, with this log.
    f.nms.window.reset();
    f.nms.tp.useEventLog(log);
    f.nms.window = std::make_unique<MainWindow>(f.nms.tp.platform());
    f.nms.w().session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(f.nms.w().endpoint().rebind(QStringLiteral("127.0.0.1")));
    f.nms.w().Load_Config();
    QVERIFY(f.nms.select(kMac));
    QStringList changes;
    connect(&log, &EventLog::writingChanged, this,
            [&](const QString& reason) { changes.append(reason); });

    f.save(1);
    QTRY_COMPARE(f.nms.tp.boxes().texts().size(), 2);
    QCOMPARE(f.nms.tp.boxes().texts().last(), kSuccess);
    QCOMPARE(f.nms.value(kSection, "name"), QStringLiteral("TX SITE         "));
    log.flush();
    // Said once, however many lines were lost; they stay in the window's history.
    QCOMPARE(changes.size(), 1);
    QVERIFY(changes.first().contains(QStringLiteral("cannot be made")));
    QCOMPARE(log.failure(), changes.first());
    QVERIFY(!QFile::exists(log.location()));
    const QStringList history = log.history();
    QCOMPARE(history.size(), 2);
    QVERIFY(history.last().endsWith(QStringLiteral("\tConfiguration confirmed")));
    f.nms.window.reset();
    f.nms.tp.useEventLog(f.nms.tp.eventLog());
}

// The event log window after a confirmed and a timed-out configuration, for a look
// (KESTROVA_SHOTS names the folder).
void EventLogOperationsTest::screenshot() {
    const QString folder = qEnvironmentVariable("KESTROVA_SHOTS");
    if (folder.isEmpty()) {
        QSKIP("KESTROVA_SHOTS not set");
    }
    Renamed f;
    QVERIFY(f.ready());
    f.save(1);
    QTRY_COMPARE(f.nms.tp.boxes().texts().size(), 2);
    f.element.answerCommands = false;
    f.c().txtElementGW->setText(QStringLiteral("127.0.0.254"));
    f.save(1);
    QTRY_COMPARE_WITH_TIMEOUT(f.nms.tp.boxes().texts().size(), 4, 6000);
    f.nms.w().findChild<QAction*>(QStringLiteral("Toolbar1_9"))->trigger();
    QWidget* window = f.nms.w().findChild<QWidget*>(QStringLiteral("frmEventLog"));
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    QDir().mkpath(folder);
    QVERIFY(window->grab().save(folder + QStringLiteral("/event-log-window.png")));
}

QTEST_MAIN(EventLogOperationsTest)
#include "event_log_operations_test.moc"
