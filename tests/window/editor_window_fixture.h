#pragma once

// A main window fed from a small nms.ini, shown offscreen, with helpers to click its tree and
// read its controls by object name.

#include "session/session.h"
#include "shell/main_window.h"
#include "support/fake_platform.h"
#include "support/window_controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QTest>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QVariant>

#include <memory>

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

class EditorWindow {
public:
    explicit EditorWindow(const QString& database) {
        tp.writeDatabase(database);
        window = std::make_unique<MainWindow>(tp.platform());
        window->session().setLocalNMSIPAddress(QStringLiteral("127.0.0.1"));
        window->Load_Config();
        window->show();
        QApplication::setActiveWindow(window.get());
        (void)QTest::qWaitForWindowActive(window.get());
    }

    MainWindow& w() { return *window; }
    WindowControls c() { return controlsOf(*window); }

    QTreeWidgetItem* node(const QString& mac) {
        QTreeWidget* tree = c().TreeView1;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == mac) {
                return tree->topLevelItem(i);
            }
        }
        return nullptr;
    }

    // A real mouse click on the node's row.
    bool click(const QString& mac) {
        QTreeWidgetItem* item = node(mac);
        if (!item) {
            return false;
        }
        QTreeWidget* tree = c().TreeView1;
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
        return true;
    }

    // "objectName.property" of any control, as text ("true"/"false" for Booleans).
    QString value(const QString& path) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        QObject* object = window->findChild<QObject*>(path.left(dot));
        if (!object) {
            return QStringLiteral("<no %1>").arg(path.left(dot));
        }
        return object->property(path.mid(dot + 1).toLatin1().constData()).toString();
    }

    TestPlatform tp;
    std::unique_ptr<MainWindow> window;
};

// Checks a list of "objectName.property=expected" lines against the window.
inline void checkValues(EditorWindow& ew, const QStringList& expectations) {
    for (const QString& line : expectations) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString path = line.left(equals);
        QCOMPARE_EQ(path + QLatin1Char('=') + ew.value(path), line);
    }
}

// A UDP socket standing in for an element's control port on loopback.
class ControlPort {
public:
    bool bind(const QString& address = QStringLiteral("127.0.0.1"), quint16 port = 2977) {
        return socket.bind(QHostAddress(address), port);
    }
    // Every datagram that has arrived so far (after the event loop ran).
    QList<QByteArray> take(int waitMs = 100) {
        QTest::qWait(waitMs);
        QList<QByteArray> received;
        while (socket.hasPendingDatagrams()) {
            QByteArray data(static_cast<qsizetype>(socket.pendingDatagramSize()),
                            Qt::Uninitialized);
            QHostAddress from;
            quint16 fromPort = 0;
            socket.readDatagram(data.data(), data.size(), &from, &fromPort);
            received.append(data);
            lastSenderPort = fromPort;
        }
        return received;
    }
    QUdpSocket socket;
    quint16 lastSenderPort = 0;
};

} // namespace kestrova::testing
