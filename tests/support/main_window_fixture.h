#pragma once

// The one main-window fixture of the window tests: a MainWindow on a test platform (fake boxes,
// settings and exit, nms.ini in a private folder), optionally with the loopback network
// stand-ins, and helpers that reach its controls by object name. When the fixture ends it fails
// the running test on any box the test did not expect and on any answer the test queued that no
// box took.

#include "shell/main_window.h"
#include "support/fake_network.h"
#include "support/fake_platform.h"
#include "support/window_controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QVariant>

#include <memory>

namespace kestrova {
class RecordHistory;
}

namespace kestrova::testing {

// An encoder, an SFN decoder and an element of unknown role, by their MAC texts.
inline const QString kSampleEncoder = QStringLiteral("00:11:22:33:44:01");
inline const QString kSampleDecoder = QStringLiteral("00:11:22:33:44:02");
inline const QString kSampleUnknown = QStringLiteral("00:11:22:33:44:03");
inline const QString kSampleDatabase = QStringLiteral(
    "[001122334401]\nname=STUDIO ENC\nip=127.0.0.81\nmask=255.255.255.0\ngw=127.0.0.254\n"
    "input=1\ntype=1\ntx=1\nrole=1\nmulti=239.1.2.3\nver=3.12\nsn=E0001\n"
    "[001122334402]\nname=SITE DEC\nip=127.0.0.82\nmask=255.255.255.0\ngw=127.0.0.254\n"
    "type=1\nrole=2\nmulti=239.1.2.3\natt=200\nbuf=8\nsdl=37\nsdt=43\nsdm=0\nsfn=1\nver=3.12\n"
    "sn=D0001\n"
    "[001122334403]\nname=ODD ONE\nip=10.0.0\nrole=7\nver=1.00\nsn=X0001\n");

// Chooses the fixture that binds the NMS endpoint on loopback with the network fakes.
struct LoopbackEndpoint {};
inline constexpr LoopbackEndpoint kLoopbackEndpoint{};

class MainWindowFixture {
public:
    // No window yet: the test prepares the platform (settings, address table, lock, files), then
    // calls open().
    MainWindowFixture() = default;
    // nms.ini holds `database`; the window is built, loads the list, is shown and active, with
    // 127.0.0.1 as its local address. ICMP, ARP and UDP are the platform's loopback-only ones.
    explicit MainWindowFixture(const QString& database);
    // ICMP, ARP and UDP are the fakes below; the window's NMS endpoint is bound at 127.0.0.1:2976
    // (bound() says whether it could be).
    explicit MainWindowFixture(LoopbackEndpoint);
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture&) = delete;
    MainWindowFixture& operator=(const MainWindowFixture&) = delete;

    // Builds the window on the platform as prepared.
    MainWindow& open();
    MainWindow& w() { return *window; }
    WindowControls c() { return controlsOf(*window); }
    bool bound() const { return m_bound; }

    QTreeWidgetItem* node(const QString& mac);
    // A real mouse click on the node's row.
    bool click(const QString& mac);
    // Selects the tree node of the MAC text as the operator's click does (after Load_Config).
    bool select(const QString& mac);
    // "objectName.property" of any control, as text ("true"/"false" for Booleans).
    QString value(const QString& path);
    // nms.ini: the keys of a section in file order (upper case), and one key's value.
    QStringList keys(const QString& section) const { return tp.storedKeys(section); }
    QString value(const QString& section, const char* key) const { return tp.stored(section, key); }
    // The window's element store keeps `history` (nullptr: none), in place of the user's.
    void keepHistory(std::shared_ptr<RecordHistory> history);

    TestPlatform tp;
    FakeIcmp icmp;
    FakeArp arp;
    LoopbackUdpFactory udp;
    std::unique_ptr<MainWindow> window;

private:
    bool m_bound = false;
};

// Checks a list of "objectName.property=expected" lines against the window.
void checkValues(MainWindowFixture& fixture, const QStringList& expectations);

// An element stored in nms.ini under its MAC text and selected in the view, answering at
// 127.0.0.2 as `state` says; the program's NMS endpoint on 127.0.0.1.
struct SelectedElement {
    MainWindowFixture nms{kLoopbackEndpoint};
    TestElement element;

    SelectedElement(const QString& mac, const ElementState& state,
                    const QStringList& extraLines = {});
    bool ready() const { return nms.bound() && element.bound(); }
    WindowControls c() { return nms.c(); }
};

// A UDP socket standing in for an element's control port on loopback.
class ControlPort {
public:
    bool bind(const QString& address = QStringLiteral("127.0.0.1"), quint16 port = 2977) {
        return socket.bind(QHostAddress(address), port);
    }
    // Every datagram that has arrived within waitMs (the event loop runs meanwhile).
    QList<QByteArray> take(int waitMs = 100);
    QUdpSocket socket;
    quint16 lastSenderPort = 0;
};

} // namespace kestrova::testing
