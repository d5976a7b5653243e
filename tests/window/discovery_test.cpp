// Auto-discovery over loopback: the paging request reaches the test elements in place of a
// broadcast, their answers become sections of nms.ini, and the list is rebuilt after 3 s.
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "database/element_list.h"
#include "history/core/git_history.h"
#include "platform/udp_endpoint.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The list keeps an address in this form under Qt::UserRole, while nms.ini names the section with
// the colons removed: 00:1A:2B:3C:4D:01 becomes [001A2B3C4D01].
const QString kEncoderMac = QStringLiteral("00:1A:2B:3C:4D:01");
const QString kDecoderMac = QStringLiteral("00:1A:2B:3C:4D:02");
// Compared character for character, including the \r. The "its folder missing" row further down
// expects a wording without "the" before 'Auto Discover', so the two texts cannot share this
// constant.
const QString kEmptyDatabase = QStringLiteral(
    "Local database is empty.\rPlease click the 'Auto Discover' icon to probe the network.");

// The name is lower case and short on purpose: it comes back from nms.ini as "STUDIO A" padded
// with blanks to 16 characters. The mask and gateway are not set here, yet the test checks their
// stored values too, so a changed default shows up there.
ElementState encoder() {
    ElementState s;
    s.ip = QStringLiteral("127.0.0.2");
    s.remote = QStringLiteral("127.0.0.9");
    s.name = QStringLiteral("studio a");
    s.role = 1;
    s.tx = 0;
    s.input = 1;
    s.serial = 1001;
    s.verMajor = 3;
    s.verMinor = 49;
    s.buffer = 3;
    return s;
}

// The values differ from the encoder's so that a mix-up of the two answers is noticed. The
// multicast address ends up under MULTI where the encoder's is under REMOTE, and the attenuation
// and silence detection fields feed ATT, SDM, SDL and SDT, which an encoder's section lacks.
ElementState decoder() {
    ElementState s;
    s.ip = QStringLiteral("127.0.0.3");
    s.remote = QStringLiteral("239.255.255.239");
    s.name = QStringLiteral("TX SITE");
    s.role = 2;
    s.tx = 0;
    s.type = 1;
    s.serial = 2002;
    s.atten = 0;   // below the scroll bar's minimum: stored as reported
    s.buffer = 60; // above the scroll bar's maximum: stored as reported
    s.silDetMode = 1;
    s.silDetLevel = 37;
    s.silDetTime = 43;
    s.lowLatency = 1;
    return s;
}

// An encoder at 127.0.0.2 and a decoder at 127.0.0.3 that both hear the paging request, with the
// MAC addresses ARP gives for them.
struct TwoElements {
    // Both elements try to bind when the struct is built, so it has to exist before
    // Auto_Discover() sends the request.
    TestElement enc{QStringLiteral("127.0.0.2"), encoder()};
    TestElement dec{QStringLiteral("127.0.0.3"), decoder()};

    // Assigning broadcastTargets replaces the whole list, so a test that wants further elements
    // must append to it afterwards. The fixture is used only during construction; no reference to
    // it is kept.
    explicit TwoElements(MainWindowFixture& nms) {
        nms.udp.broadcastTargets = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
        nms.arp.add(QStringLiteral("127.0.0.2"), kEncoderMac);
        nms.arp.add(QStringLiteral("127.0.0.3"), kDecoderMac);
    }
    // The constructor cannot fail a test by itself. Checking this with QVERIFY reports a busy
    // address as such, instead of as an answer missing from the list much later.
    bool bound() const { return enc.bound() && dec.bound(); }
};

} // namespace

// Each test builds its own fixture, so no database, list or scripted box carries over to the next.
// Auto_Discover() returns only when the paging window has closed and the list is rebuilt; whatever
// a test wants to see or answer in between (whenModalOpens, onFlush, expected boxes) must
// therefore be set up before the call.
class DiscoveryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encoderAndDecoderAreListed();
    void noAnswerLeavesAnEmptyDatabase();
    void earlyCloseEndsTheWaitAtOnce();
    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row, so the two must be renamed together.
    void databaseThatCannotBeRenewed_data();
    void databaseThatCannotBeRenewed();
    void answerThatCannotBeStoredIsToldOnce();
    void faultyAnswerDoesNotStopTheOthers();
    void answersQueuedBehindABoxOpenPastTheWaitAreListed();
    void progressShowsTheWaitAndTheElementsStored();
    void answersAreCountedWheneverTheyArriveInTheWait();
    void historyKeepsTheDatabaseAndTellsOutsideChanges();
};

