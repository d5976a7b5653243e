#pragma once

// The namespaced test network that tools/netbed builds around the network test programs, as its
// variables describe it, and the frame those programs share: they run inside it only.

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUdpSocket>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace kestrova {
class MainWindow;
}

namespace kestrova::testing {

class TestPlatform;

struct TestBed {
    QString nmsIp;
    QString absentIp;
    QStringList elementIps;        // the default bed: encoder first, decoder second
    QStringList elementMacs;       // "02:4B:56:00:00:0B"
    QStringList elementNamespaces; // for ip netns exec
    quint16 controlPort = 2990;

    QString encoderIp() const { return elementIps.value(0); }
    QString decoderIp() const { return elementIps.value(1); }
};

// The bed from netbed's variables, or nullopt when the test runs outside it.
std::optional<TestBed> testBed();

// Auto discover in the window, then the node of `mac` selected as the operator's click does;
// the caption the view then shows for the element's role ("DECODER"), empty when no node is
// the element's.
QString discoverAndSelect(MainWindow& window, const QString& mac);

// A network test program: initTestCase finds the bed (m_bed) or, outside it, skips every case;
// given a port, it also binds m_nms to that port of the NMS address, alone. Test classes derive
// from it and add their cases.
class NetbedTest : public QObject {
    Q_OBJECT

protected:
    explicit NetbedTest(std::optional<quint16> nmsPort = std::nullopt) : m_nmsPort(nmsPort) {}

    // What the emulator at elementIp counted and last received (its "GET received"), by key.
    QMap<QString, QString> receivedBy(const QString& elementIp) const;
    // A main window on the test's platform whose NMS endpoint listens on the bed's NMS address;
    // nullptr when it cannot bind there.
    std::unique_ptr<MainWindow> mainWindowOnBed(TestPlatform& test) const;

    std::optional<TestBed> m_bed;
    QUdpSocket m_nms;

private Q_SLOTS:
    void initTestCase();

private:
    std::optional<quint16> m_nmsPort;
};

} // namespace kestrova::testing
