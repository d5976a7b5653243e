/*
 * Drives the main window's list of local addresses from a settable address table and checks what a
 * choice does to the list, the settings, the session and the UDP endpoint. Each test fills the
 * table before it opens the window, calls Load_NMS_Interfaces, and may then play the operator by
 * moving the list and emitting activated. Where a bind must fail, either a second socket holds the
 * port or RefusingUdpFactory wraps the platform's sockets. The other binds reach the system, so
 * NMS_UDP_PORT has to be free on the loopback addresses.
 */
#include "editor/properties_panel.h"
#include "session/session.h"
#include "support/main_window_fixture.h"

#include "editor/interface_selection.h"
#include "protocol/core/element_commands.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QComboBox>
#include <QTest>
#include <QTreeWidget>
#include <QUdpSocket>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

constexpr std::uint32_t kLoopback1 = 0x7F000001u;  // 127.0.0.1
constexpr std::uint32_t kLoopback2 = 0x7F000002u;  // 127.0.0.2
constexpr std::uint32_t kLoopback10 = 0x7F00000Au; // 127.0.0.10

QStringList entries(QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.append(list->itemText(i));
    }
    return texts;
}

// The platform's sockets, except that a bind at a refused address fails as a taken port does.
class RefusingUdpFactory final : public UdpEndpointFactory {
public:
    explicit RefusingUdpFactory(UdpEndpointFactory& real) : m_real(real) {}
    // Endpoints read this list by reference at every bind, so a test can change it after the
    // window has created its endpoint.
    QStringList refused;

    std::unique_ptr<UdpEndpoint> create() override {
        return std::make_unique<Endpoint>(m_real.create(), refused);
    }

private:
    class Endpoint final : public UdpEndpoint {
    public:
        Endpoint(std::unique_ptr<UdpEndpoint> real, const QStringList& refused)
            : m_real(std::move(real)), m_refused(refused) {}
        bool isOpen() const override { return m_real->isOpen(); }
        void close() override { m_real->close(); }
        bool bind(const QString& address, quint16 port) override {
            if (m_refused.contains(address)) {
                // Closing the real socket makes isOpen() false after a refusal; otherwise an
                // earlier bind would stay in force and the failure would go unnoticed.
                m_real->close();
                m_error = QStringLiteral("The bound address is already in use");
                return false;
            }
            // A refusal's text must not outlive it: once cleared, errorString() passes on the real
            // socket's message again.
            m_error.clear();
            return m_real->bind(address, port);
        }
        quint16 localPort() const override { return m_real->localPort(); }
        bool sendTo(const QString& host, quint16 port, const QByteArray& payload) override {
            return m_real->sendTo(host, port, payload);
        }
        QString errorString() const override {
            return m_error.isEmpty() ? m_real->errorString() : m_error;
        }

    private:
        std::unique_ptr<UdpEndpoint> m_real;
        // Refers to the factory's own list, not a copy, so no bind may come after the factory is
        // gone.
        const QStringList& m_refused;
        QString m_error;
    };

    UdpEndpointFactory& m_real;
};

// Binds a probe on the address and port: it fails while the program's endpoint holds them.
bool held(const QString& address) {
    QUdpSocket probe;
    // DontShareAddress asks for exclusive use, so a second bind on the same address and port is
    // turned down. The probe is local and gives the port back on return, which lets the program
    // bind there afterwards.
    return !probe.bind(QHostAddress(address), NMS_UDP_PORT, QAbstractSocket::DontShareAddress);
}

} // namespace

class InterfaceSelectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsAddressesInNumericOrder();
    void storedAddressPresentIsSelectedWithoutStoring();
    void storedAddressMissingSelectsTheFirst();
    void operatorChoosesAnotherAddress();
    void operatorChoosesTheStoredAddressAgain();
    void failedRebindKeepsThePreviousAddress();
    void initialSelection_data();
    void initialSelection();
    void moreAddressesThanTheClassicTableAreAllListed();
    void bothRebindsFailingIsToldAndTheNextSendSaysWhy_data();
    void bothRebindsFailingIsToldAndTheNextSendSaysWhy();
    void discoveryWithoutABoundEndpointKeepsTheDatabase();
};

