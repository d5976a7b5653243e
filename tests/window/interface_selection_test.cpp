#include "support/fake_platform.h"

#include "protocol/core/element_commands.h"
#include "protocol/nms_endpoint.h"
#include "shell/interface_selection.h"
#include "shell/main_window.h"

#include <QComboBox>
#include <QTest>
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

// Binds a probe on the address and port: it fails while the program's endpoint holds them.
bool held(const QString& address) {
    QUdpSocket probe;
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
};

void InterfaceSelectionTest::listsAddressesInNumericOrder() {
    TestPlatform tp;
    tp.addressTable().addresses = {kLoopback10, kLoopback2, kLoopback1};
    MainWindow w(tp.platform());
    QVERIFY(w.interfaceSelection().Load_NMS_Interfaces());
    QCOMPARE(entries(w.controls().cmbNMSIPAddr),
             (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.10"}));
}

void InterfaceSelectionTest::storedAddressPresentIsSelectedWithoutStoring() {
    TestPlatform tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    tp.settings().setValue(QStringLiteral("NMS IP Address"), QStringLiteral("127.0.0.2"));
    MainWindow w(tp.platform());
    w.strLocalNMSIPAddress = QStringLiteral("127.0.0.2");
    QVERIFY(w.interfaceSelection().Load_NMS_Interfaces());
    QCOMPARE(w.controls().cmbNMSIPAddr->currentText(), QStringLiteral("127.0.0.2"));
    // The selection changed nothing, so it did not bind: start-up binds afterwards.
    QVERIFY(!w.endpoint().udpClient().isOpen());
}

void InterfaceSelectionTest::storedAddressMissingSelectsTheFirst() {
    TestPlatform tp;
    tp.addressTable().addresses = {kLoopback2, kLoopback1};
    tp.settings().setValue(QStringLiteral("NMS IP Address"), QStringLiteral("192.0.2.7"));
    MainWindow w(tp.platform());
    w.strLocalNMSIPAddress = QStringLiteral("192.0.2.7");
    QVERIFY(w.interfaceSelection().Load_NMS_Interfaces());
    QCOMPARE(w.controls().cmbNMSIPAddr->currentText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(tp.settings().value(QStringLiteral("NMS IP Address"), QString()),
             QStringLiteral("127.0.0.1"));
    QCOMPARE(w.strLocalNMSIPAddress, QStringLiteral("127.0.0.1"));
    QVERIFY(held(QStringLiteral("127.0.0.1")));
}

void InterfaceSelectionTest::operatorChoosesAnotherAddress() {
    TestPlatform tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    MainWindow w(tp.platform());
    QVERIFY(w.interfaceSelection().Load_NMS_Interfaces());
    QVERIFY(held(QStringLiteral("127.0.0.1")));
    QComboBox* list = w.controls().cmbNMSIPAddr;
    list->setCurrentIndex(1);
    Q_EMIT list->activated(1);
    QCOMPARE(tp.settings().value(QStringLiteral("NMS IP Address"), QString()),
             QStringLiteral("127.0.0.2"));
    QCOMPARE(w.strLocalNMSIPAddress, QStringLiteral("127.0.0.2"));
    QCOMPARE(w.endpoint().udpClient().localPort(), NMS_UDP_PORT);
    QVERIFY(held(QStringLiteral("127.0.0.2")));
    QVERIFY(!held(QStringLiteral("127.0.0.1")));
}

void InterfaceSelectionTest::operatorChoosesTheStoredAddressAgain() {
    TestPlatform tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    MainWindow w(tp.platform());
    QVERIFY(w.interfaceSelection().Load_NMS_Interfaces());
    w.endpoint().close();
    Q_EMIT w.controls().cmbNMSIPAddr->activated(0);
    // Nothing happens: not even a bind.
    QVERIFY(!w.endpoint().udpClient().isOpen());
}

void InterfaceSelectionTest::failedRebindKeepsThePreviousAddress() {
    TestPlatform tp;
    tp.addressTable().addresses = {kLoopback1, kLoopback2};
    MainWindow w(tp.platform());
    QVERIFY(w.interfaceSelection().Load_NMS_Interfaces());
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QStringLiteral("127.0.0.2")), NMS_UDP_PORT,
                        QAbstractSocket::DontShareAddress));
    tp.boxes().expect(BoxAnswer::Ok);
    QComboBox* list = w.controls().cmbNMSIPAddr;
    list->setCurrentIndex(1);
    Q_EMIT list->activated(1);
    QCOMPARE(tp.boxes().shown().size(), 1);
    QVERIFY(tp.boxes().shown().first().text.startsWith(
        QStringLiteral("102 - Unable to use UDP port 2976: ")));
    QCOMPARE(tp.boxes().shown().first().icon, BoxIcon::Critical);
    QVERIFY(!tp.programExit().terminated());
    QCOMPARE(list->currentText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(w.strLocalNMSIPAddress, QStringLiteral("127.0.0.1"));
    QCOMPARE(tp.settings().value(QStringLiteral("NMS IP Address"), QString()),
             QStringLiteral("127.0.0.1"));
    QVERIFY(held(QStringLiteral("127.0.0.1")));
}

QTEST_MAIN(InterfaceSelectionTest)
#include "interface_selection_test.moc"
