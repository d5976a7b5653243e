// Desktop notifications over D-Bus: a notification service of the test's own on a private bus
// (a dbus-daemon started for the test) receives the call, with its urgency and expiry, and a click
// on it comes back as the key the program gave.
#include "platform/desktop_notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace kestrova;

namespace {

// What a notification service on the desktop receives.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString summary, body;
        QStringList actions;
        uchar urgency = 0;
        int expireMs = 0;
    };
    QList<Shown> shown;

public Q_SLOTS:
    uint Notify(const QString& /*application*/, uint /*replaces*/, const QString& /*icon*/,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireMs) {
        shown.append({summary, body, actions, hints.value(QStringLiteral("urgency")).value<uchar>(),
                      expireMs});
        return static_cast<uint>(shown.size()) + 40;
    }
};

} // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void reachesTheServiceAndComesBackOnAClick();
    void withoutAServiceNothingHappens();

private:
    QProcess m_daemon;
    QString m_address;
};

void DesktopNotificationsTest::initTestCase() {
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty()) {
        QSKIP("dbus-daemon is not installed");
    }
    m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1")});
    QVERIFY(m_daemon.waitForStarted());
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void DesktopNotificationsTest::cleanupTestCase() {
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
}

void DesktopNotificationsTest::reachesTheServiceAndComesBackOnAClick() {
    QDBusConnection serviceBus = QDBusConnection::connectToBus(m_address, QStringLiteral("svc"));
    QVERIFY(serviceBus.isConnected());
    NotificationService service;
    QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                      QDBusConnection::ExportAllSlots));
    QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

    DBusNotifications notifications(
        QDBusConnection::connectToBus(m_address, QStringLiteral("program")));
    QString clicked;
    connect(&notifications, &DesktopNotifications::activated, this,
            [&](const QString& key) { clicked = key; });
    notifications.notify(QStringLiteral("TOWER: Not answering"), QStringLiteral("details"), true,
                         QStringLiteral("02:4B:56:00:00:0B"));
    notifications.notify(QStringLiteral("TOWER: Online"), QStringLiteral("back"), false,
                         QStringLiteral("02:4B:56:00:00:0B"));
    QTRY_COMPARE(service.shown.size(), 2);
    QCOMPARE(service.shown[0].summary, QStringLiteral("TOWER: Not answering"));
    QCOMPARE(service.shown[0].urgency, uchar(2));
    QCOMPARE(service.shown[0].expireMs, 0); // a critical one stays until dismissed
    QVERIFY(service.shown[0].actions.contains(QStringLiteral("default")));
    QCOMPARE(service.shown[1].urgency, uchar(1));
    QCOMPARE(service.shown[1].expireMs, -1);

    // The operator clicks the first one; a click on an id the program never got is not its own.
    QTest::qWait(100); // the program has the ids once the calls' replies came back
    for (const uint id : {uint(99), uint(41)}) {
        QDBusMessage click = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        click << id << QStringLiteral("default");
        QVERIFY(serviceBus.send(click));
    }
    QTRY_COMPARE(clicked, QStringLiteral("02:4B:56:00:00:0B"));
    serviceBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
}

void DesktopNotificationsTest::withoutAServiceNothingHappens() {
    DBusNotifications notifications(
        QDBusConnection::connectToBus(m_address, QStringLiteral("lonely")));
    notifications.notify(QStringLiteral("x"), QStringLiteral("y"), true, QStringLiteral("k"));
    QTest::qWait(200); // the call fails at the bus, quietly
    DBusNotifications noBus(QDBusConnection(QStringLiteral("never connected")));
    noBus.notify(QStringLiteral("x"), QStringLiteral("y"), false, QStringLiteral("k"));
}

QTEST_MAIN(DesktopNotificationsTest)
#include "desktop_notifications_test.moc"