void InterfaceSelectionTest::listsAddressesInNumericOrder() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    // Given in descending order, so the ascending list expected below can only come from sorting.
    tp.addressTable().addresses = {kLoopback10, kLoopback2, kLoopback1};
    MainWindow& w = f.open();
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    QCOMPARE(entries(controlsOf(w).cmbNMSIPAddr),
             (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.10"}));
}

void InterfaceSelectionTest::storedAddressPresentIsSelectedWithoutStoring() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    tp.settings().setValue(QStringLiteral("NMS IP Address"), QStringLiteral("127.0.0.2"));
    MainWindow& w = f.open();
    w.session().setLocalNMSIPAddress(QStringLiteral("127.0.0.2"));
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    QCOMPARE(controlsOf(w).cmbNMSIPAddr->currentText(), QStringLiteral("127.0.0.2"));
    // The selection changed nothing, so it did not bind: start-up binds afterwards.
    QVERIFY(!w.endpoint().udpClient().isOpen());
}

void InterfaceSelectionTest::storedAddressMissingSelectsTheFirst() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = {kLoopback2, kLoopback1};
    tp.settings().setValue(QStringLiteral("NMS IP Address"), QStringLiteral("192.0.2.7"));
    MainWindow& w = f.open();
    w.session().setLocalNMSIPAddress(QStringLiteral("192.0.2.7"));
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    QCOMPARE(controlsOf(w).cmbNMSIPAddr->currentText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(tp.settings().value(QStringLiteral("NMS IP Address"), QString()),
             QStringLiteral("127.0.0.1"));
    QCOMPARE(w.session().strLocalNMSIPAddress(), QStringLiteral("127.0.0.1"));
    // Unlike a stored address that is found, a replacement is a change: it is written to the
    // settings and the session, and it is bound at once.
    QVERIFY(held(QStringLiteral("127.0.0.1")));
}

void InterfaceSelectionTest::operatorChoosesAnotherAddress() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    MainWindow& w = f.open();
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    QVERIFY(held(QStringLiteral("127.0.0.1")));
    QComboBox* list = controlsOf(w).cmbNMSIPAddr;
    list->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it by hand after moving the index.
    Q_EMIT list->activated(1);
    QCOMPARE(tp.settings().value(QStringLiteral("NMS IP Address"), QString()),
             QStringLiteral("127.0.0.2"));
    QCOMPARE(w.session().strLocalNMSIPAddress(), QStringLiteral("127.0.0.2"));
    QCOMPARE(w.endpoint().udpClient().localPort(), NMS_UDP_PORT);
    QVERIFY(held(QStringLiteral("127.0.0.2")));
    // The old address must be released as well; an endpoint that merely opened a second socket
    // would pass the check above and fail here.
    QVERIFY(!held(QStringLiteral("127.0.0.1")));
    // The start-up's choice of the first address, then the operator's.
    QCOMPARE(tp.eventLog().whats(), QStringList({"Interface changed: 0.0.0.0 \u2192 127.0.0.1",
                                                 "Interface changed: 127.0.0.1 \u2192 127.0.0.2"}));
}

void InterfaceSelectionTest::operatorChoosesTheStoredAddressAgain() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    MainWindow& w = f.open();
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    // With the endpoint closed beforehand, finding it open at the end could only mean that
    // choosing the current address had bound again.
    w.endpoint().close();
    Q_EMIT controlsOf(w).cmbNMSIPAddr->activated(0);
    // Nothing happens: not even a bind.
    QVERIFY(!w.endpoint().udpClient().isOpen());
}