void DiscoveryTest::encoderAndDecoderAreListed() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    // Written after the window was built, so this record is in the file but not in the list. No
    // box is scripted, and the test later checks that none was shown: this discovery starts
    // without a question.
    nms.tp.writeDatabase(QStringLiteral("[AABBCCDDEEFF]\nname=OLD\nrole=1\n"));
    TwoElements elements(nms);
    QVERIFY(elements.bound());

    // The records are on the disk before the list shows them.
    int nodesAtFlush = -1;
    QString fileAtFlush;
    // Runs inside Auto_Discover() at the moment of the flush, the only point where file and list
    // can be compared in between. The count starts at -1, so a flush that did not happen cannot
    // pass for an empty list.
    nms.tp.files().onFlush([&](const QString&) {
        nodesAtFlush = nms.c().TreeView1->topLevelItemCount();
        fileAtFlush = nms.tp.readDatabase();
    });

    QElapsedTimer clock;
    clock.start();
    nms.w().Auto_Discover();
    QVERIFY(clock.elapsed() >= 2500); // Qt's coarse timers may fire a little early
    // One entry for two stored records: the file is flushed once for the whole discovery, not once
    // per answer.
    QCOMPARE(nms.tp.files().flushed(), QStringList{nms.tp.databasePath()});
    QCOMPARE(nodesAtFlush, 0);
    // Equal texts mean that nothing was written after the flush, so what is listed is also what
    // was made durable.
    QCOMPARE(fileAtFlush, nms.tp.readDatabase());

    // One paging request, 32 bytes, to the limited broadcast address.
    QCOMPARE(nms.udp.sent.size(), 1);
    QCOMPARE(nms.udp.sent[0].host, QStringLiteral("255.255.255.255"));
    QCOMPARE(nms.udp.sent[0].port, quint16(1901));
    QCOMPARE(nms.udp.sent[0].payload, QByteArray("IPMPXSTL TARVOLEN PAGING REQUEST"));
    QCOMPARE(elements.enc.pagingRequests, 1);
    QCOMPARE(elements.dec.pagingRequests, 1);
    QVERIFY(!nms.w().session().AutoDiscoverAwaiting());

    // The list: two nodes, the encoder also in cmbEncoders.
    QTreeWidget* tree = nms.c().TreeView1;
    QCOMPARE(tree->topLevelItemCount(), 2);
    // Keyed by MAC address because the order of the nodes depends on which answer arrives first.
    QMap<QString, int> pictures;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        pictures[tree->topLevelItem(i)->data(0, Qt::UserRole).toString()] =
            tree->topLevelItem(i)->data(0, kNodePictureRole).toInt();
    }
    QCOMPARE(pictures.value(kEncoderMac), 6);
    QCOMPARE(pictures.value(kDecoderMac), 7);
    QCOMPARE(nms.c().cmbEncoders->count(), 2);
    // The new encoder is expected at index 1, so the first entry of the box is not the one to look
    // at.
    QVERIFY(nms.c().cmbEncoders->itemText(1).contains(kEncoderMac));
    QCOMPARE(nms.c().frmTreeView->title(), QStringLiteral("Select element: (2 items)"));

    // The old database is gone; each answer is a section written as reported.
    QVERIFY(!nms.tp.readDatabase().contains(QStringLiteral("AABBCCDDEEFF")));
    // The comparison covers the order of the keys as well as their presence. An encoder has 14
    // keys; the decoder below has 18, the four extra ones being ATT, SDM, SDL and SDT.
    QCOMPARE(nms.keys(QStringLiteral("001A2B3C4D01")),
             QStringList({"NAME", "IP", "MASK", "GW", "INPUT", "TYPE", "TX", "REMOTE", "ROLE", "SN",
                          "VER", "SFN", "BUF", "LLO"}));
    QCOMPARE(nms.keys(QStringLiteral("001A2B3C4D02")),
             QStringList({"NAME", "IP", "MASK", "GW", "INPUT", "TYPE", "TX", "MULTI", "ROLE", "SN",
                          "VER", "SFN", "BUF", "ATT", "SDM", "SDL", "SDT", "LLO"}));
    const QString e = QStringLiteral("001A2B3C4D01");
    // Asked for as "name" although the section holds NAME: the lookup does not depend on the case
    // of the key.
    QCOMPARE(nms.value(e, "name"), QStringLiteral("STUDIO A        "));
    QCOMPARE(nms.value(e, "ip"), QStringLiteral("127.0.0.2"));
    QCOMPARE(nms.value(e, "mask"), QStringLiteral("255.0.0.0"));
    QCOMPARE(nms.value(e, "gw"), QStringLiteral("127.0.0.1"));
    QCOMPARE(nms.value(e, "input"), QStringLiteral("1"));
    QCOMPARE(nms.value(e, "remote"), QStringLiteral("127.0.0.9"));
    QCOMPARE(nms.value(e, "role"), QStringLiteral("1"));
    QCOMPARE(nms.value(e, "sn"), QStringLiteral("1001"));
    QCOMPARE(nms.value(e, "ver"), QStringLiteral("3.49"));
    QCOMPARE(nms.value(e, "buf"), QStringLiteral("3"));
    const QString d = QStringLiteral("001A2B3C4D02");
    QCOMPARE(nms.value(d, "name"), QStringLiteral("TX SITE         "));
    QCOMPARE(nms.value(d, "multi"), QStringLiteral("239.255.255.239"));
    QCOMPARE(nms.value(d, "type"), QStringLiteral("1"));
    QCOMPARE(nms.value(d, "att"), QStringLiteral("0"));
    QCOMPARE(nms.value(d, "buf"), QStringLiteral("60"));
    QCOMPARE(nms.value(d, "sdm"), QStringLiteral("1"));
    QCOMPARE(nms.value(d, "sdl"), QStringLiteral("37"));
    QCOMPARE(nms.value(d, "sdt"), QStringLiteral("43"));
    QCOMPARE(nms.value(d, "llo"), QStringLiteral("1"));
    // decoder() sets no version, so this checks the one TestElement reports without it; the
    // encoder's 3.49 above was set explicitly.
    QCOMPARE(nms.value(d, "ver"), QStringLiteral("3.5"));
    QCOMPARE(nms.tp.boxes().shown().size(), 0);

    // The event log: the start, each element found (as stored), the count.
    QStringList logged;
    // Flattened to one line per entry so that a single comparison covers text, name, MAC and
    // address. Entries about no element leave the last three empty, which gives the "|  |  |" tail
    // of the first and last line.
    for (const RecordingEventLog::Entry& entry : nms.tp.eventLog().entries()) {
        logged.append(
            QStringList{entry.what, entry.element.name, entry.element.mac, entry.element.address}
                .join(QStringLiteral(" | ")));
    }
    // Must come before the sort: a failed QCOMPARE leaves the function, so with fewer than two
    // entries begin() + 1 and end() - 1 are not used as a range.
    QCOMPARE(logged.size(), 4);
    // Only the middle is sorted, since the two answers may arrive in either order. The start and
    // the count keep their places, so their position is still tested. "DECODER" then sorts before
    // "ENCODER".
    std::sort(logged.begin() + 1, logged.end() - 1);
    QCOMPARE(logged, QStringList({"Discovery started: paging request broadcast |  |  | ",
                                  "Element found: DECODER, serial 2002, version 3.5 | TX SITE | "
                                  "00:1A:2B:3C:4D:02 | 127.0.0.3",
                                  "Element found: ENCODER, serial 1001, version 3.49 | STUDIO A | "
                                  "00:1A:2B:3C:4D:01 | 127.0.0.2",
                                  "Discovery ended: 2 elements found |  |  | "}));
}

