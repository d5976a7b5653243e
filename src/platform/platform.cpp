/*
 * Builds the system adapters in one private struct and publishes them as plain pointers in a
 * Platform. Copies of that Platform, such as the one Notices keeps, own nothing, so the
 * SystemPlatform must outlive them.
 */
#include "platform/platform.h"

#include "platform/arp_resolver.h"
#include "platform/desktop_notifications.h"
#include "platform/echo_socket.h"
#include "platform/event_log_decorators.h"
#include "platform/file_event_log.h"
#include "platform/file_system.h"
#include "platform/icmp_echo.h"
#include "platform/instance_lock.h"
#include "platform/local_addresses.h"
#include "platform/message_boxes.h"
#include "platform/program_exit.h"
#include "platform/udp_endpoint.h"
#include "platform/user_settings.h"

namespace kestrova {

// Member order matters: echoSocket is built from *icmp, so icmp must be declared first.
// Destruction runs in reverse, so logged goes before eventLog and the adapters above it.
struct SystemPlatform::Owned {
    QtMessageBoxes messageBoxes;
    QtUserSettings settings;
    QtUdpEndpointFactory udp;
    std::unique_ptr<IcmpEcho> icmp = createSystemIcmpEcho();
    std::unique_ptr<EchoSocket> echoSocket = createSystemEchoSocket(*icmp);
    std::unique_ptr<ArpResolver> arp = createSystemArpResolver();
    std::unique_ptr<LocalAddressTable> addressTable = createSystemAddressTable();
    std::unique_ptr<InstanceLock> instanceLock = createSystemInstanceLock();
    SystemFileSystem files;
    SystemProgramExit programExit;
    DBusNotifications notifications;
    FileEventLog eventLog{defaultEventLogFolder()};
    std::unique_ptr<EventLogDecorators> logged;
};

SystemPlatform::SystemPlatform(const QString& databasePath) : m_owned(std::make_unique<Owned>()) {
    m_platform.messageBoxes = &m_owned->messageBoxes;
    m_platform.settings = &m_owned->settings;
    m_platform.udp = &m_owned->udp;
    m_platform.icmp = m_owned->icmp.get();
    m_platform.echoSocket = m_owned->echoSocket.get();
    m_platform.arp = m_owned->arp.get();
    m_platform.addressTable = m_owned->addressTable.get();
    m_platform.instanceLock = m_owned->instanceLock.get();
    m_platform.files = &m_owned->files;
    m_platform.programExit = &m_owned->programExit;
    m_platform.notifications = &m_owned->notifications;
    m_platform.databasePath = databasePath;
    // Comes last because the decorators are given m_platform, whose adapter pointers must be
    // filled in by then.
    m_owned->logged = std::make_unique<EventLogDecorators>(m_platform, m_owned->eventLog);
}

// Defined here, where Owned is a complete type; unique_ptr could not delete it from the header,
// which only declares it.
SystemPlatform::~SystemPlatform() = default;

} // namespace kestrova
