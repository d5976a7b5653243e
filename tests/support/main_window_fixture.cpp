/*
 * Drives a MainWindow for the window tests: builds it on a TestPlatform, fills its element list
 * from nms.ini, finds and selects tree nodes by MAC text, and reads control properties by name.
 * Most helpers use the window directly, so one of the filling constructors or open() must have run
 * first. The destructor turns leftover or unexpected message boxes into a test failure.
 * SelectedElement and ControlPort add the far side, an element or a bare socket on loopback.
 */
#include "support/main_window_fixture.h"

#include "database/tree_view_panel.h"
#include "protocol/nms_endpoint.h"
#include "session/core/record_history.h"
#include "session/session.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <QVariant>

namespace kestrova::testing {

MainWindowFixture::MainWindowFixture(const QString& database) {
    // nms.ini has to be written before Load_Config, which fills the list the tests work on.
    tp.writeDatabase(database);
    open();
    window->session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
    window->Load_Config();
    window->show();
    QApplication::setActiveWindow(window.get());
    (void)QTest::qWaitForWindowActive(window.get());
}

MainWindowFixture::MainWindowFixture(LoopbackEndpoint) {
    // The fakes replace the platform's own parts before open(), so the window is built with them
    // in place. This window is neither shown nor loaded with a list.
    tp.setIcmp(&icmp);
    tp.setArp(&arp);
    tp.platform().udp = &udp;
    open();
    window->session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
    m_bound = window->endpoint().rebind(window->session().strLocalNMSIPAddress());
}

MainWindowFixture::~MainWindowFixture() {
    // Boxes the window shows while it closes count too.
    window.reset();
    if (QTest::currentTestFailed()) {
        return; // the first failure says more than what it left behind
    }
    const FakeMessageBoxes& boxes = tp.boxes();
    QStringList problems;
    const QStringList& unexpected = boxes.unexpectedTexts();
    if (!unexpected.isEmpty()) {
        problems.append(QStringLiteral("%1 unexpected box(es), the first \"%2\"")
                            .arg(unexpected.size())
                            .arg(unexpected.first()));
    }
    if (boxes.pendingExpectations() > 0) {
        problems.append(
            QStringLiteral("%1 expected box(es) never shown").arg(boxes.pendingExpectations()));
    }
    if (!problems.isEmpty()) {
        QTest::qFail(qPrintable(problems.join(QStringLiteral("; "))), __FILE__, __LINE__);
    }
}

void MainWindowFixture::keepHistory(std::shared_ptr<RecordHistory> history) {
    window->session().setHistory(std::move(history));
}

MainWindow& MainWindowFixture::open() {
    // On a second call the new window is built before the old one is destroyed, so both exist for
    // a moment; a test that needs them apart resets window first.
    window = std::make_unique<MainWindow>(tp.platform());
    return *window;
}

// Searches top-level nodes only and compares the MAC text exactly; nullptr when none matches.
QTreeWidgetItem* MainWindowFixture::node(const QString& mac) {
    QTreeWidget* tree = c().TreeView1;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == mac) {
            return tree->topLevelItem(i);
        }
    }
    return nullptr;
}

bool MainWindowFixture::click(const QString& mac) {
    QTreeWidgetItem* item = node(mac);
    if (!item) {
        return false;
    }
    QTreeWidget* tree = c().TreeView1;
    // The row must be scrolled into view first, as visualItemRect gives viewport coordinates and a
    // click outside the viewport would miss it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    return true;
}

bool MainWindowFixture::select(const QString& mac) {
    QTreeWidgetItem* item = node(mac);
    if (!item) {
        return false;
    }
    // Selects without mouse events, so it also works while the window is not shown, as in
    // SelectedElement.
    window->treeView().selectNode(item);
    return true;
}

// Splits at the last dot: "lblElementType.text" reads property text of object lblElementType. An
// unknown object yields "<no lblElementType>", which then shows in the failed comparison.
QString MainWindowFixture::value(const QString& path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    QObject* object = window->findChild<QObject*>(path.left(dot));
    if (!object) {
        return QStringLiteral("<no %1>").arg(path.left(dot));
    }
    return object->property(path.mid(dot + 1).toLatin1().constData()).toString();
}

void checkValues(MainWindowFixture& fixture, const QStringList& expectations) {
    for (const QString& line : expectations) {
        // Splitting at the first equals sign lets the expected value contain more of them. Whole
        // lines are compared so that a failure names the control.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString path = line.left(equals);
        QCOMPARE_EQ(path + QLatin1Char('=') + fixture.value(path), line);
    }
}

// The ARP entry and nms.ini must be ready before Load_Config, and the list loaded before select()
// can find the node.
SelectedElement::SelectedElement(const QString& mac, const ElementState& state,
                                 const QStringList& extraLines)
    : element(QStringLiteral("127.0.0.2"), state) {
    nms.arp.add(QStringLiteral("127.0.0.2"), mac);
    nms.tp.writeDatabase(databaseSection(mac, state, extraLines));
    nms.w().Load_Config();
    nms.select(mac);
}

QList<QByteArray> ControlPort::take(int waitMs) {
    // Waits the full time even if a datagram comes early, then drains the socket. lastSenderPort
    // keeps its old value when nothing arrived.
    QTest::qWait(waitMs);
    QList<QByteArray> received;
    while (socket.hasPendingDatagrams()) {
        QByteArray data(static_cast<qsizetype>(socket.pendingDatagramSize()), Qt::Uninitialized);
        QHostAddress from;
        quint16 fromPort = 0;
        socket.readDatagram(data.data(), data.size(), &from, &fromPort);
        received.append(data);
        lastSenderPort = fromPort;
    }
    return received;
}

} // namespace kestrova::testing