// No broadcast targets are set, so the request is recorded but reaches nobody and the full wait
// passes without an answer.
void DiscoveryTest::noAnswerLeavesAnEmptyDatabase() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    UdpEndpoint& udp = nms.w().endpoint().udpClient();
    // This destination plays the selected element's. It is compared during the wait and again
    // after it, so that neither the broadcast nor the end of the wait may change it.
    udp.setRemoteHost(QStringLiteral("127.0.0.7"));
    udp.setRemotePort(2977);
    // Ticked beforehand so that the test can see discovery untick it. That has to have happened
    // when the paging window opens, and the tick must not come back afterwards.
    nms.c().chkGetVolume->setChecked(true);
    nms.tp.boxes().expect(BoxAnswer::Ok);

    // A failed QCOMPARE inside the callback leaves only the callback, and a callback that did not
    // run would check nothing. The flag, set before the first check and verified after the call,
    // rules out the second case.
    bool checkedDuringWait = false;
    whenModalOpens(QStringLiteral("frmPaging"), [&](QWidget* window) {
        checkedDuringWait = true;
        QCOMPARE(window->windowTitle(), QStringLiteral("Paging network..."));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("Please wait a few seconds while paging the network..."));
        auto* timer = window->findChild<QTimer*>(QStringLiteral("Timer1"));
        QCOMPARE(timer->interval(), 3000);
        QVERIFY(timer->isActive());
        // True only while answers are being waited for; the tests check after Auto_Discover() that
        // it is false again, whichever way the wait ended.
        QVERIFY(nms.w().session().AutoDiscoverAwaiting());
        // The request went to the broadcast address without borrowing the endpoint's own
        // destination, which stays the selected element's.
        QCOMPARE(nms.udp.sent.size(), 1);
        QCOMPARE(nms.udp.sent[0].host, QStringLiteral("255.255.255.255"));
        QCOMPARE(nms.udp.sent[0].port, quint16(1901));
        QCOMPARE(udp.remoteHost(), QStringLiteral("127.0.0.7"));
        QCOMPARE(udp.remotePort(), quint16(2977));
        QVERIFY(!nms.c().chkGetVolume->isChecked());
        // The new, empty database has to be in place before answers arrive, because they are
        // stored during the wait.
        QVERIFY(QFile::exists(nms.tp.databasePath()));
    });
    nms.w().Auto_Discover();
    QVERIFY(checkedDuringWait);

    QCOMPARE(nms.tp.boxes().shown().size(), 1);
    QCOMPARE(nms.tp.boxes().shown()[0].text, kEmptyDatabase);
    QCOMPARE(nms.tp.boxes().shown()[0].title, QStringLiteral("Information"));
    QVERIFY(QFile::exists(nms.tp.databasePath()));
    QCOMPARE(nms.tp.readDatabase(), QString());
    QCOMPARE(udp.remoteHost(), QStringLiteral("127.0.0.7"));
    QCOMPARE(udp.remotePort(), quint16(2977));
    QVERIFY(!nms.w().session().AutoDiscoverAwaiting());
    QVERIFY(!nms.c().chkGetVolume->isChecked());
    QCOMPARE(nms.c().frmTreeView->title(), QStringLiteral("Select element: (0 items)"));
}

