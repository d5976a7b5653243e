#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QString>

namespace kestrova {

// Notifications on the desktop, where it has a notification service.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    // Shows one notification and returns at once; a critical one stays until dismissed. `key`
    // comes back through activated() when the operator clicks it.
    virtual void notify(const QString& summary, const QString& body, bool critical,
                        const QString& key) = 0;

Q_SIGNALS:
    void activated(const QString& key);
};

// org.freedesktop.Notifications over D-Bus, called asynchronously: a desktop without the
// service, or without a session bus, shows nothing and costs nothing.
class DBusNotifications final : public DesktopNotifications {
    Q_OBJECT
public:
    explicit DBusNotifications(QDBusConnection bus = QDBusConnection::sessionBus());
    void notify(const QString& summary, const QString& body, bool critical,
                const QString& key) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QHash<uint, QString> m_keys; // the notifications shown, by the service's id
};

} // namespace kestrova
