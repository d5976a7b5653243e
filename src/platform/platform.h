#pragma once

#include <QString>

#include <memory>

namespace kestrova {

class ArpResolver;
class DesktopNotifications;
class EchoSocket;
class EventLog;
class FileSystem;
class IcmpEcho;
class InstanceLock;
class LocalAddressTable;
class MessageBoxes;
class ProgramExit;
class UdpEndpointFactory;
class UserSettings;

// Everything the windows need from the operating system. Windows receive it; they never create
// sockets, message boxes or files themselves. Tests fill it with fakes where needed.
struct Platform {
    MessageBoxes* messageBoxes = nullptr;
    UserSettings* settings = nullptr;
    UdpEndpointFactory* udp = nullptr;
    IcmpEcho* icmp = nullptr;
    EchoSocket* echoSocket = nullptr; // the health poll's one ICMP socket
    ArpResolver* arp = nullptr;
    LocalAddressTable* addressTable = nullptr;
    InstanceLock* instanceLock = nullptr;
    FileSystem* files = nullptr;
    ProgramExit* programExit = nullptr;
    DesktopNotifications* notifications = nullptr; // none: nothing is shown
    EventLog* eventLog = nullptr; // events.log; error boxes and the program's end go there too
    QString databasePath;         // full path of nms.ini
};

// The real adapters, owned together.
class SystemPlatform {
public:
    explicit SystemPlatform(const QString& databasePath);
    ~SystemPlatform();
    SystemPlatform(const SystemPlatform&) = delete;
    SystemPlatform& operator=(const SystemPlatform&) = delete;

    const Platform& platform() const { return m_platform; }

private:
    struct Owned;
    std::unique_ptr<Owned> m_owned;
    Platform m_platform;
};

} // namespace kestrova