// Closing the window by hand ends the wait but does not cancel the discovery: the answer received
// up to then is still stored and listed.
void DiscoveryTest::earlyCloseEndsTheWaitAtOnce() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    TestElement enc(QStringLiteral("127.0.0.2"), encoder());
    nms.udp.broadcastTargets = {QStringLiteral("127.0.0.2")};
    nms.arp.add(QStringLiteral("127.0.0.2"), kEncoderMac);
    UdpEndpoint& udp = nms.w().endpoint().udpClient();
    udp.setRemoteHost(QStringLiteral("127.0.0.7"));
    udp.setRemotePort(2976);
    whenModalOpens(QStringLiteral("frmPaging"), [](QWidget* window) {
        // 300 ms gives the undelayed answer time to arrive and is far below the 3 s timer. With
        // the window as context object, the call is dropped if the window is destroyed first.
        QTimer::singleShot(300, window, [window] { window->close(); });
    });
    QElapsedTimer clock;
    clock.start();
    nms.w().Auto_Discover();
    // Well under 3000 ms, so it was the close and not Timer1 that ended the wait.
    QVERIFY(clock.elapsed() < 2500);
    QVERIFY(!nms.w().session().AutoDiscoverAwaiting());
    QCOMPARE(udp.remoteHost(), QStringLiteral("127.0.0.7"));
    QCOMPARE(udp.remotePort(), quint16(2976));
    QCOMPARE(nms.c().TreeView1->topLevelItemCount(), 1);
    QCOMPARE(nms.tp.boxes().shown().size(), 0);
}