void InterfaceSelectionTest::failedRebindKeepsThePreviousAddress() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    MainWindow& w = f.open();
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    // Holds the port at the second address for the whole test, so the program's bind there fails
    // in the system itself and no wrapped factory is needed.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QStringLiteral("127.0.0.2")), NMS_UDP_PORT,
                        QAbstractSocket::DontShareAddress));
    // The answer has to be queued before the signal, because the box is shown while activated is
    // being handled.
    tp.boxes().expect(BoxAnswer::Ok);
    QComboBox* list = controlsOf(w).cmbNMSIPAddr;
    list->setCurrentIndex(1);
    Q_EMIT list->activated(1);
    QCOMPARE(tp.boxes().shown().size(), 1);
    // Only the start is compared, since the socket's own error text follows and its wording is not
    // fixed here.
    QVERIFY(tp.boxes().shown().first().text.startsWith(
        QStringLiteral("102 - Unable to use UDP port 2976: ")));
    QCOMPARE(tp.boxes().shown().first().icon, BoxIcon::Critical);
    QVERIFY(!tp.programExit().terminated());
    // After the failure the list, the session, the settings and the bound socket must all agree on
    // the previous address again; a mismatch would show the operator an address that is not in
    // use.
    QCOMPARE(list->currentText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(w.session().strLocalNMSIPAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(tp.settings().value(QStringLiteral("NMS IP Address"), QString()),
             QStringLiteral("127.0.0.1"));
    QVERIFY(held(QStringLiteral("127.0.0.1")));
}

void InterfaceSelectionTest::initialSelection_data() {
    QTest::addColumn<std::vector<std::uint32_t>>("addresses");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    constexpr std::uint32_t kLan = 0xC0000207u;   // 192.0.2.7
    constexpr std::uint32_t kOther = 0x0A4D0002u; // 10.77.0.2
    QTest::newRow("first start skips loopback")
        << std::vector<std::uint32_t>{kLoopback1, kLoopback2, kLan} << QString() << "192.0.2.7";
    QTest::newRow("lowest non-loopback")
        << std::vector<std::uint32_t>{kLan, kLoopback1, kOther} << QString() << "10.77.0.2";
    // With nothing but loopback to choose from, the lowest loopback address is taken rather than
    // none.
    QTest::newRow("only loopback")
        << std::vector<std::uint32_t>{kLoopback2, kLoopback1} << QString() << "127.0.0.1";
    QTest::newRow("stored address gone")
        << std::vector<std::uint32_t>{kLoopback1, kLan} << "10.0.0.9"
        << "192.0.2.7";
    // Skipping loopback applies only when a replacement is picked; a stored address that is still
    // in the table wins, even over 192.0.2.7.
    QTest::newRow("stored loopback kept")
        << std::vector<std::uint32_t>{kLoopback1, kLan} << "127.0.0.1"
        << "127.0.0.1";
}

void InterfaceSelectionTest::initialSelection() {
    QFETCH(std::vector<std::uint32_t>, addresses);
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = addresses;
    MainWindow& w = f.open();
    // Rows without a stored address leave both the settings and the session as the fixture made
    // them, which is the first-start case.
    if (!stored.isEmpty()) {
        tp.settings().setValue(QStringLiteral("NMS IP Address"), stored);
        w.session().setLocalNMSIPAddress(stored);
    }
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    QComboBox* list = controlsOf(w).cmbNMSIPAddr;
    // Loopback addresses are passed over for the selection only; they must still be listed, so the
    // count equals the table's size.
    QCOMPARE(list->count(), static_cast<int>(addresses.size()));
    QCOMPARE(list->currentText(), selected);
    QCOMPARE(w.session().strLocalNMSIPAddress(), selected);
    QCOMPARE(tp.settings().value(QStringLiteral("NMS IP Address"), QString()), selected);
    QCOMPARE(tp.boxes().shown().size(), 0);
}

void InterfaceSelectionTest::moreAddressesThanTheClassicTableAreAllListed() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses.clear();
    for (std::uint32_t i = 1; i <= 40; ++i) {
        tp.addressTable().addresses.push_back(kLoopback1 - 1 + i);
    }
    MainWindow& w = f.open();
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    QComboBox* list = controlsOf(w).cmbNMSIPAddr;
    QCOMPARE(list->count(), 40);
    QCOMPARE(list->itemText(39), QStringLiteral("127.0.0.40"));
    QCOMPARE(tp.boxes().shown().size(), 0);
    QVERIFY(!tp.programExit().terminated());
}

void InterfaceSelectionTest::bothRebindsFailingIsToldAndTheNextSendSaysWhy_data() {
    QTest::addColumn<bool>("portFreedMeanwhile");
    // The two rows share everything up to the failed change of address and differ only in whether
    // the next send finds the port free.
    QTest::newRow("port freed before the next send") << true;
    QTest::newRow("port still taken at the next send") << false;
}

