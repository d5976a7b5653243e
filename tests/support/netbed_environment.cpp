/*
 * Connects the network test programs to the namespaced test network: reads its layout from
 * environment variables, opens a main window on its NMS address and queries the emulated elements.
 * initTestCase must run first, since the other NetbedTest methods dereference m_bed without
 * checking it.
 */
#include "support/netbed_environment.h"
#include "database/tree_view_panel.h"
#include "session/session.h"
#include "support/window_controls.h"

#include "network/test_bed.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"

#include <QHostAddress>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

namespace kestrova::testing {

std::optional<TestBed> testBed() {
    // Only the exact value 1 counts as being inside the bed.
    if (qEnvironmentVariable("KESTROVA_NETBED") != QLatin1String("1")) {
        return std::nullopt;
    }
    TestBed bed;
    bed.nmsIp = qEnvironmentVariable("KESTROVA_NMS_IP");
    bed.absentIp = qEnvironmentVariable("KESTROVA_ABSENT_IP");
    bed.elementIps = qEnvironmentVariable("KESTROVA_ELEMENT_IPS").split(QLatin1Char(' '));
    bed.elementMacs = qEnvironmentVariable("KESTROVA_ELEMENT_MACS").split(QLatin1Char(' '));
    bed.elementNamespaces =
        qEnvironmentVariable("KESTROVA_ELEMENT_NAMESPACES").split(QLatin1Char(' '));
    bed.controlPort =
        static_cast<quint16>(qEnvironmentVariableIntValue("KESTROVA_ELEMENT_CONTROL_PORT"));
    return bed;
}

QString discoverAndSelect(MainWindow& window, const QString& mac) {
    // The tree is searched straight after this call, so only nodes present when it returns can be
    // selected.
    window.Auto_Discover();
    const WindowControls c = controlsOf(window);
    for (int i = 0; i < c.TreeView1->topLevelItemCount(); ++i) {
        if (c.TreeView1->topLevelItem(i)->data(0, Qt::UserRole).toString() == mac) {
            window.treeView().selectNode(c.TreeView1->topLevelItem(i));
            return c.lblElementType->text();
        }
    }
    return {};
}

QMap<QString, QString> NetbedTest::receivedBy(const QString& elementIp) const {
    return keyValues(controlElement(*m_bed, elementIp, QStringLiteral("GET received")));
}

std::unique_ptr<MainWindow> NetbedTest::mainWindowOnBed(TestPlatform& test) const {
    auto window = std::make_unique<MainWindow>(test.platform());
    window->session().setLocalNMSIPAddress(m_bed->nmsIp);
    // The local address is set before the bind. If the bind fails, the window is destroyed here
    // and the caller gets nullptr.
    if (!window->endpoint().rebind(m_bed->nmsIp)) {
        return nullptr;
    }
    return window;
}

void NetbedTest::initTestCase() {
    m_bed = testBed();
    if (!m_bed) {
        QSKIP("runs inside the test network (tools/netbed)");
    }
    if (m_nmsPort) {
        // DontShareAddress keeps other sockets from binding the same port and taking datagrams
        // meant for the test. A failed bind fails initTestCase, and Qt Test then runs none of the
        // cases.
        QVERIFY2(
            m_nms.bind(QHostAddress(m_bed->nmsIp), *m_nmsPort, QAbstractSocket::DontShareAddress),
            qPrintable(m_nms.errorString()));
    }
}

} // namespace kestrova::testing