void DiscoveryTest::databaseThatCannotBeRenewed_data() {
    // Column names and types must match the QFETCH lines of the test. The %1 in both messages is
    // filled in there, because the path is known only once a fixture exists.
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("listMessage");
    // A folder where nms.ini should be is no database: it is neither emptied nor listed.
    QTest::newRow("a folder") << true
                              << QStringLiteral("Cannot empty the local database %1:\r"
                                                "it is not a regular file")
                              << QStringLiteral("The local database %1 cannot be used: it is not "
                                                "a regular file.");
    // Here the file cannot be created, which is reported first. The list then treats the missing
    // file as an empty database, unlike the folder in the row above, which it refuses to use.
    QTest::newRow("its folder missing")
        << false
        << QStringLiteral("Cannot create the local database %1:\rNo such file or directory")
        << QStringLiteral("Local database is empty.\rPlease click 'Auto Discover' icon to probe "
                          "the network.");
}

void DiscoveryTest::databaseThatCannotBeRenewed() {
    QFETCH(bool, isFolder);
    QFETCH(QString, message);
    QFETCH(QString, listMessage);
    MainWindowFixture nms(kLoopbackEndpoint);
    // A reference into the platform, not a copy: the assignment below changes the path the next
    // MainWindow is given, and the messages are later compared with that changed path.
    QString& path = nms.tp.platform().databasePath;
    if (isFolder) {
        // mkpath() creates a folder under the very name the ini file should have.
        QVERIFY(QDir().mkpath(path));
    } else {
        path = QFileInfo(path).path() + QStringLiteral("/absent/nms.ini");
    }
    // Built anew so that it starts with the prepared path. The assignment destroys the old window
    // before the new endpoint is bound below. The local address and the binding belonged to the
    // old window and have to be set again.
    nms.window = std::make_unique<MainWindow>(nms.tp.platform());
    nms.w().session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(nms.w().endpoint().rebind(QStringLiteral("127.0.0.1")));
    // Two answers, in this order: one for the failed renewal, one for the list that is rebuilt all
    // the same.
    nms.tp.boxes().expect(BoxAnswer::Ok);
    nms.tp.boxes().expect(BoxAnswer::Ok);
    QElapsedTimer clock;
    clock.start();
    nms.w().Auto_Discover();
    // Below the 3 s wait: without a database to store answers in, discovery stops before it pages,
    // which the empty list of sent datagrams confirms.
    QVERIFY(clock.elapsed() < 2000);

    const QList<ShownBox> boxes = nms.tp.boxes().shown();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].text, message.arg(path));
    QCOMPARE(boxes[0].icon, BoxIcon::Critical);
    QCOMPARE(boxes[1].text, listMessage.arg(path));
    QVERIFY(nms.udp.sent.isEmpty());
    QVERIFY(!nms.w().session().AutoDiscoverAwaiting());
    // Whatever was at the path is left alone: the folder is still a folder, and no folder appeared
    // where there was none.
    QCOMPARE(QFileInfo(path).isDir(), isFolder);
    QCOMPARE(nms.c().TreeView1->topLevelItemCount(), 0);
}

