/*
 * Sends notifications to the desktop's service over D-Bus and reports a click back with the
 * caller's key. The service names each notification by an id that is known only once its reply
 * arrives, so the key is stored under that id then. A later action signal looks the key up and
 * emits activated(), and the closed signal drops it.
 */
#include "platform/desktop_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace kestrova {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

constexpr uchar kUrgencyNormal = 1;
constexpr uchar kUrgencyCritical = 2;

} // namespace

DBusNotifications::DBusNotifications(QDBusConnection bus) : m_bus(std::move(bus)) {
    if (!m_bus.isConnected()) {
        return;
    }
    // The slots are matched by their text signature at run time, so a change to a slot's name or
    // parameters must be made here too; the compiler does not notice a mismatch.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onClosed(uint, uint)));
}

void DBusNotifications::notify(const QString& summary, const QString& body, bool critical,
                               const QString& key) {
    if (!m_bus.isConnected()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    // The urgency hint must travel as a D-Bus byte, which the uchar constants ensure; a plain int
    // would be sent as a 32-bit integer.
    hints.insert(QStringLiteral("urgency"),
                 QVariant::fromValue(critical ? kUrgencyCritical : kUrgencyNormal));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kestrova-nms"));
    // The default action is the click on the notification itself.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Show")};
    // A critical notification never expires; the others as the service chooses.
    const int expireMs = critical ? 0 : -1;
    // The order and types of the arguments form the call's signature. The uint 0 means that no
    // earlier notification is replaced.
    call << QStringLiteral("Kestrova NMS") << uint(0) << QString() << summary << body << actions
         << hints << expireMs;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The key is captured by value because the reply comes after notify() has returned. On an
    // error nothing is stored.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                if (!reply.isError()) {
                    m_keys.insert(reply.value(), key);
                }
                // Deleted later, not at once, because the watcher is still emitting the signal
                // being handled.
                finished->deleteLater();
            });
}

void DBusNotifications::onActionInvoked(uint id, const QString& action) {
    const auto found = m_keys.constFind(id);
    // An id without a stored key, or another action, is ignored. The key stays stored until
    // onClosed removes it.
    if (found != m_keys.constEnd() && action == QLatin1String("default")) {
        Q_EMIT activated(found.value());
    }
}

void DBusNotifications::onClosed(uint id, uint /*reason*/) {
    m_keys.remove(id);
}

} // namespace kestrova