void InterfaceSelectionTest::bothRebindsFailingIsToldAndTheNextSendSaysWhy() {
    QFETCH(bool, portFreedMeanwhile);
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    // Wraps the factory already in place and must be installed before the window opens, so that
    // the window's endpoint is created through it. With the refused list still empty, the first
    // bind goes through.
    RefusingUdpFactory udp(*tp.platform().udp);
    tp.platform().udp = &udp;
    MainWindow& w = f.open();
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    QVERIFY(w.endpoint().udpClient().isOpen());

    // Another program takes port 2976 at both addresses while the operator chooses the second.
    udp.refused = QStringList{"127.0.0.1", "127.0.0.2"};
    tp.boxes().expect(BoxAnswer::Ok);
    QComboBox* list = controlsOf(w).cmbNMSIPAddr;
    list->setCurrentIndex(1);
    Q_EMIT list->activated(1);
    QCOMPARE(tp.boxes().texts(),
             QStringList{"102 - Unable to use UDP port 2976: The bound address is already in "
                         "use\rThe previous address 127.0.0.1 cannot be used either: The bound "
                         "address is already in use. Nothing is received until the next command "
                         "or discovery binds the port again; a command that cannot bind it ends "
                         "the program."});
    QVERIFY(!tp.programExit().terminated());
    // The previous address stays selected although nothing is bound to it, so the list and the
    // session still agree.
    QCOMPARE(w.session().strLocalNMSIPAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(list->currentText(), QStringLiteral("127.0.0.1"));

    // The next send binds again: it works once the port is free, else it says why it ends.
    if (portFreedMeanwhile) {
        udp.refused.clear();
    } else {
        tp.boxes().expect(BoxAnswer::Ok);
    }
    // The endpoint is closed here, so the send has to bind first. The text for 104 is passed in by
    // the caller and begins the message shown if that bind fails.
    const bool sent =
        w.endpoint().sendToSelected(CONTROL_UDP_PORT, QByteArrayLiteral("VOL"),
                                    NmsEndpoint::fatalText(104)) == NmsEndpoint::Outcome::Sent;
    QCOMPARE(sent, portFreedMeanwhile);
    QCOMPARE(w.endpoint().udpClient().isOpen(), portFreedMeanwhile);
    // A command that cannot bind ends the program, whereas the failed change of address above left
    // it running.
    QCOMPARE(tp.programExit().terminated(), !portFreedMeanwhile);
    // The first box is the one from the change of address; only the row with the port still taken
    // adds a second.
    QCOMPARE(tp.boxes().shown().size(), portFreedMeanwhile ? 1 : 2);
    if (!portFreedMeanwhile) {
        QCOMPARE(tp.boxes().texts().last(), QStringLiteral("104 - Unable to use UDP port 2976: "
                                                           "The bound address is already in use"));
    }
    QCOMPARE(tp.boxes().unexpected(), 0);
}

void InterfaceSelectionTest::discoveryWithoutABoundEndpointKeepsTheDatabase() {
    MainWindowFixture f;
    TestPlatform& tp = f.tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    const QString database = QStringLiteral("[001122334455]\nname=KEPT\nrole=1\nip=127.0.0.9\n");
    // The file is written before the window opens, and Load_Config below turns its single section
    // into the one tree entry counted at the end.
    tp.writeDatabase(database);
    RefusingUdpFactory udp(*tp.platform().udp);
    tp.platform().udp = &udp;
    MainWindow& w = f.open();
    w.Load_Config();
    QVERIFY(w.properties().interfaceSelection().Load_NMS_Interfaces());
    // From here on the first endpoint is cut off too: choosing the second address fails at both
    // and leaves the program with no bound port.
    udp.refused = QStringList{"127.0.0.1", "127.0.0.2"};
    tp.boxes().expect(BoxAnswer::Ok);
    QComboBox* list = controlsOf(w).cmbNMSIPAddr;
    list->setCurrentIndex(1);
    Q_EMIT list->activated(1);

    // No answer could be heard, so nothing is thrown away; the operator learns why.
    tp.boxes().expect(BoxAnswer::Yes);
    tp.boxes().expect(BoxAnswer::Ok);
    w.Auto_Discover();
    // The three boxes are the failed change of address, the discovery's question answered with
    // Yes, and the report that the port cannot be bound.
    QCOMPARE(tp.boxes().shown().size(), 3);
    QCOMPARE(
        tp.boxes().texts().last(),
        QStringLiteral("102 - Unable to use UDP port 2976: The bound address is already in use"));
    // Compares the whole text, so even a rewrite of the file that kept the element but changed its
    // layout would fail.
    QCOMPARE(tp.readDatabase(), database);
    QCOMPARE(controlsOf(w).TreeView1->topLevelItemCount(), 1);
    // Discovery must not be left waiting for answers, and unlike a failed command it does not end
    // the program.
    QVERIFY(!w.session().AutoDiscoverAwaiting());
    QVERIFY(!tp.programExit().terminated());
    QCOMPARE(tp.boxes().unexpected(), 0);
}

QTEST_MAIN(InterfaceSelectionTest)
#include "interface_selection_test.moc"