// The disk fills up during the wait (a file-size limit stands for it, which binds root too):
// the operator is told once, at the end, and the list shows what was stored.
void DiscoveryTest::answerThatCannotBeStoredIsToldOnce() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    TwoElements elements(nms);
    QVERIFY(elements.bound());
    nms.tp.boxes().expect(BoxAnswer::Ok);

    {
        // The limit applies to the whole process, including files the test program itself writes.
        // The block keeps it in force for the discovery only and ends it before the results are
        // compared.
        struct rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Exceeding the limit raises SIGXFSZ, whose default action ends the process. Ignored, it
        // lets the write fail with an error that the program can handle, as a full disk does.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Set up as soon as there is something to undo, and run on leaving the block even when the
        // QCOMPARE on setrlimit fails and returns early.
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        });
        // Copied so that only the soft limit changes. Lowering the hard limit as well could not be
        // undone by an unprivileged process.
        struct rlimit small = saved;
        small.rlim_cur = 250; // one record (about 150 bytes) fits, two do not
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        nms.w().Auto_Discover();
    }

    const QList<ShownBox> boxes = nms.tp.boxes().shown();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].icon, BoxIcon::Critical);
    QCOMPARE(boxes[0].text,
             QStringLiteral("The local database %1 is incomplete:\r1 of 2 answers could not be "
                            "stored (is the disk full?); the database holds the other 1")
                 .arg(nms.tp.databasePath()));
    // Only the number is checked, not which element it is: the answer that arrives first takes the
    // room.
    QCOMPARE(nms.c().TreeView1->topLevelItemCount(), 1);
    QCOMPARE(nms.c().lstHidden->count(), 1);
}

void DiscoveryTest::faultyAnswerDoesNotStopTheOthers() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    ElementState faulty = encoder();
    // Makes the audio input value one that the program rejects. The MAC address of this element is
    // known, so the input is its only fault.
    faulty.input = 2;
    TestElement bad(QStringLiteral("127.0.0.2"), faulty);
    TestElement unknown(QStringLiteral("127.0.0.4"), encoder());
    unknown.state.ip = QStringLiteral("127.0.0.4");
    TestElement good(QStringLiteral("127.0.0.3"), decoder());
    good.replyDelayMs = 200; // arrives while the first message box is open
    nms.udp.broadcastTargets = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                                QStringLiteral("127.0.0.4")};
    nms.arp.add(QStringLiteral("127.0.0.2"), kEncoderMac);
    nms.arp.add(QStringLiteral("127.0.0.3"), kDecoderMac); // 127.0.0.4 has no MAC
    // The box stays open for 600 ms, so the decoder's answer at 200 ms falls into that time and
    // must not be lost. The second box is for the element without a MAC address.
    nms.tp.boxes().expect(BoxAnswer::Ok, 600);
    nms.tp.boxes().expect(BoxAnswer::Ok);
    nms.w().Auto_Discover();

    QCOMPARE(nms.tp.boxes().texts(),
             QStringList({QStringLiteral("An error occured while retrieving 'Audio Input':\r"
                                         "Feedback is corrupted."),
                          QStringLiteral("An error occured while retrieving 'Element MAC':\r"
                                         "Feedback is corrupted.")}));
    QCOMPARE(nms.c().TreeView1->topLevelItemCount(), 1);
    QCOMPARE(nms.c().TreeView1->topLevelItem(0)->data(0, Qt::UserRole).toString(), kDecoderMac);
    // 18 keys is a complete decoder section, so the answer that came in behind the box was stored
    // whole.
    QCOMPARE(nms.keys(QStringLiteral("001A2B3C4D02")).size(), 18);
}

void DiscoveryTest::answersQueuedBehindABoxOpenPastTheWaitAreListed() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    ElementState faulty = encoder();
    faulty.input = 2;
    TestElement bad(QStringLiteral("127.0.0.2"), faulty);
    TestElement good(QStringLiteral("127.0.0.3"), decoder());
    good.replyDelayMs = 200; // queued behind the first answer's message box
    nms.udp.broadcastTargets = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
    // The faulty encoder gets no MAC address here, yet only the 'Audio Input' box is expected: the
    // rejected input ends the handling of that answer before a missing MAC is reported.
    nms.arp.add(QStringLiteral("127.0.0.3"), kDecoderMac);
    // The operator reads the first message for longer than the 3 s wait.
    nms.tp.boxes().expect(BoxAnswer::Ok, 3500);
    nms.w().Auto_Discover();

    QCOMPARE(nms.tp.boxes().texts(),
             QStringList{QStringLiteral("An error occured while retrieving 'Audio Input':\r"
                                        "Feedback is corrupted.")});
    // The wait is over although its 3 s ran out while the box was open at 3.5 s; the decoder's
    // answer from 200 ms is still processed before the list is built.
    QVERIFY(!nms.w().session().AutoDiscoverAwaiting());
    QCOMPARE(nms.c().TreeView1->topLevelItemCount(), 1);
    QCOMPARE(nms.c().TreeView1->topLevelItem(0)->data(0, Qt::UserRole).toString(), kDecoderMac);
}

void DiscoveryTest::progressShowsTheWaitAndTheElementsStored() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    TwoElements elements(nms);
    TestElement& enc = elements.enc;
    enc.replyDelayMs = 500;
    elements.dec.replyDelayMs = 1500;

    // What the window shows, sampled through the wait; the encoder answers a second time.
    QList<int> bar;
    // Takes a text only when it differs from the last one, so it holds the sequence of counts
    // rather than a line per sample.
    QStringList found;
    whenModalOpens(QStringLiteral("frmPaging"), [&](QWidget* window) {
        auto* progress = window->findChild<QProgressBar*>(QStringLiteral("prgPaging"));
        auto* label = window->findChild<QLabel*>(QStringLiteral("lblPagingFound"));
        QVERIFY(progress && label);
        // The bar counts milliseconds of the 3 s wait, hence the limits of 500 and 2500 used
        // below.
        QCOMPARE(progress->maximum(), 3000);
        // The text at opening, before an answer. It also makes sure that found.last() in the
        // sampler has an element to return.
        found.append(label->text());
        auto* sampler = new QTimer(window);
        // progress and label are copied because they are locals of the outer callback, which has
        // returned by the time the timer fires. bar and found belong to the test function, which
        // is still inside Auto_Discover() then.
        QObject::connect(sampler, &QTimer::timeout, window, [&, progress, label] {
            bar.append(progress->value());
            if (found.last() != label->text()) {
                found.append(label->text());
            }
        });
        sampler->start(100);
        // Falls between the encoder's first answer at 500 ms and the decoder's at 1500 ms. The
        // expected counts are 0, 1, 2; if the repeat were counted, a 3 would follow.
        QTimer::singleShot(1000, window, [&enc] { enc.sendFeedback(); });
    });
    nms.w().Auto_Discover();

    QCOMPARE(found, (QStringList{QStringLiteral("Elements answered: 0"),
                                 QStringLiteral("Elements answered: 1"),
                                 QStringLiteral("Elements answered: 2")}));
    // Sampling each 100 ms gives about 30 values in 3 s; 10 leaves room for a slow machine. The
    // check also comes before first() and last(), which need a non-empty list.
    QVERIFY2(bar.size() >= 10, qPrintable(QString::number(bar.size())));
    QVERIFY(std::is_sorted(bar.begin(), bar.end()));
    QVERIFY(bar.first() < 500);
    QVERIFY(bar.last() >= 2500);
    QCOMPARE(nms.c().TreeView1->topLevelItemCount(), 2);
}

// Every answer's MAC address takes its resolution 1 s, as a stale neighbour entry makes the
// kernel check it first: answers that arrive together are resolved together, so the count does
// not wait for one resolution after the other (three answers at the start counted at once, not
// one a second), and the last answer, stored after the wait, is counted before the window closes.
void DiscoveryTest::answersAreCountedWheneverTheyArriveInTheWait() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    struct Answering {
        QString ip;
        int delayMs;
    };
    // With 1 s for each resolution the counts are due at about 1000 ms (three), 2500 ms (the
    // fourth) and 3800 ms (the fifth), the last one after the 3 s timer.
    const QList<Answering> answering{{QStringLiteral("127.0.0.2"), 0},
                                     {QStringLiteral("127.0.0.3"), 0},
                                     {QStringLiteral("127.0.0.4"), 0},
                                     {QStringLiteral("127.0.0.5"), 1500},
                                     {QStringLiteral("127.0.0.6"), 2800}};
    std::vector<std::unique_ptr<TestElement>> elements;
    for (qsizetype i = 0; i < answering.size(); ++i) {
        ElementState state = encoder();
        state.ip = answering[i].ip;
        state.serial = 1001 + static_cast<qint32>(i);
        // Held by pointer, so the elements stay where they are when the vector grows.
        elements.push_back(std::make_unique<TestElement>(answering[i].ip, state));
        QVERIFY(elements.back()->bound());
        elements.back()->replyDelayMs = answering[i].delayMs;
        nms.udp.broadcastTargets << answering[i].ip;
        // Gives 00:1A:2B:3C:4D:10 to :14. The index fills one digit, so the pattern holds for at
        // most ten elements.
        nms.arp.add(answering[i].ip, QStringLiteral("00:1A:2B:3C:4D:1%1").arg(i));
    }
    nms.arp.delayMs = 1000;

    QString afterStart;
    QString atClose;
    whenModalOpens(QStringLiteral("frmPaging"), [&](QWidget* window) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("lblPagingFound"));
        QVERIFY(label);
        // At 1700 ms the three early answers have been resolved together and the fourth is not due
        // before 2500 ms. Resolved one after the other, only one would be counted by now.
        QTimer::singleShot(1700, window, [&, label] { afterStart = label->text(); });
        // finished is emitted as the dialog closes, while the label still exists, so this reads
        // the last count the operator could see.
        QObject::connect(qobject_cast<QDialog*>(window), &QDialog::finished, window,
                         [&, label] { atClose = label->text(); });
    });
    nms.w().Auto_Discover();

    QCOMPARE(afterStart, QStringLiteral("Elements answered: 3"));
    QCOMPARE(atClose, QStringLiteral("Elements answered: 5"));
    QCOMPARE(nms.c().TreeView1->topLevelItemCount(), 5);
}

// The test defined below this line still runs: the macro only creates main(), and the slots come
// from the class declaration.
QTEST_MAIN(DiscoveryTest)
// With a history: the database as it was is kept before each Auto discover empties it, and an
// answer that differs from the element's last version with no Save of this program between is
// told once in the event log and marked in the history.
void DiscoveryTest::historyKeepsTheDatabaseAndTellsOutsideChanges() {
    MainWindowFixture nms(kLoopbackEndpoint);
    QVERIFY(nms.bound());
    QTemporaryDir state;
    // Shared with the session, so the test reads the same history that the discovery writes to.
    const auto history = std::make_shared<GitHistory>(
        state.filePath(QStringLiteral("history")).toStdString(), "tester");
    nms.w().session().setHistory(history);
    nms.tp.writeDatabase(QStringLiteral("[AABBCCDDEEFF]\nNAME=OLD\nROLE=1\n"));
    TwoElements elements(nms);
    QVERIFY(elements.bound());

    nms.w().Auto_Discover();
    // The copy holds the record from before the discovery, not the two elements found by it.
    QCOMPARE(history->keptDatabase(),
             (KeptDatabase{{"AABBCCDDEEFF", {{"NAME", "OLD"}, {"ROLE", "1"}}}}));
    QCOMPARE(history->versions("001A2B3C4D02").size(), std::size_t{1});

    // Changed on the element itself, with no Save in between: this is what the program has to
    // recognise as an outside change.
    elements.dec.state.name = QStringLiteral("NIGHT");
    // Remembered so that only entries of the second discovery are searched below.
    const qsizetype logged = nms.tp.eventLog().entries().size();
    nms.tp.boxes().expect(BoxAnswer::Yes); // the database is not empty now
    nms.w().Auto_Discover();
    // The kept copy now holds the two elements of the first discovery; it has replaced the one
    // with the OLD record.
    QCOMPARE(history->keptDatabase().size(), std::size_t{2});
    QStringList outside;
    for (const RecordingEventLog::Entry& entry : nms.tp.eventLog().entries().mid(logged)) {
        if (entry.what.startsWith(QLatin1String("Changed outside"))) {
            outside << entry.element.mac + QStringLiteral(" | ") + entry.what;
        }
    }
    // Exactly one entry, for the decoder. The names are compared without the blanks that pad them
    // in nms.ini.
    QCOMPARE(outside,
             QStringList{kDecoderMac + QStringLiteral(" | Changed outside the program: "
                                                      "name \"TX SITE\" \u2192 \"NIGHT\"")});
    const std::vector<RecordVersion> versions = history->versions("001A2B3C4D02");
    QCOMPARE(versions.size(), std::size_t{2});
    QVERIFY(versions[0].changedOutside);
    QCOMPARE(history->versions("001A2B3C4D01").size(), std::size_t{1}); // the encoder: unchanged
}

#include "discovery_test.moc"
