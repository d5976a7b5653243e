#pragma once

#include "platform/arp_resolver.h"
#include "platform/echo_socket.h"
#include "platform/event_log.h"
#include "platform/event_log_decorators.h"
#include "platform/file_system.h"
#include "platform/icmp_echo.h"
#include "platform/instance_lock.h"
#include "platform/local_addresses.h"
#include "platform/message_boxes.h"
#include "platform/platform.h"
#include "platform/program_exit.h"
#include "platform/udp_endpoint.h"
#include "platform/user_settings.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace kestrova::testing {

// One message box as the program showed it.
struct ShownBox {
    BoxIcon icon;
    BoxButtons buttons;
    QString title;
    QString text;
};

// Records every box and answers it as the test said. A box that no expectation answers is
// recorded as unexpected; tests check unexpected() at their end.
class FakeMessageBoxes final : public MessageBoxes {
public:
    // The next box is answered with `answer`; while it is "open", the event loop runs for
    // holdMs milliseconds (datagrams and timers go on, as under a real modal box).
    void expect(BoxAnswer answer, int holdMs = 0);
    // Any number of boxes whose text starts with `textStart` (none too) are answered with
    // `answer`, before and apart from the expected ones: for a test that provokes such boxes
    // as a side effect of what it checks.
    void allow(const QString& textStart, BoxAnswer answer = BoxAnswer::Ok) {
        m_allowed.append({textStart, answer});
    }
    // Runs when a box is shown (before it is answered), e.g. to check the window's state.
    void onShow(std::function<void(const ShownBox&)> hook) { m_hook = std::move(hook); }

    BoxAnswer show(QWidget* parent, BoxIcon icon, BoxButtons buttons, const QString& title,
                   const QString& text) override;

    const QList<ShownBox>& shown() const { return m_shown; }
    QStringList texts() const;
    int unexpected() const { return static_cast<int>(m_unexpectedTexts.size()); }
    const QStringList& unexpectedTexts() const { return m_unexpectedTexts; }
    int pendingExpectations() const { return static_cast<int>(m_answers.size()); }
    void clear();

private:
    struct Answer {
        BoxAnswer answer;
        int holdMs;
    };
    struct Allowed {
        QString textStart;
        BoxAnswer answer;
    };
    std::deque<Answer> m_answers;
    QList<Allowed> m_allowed;
    QList<ShownBox> m_shown;
    std::function<void(const ShownBox&)> m_hook;
    QStringList m_unexpectedTexts;
};

class MemorySettings final : public UserSettings {
public:
    QString value(const QString& key, const QString& defaultValue) const override {
        return m_values.value(key, defaultValue);
    }
    void setValue(const QString& key, const QString& value) override { m_values[key] = value; }
    QMap<QString, QString>& values() { return m_values; }

private:
    QMap<QString, QString> m_values;
};

class RecordingExit final : public ProgramExit {
public:
    void terminate(int exitCode) override {
        m_terminated = true;
        m_exitCode = exitCode;
    }
    bool terminated() const override { return m_terminated; }
    int exitCode() const { return m_exitCode; }
    void reset() { m_terminated = false; }

private:
    bool m_terminated = false;
    int m_exitCode = 0;
};

// A host address table with the addresses a test chooses (host byte order), or a failure code.
class FakeAddressTable final : public LocalAddressTable {
public:
    std::vector<std::uint32_t> addresses;
    std::uint32_t failure = 0;
    std::uint32_t read(AddressTableBuffer& buffer) override;
};

// Runs `action` once the modal window of the given object name is open (polling the event
// loop), e.g. to tick a box and close it.
void whenModalOpens(const QString& objectName, std::function<void(QWidget*)> action,
                    int timeoutMs = 5000);

// The real files, with every flush recorded; a hook sees each flush before it is done, e.g. to
// check what the file holds then and which boxes were already shown.
class RecordingFileSystem final : public FileSystem {
public:
    bool exists(const QString& path) const override { return m_real.exists(path); }
    bool flush(const QString& path) override {
        m_flushed.append(path);
        if (m_hook) {
            m_hook(path);
        }
        return m_real.flush(path);
    }
    void onFlush(std::function<void(const QString&)> hook) { m_hook = std::move(hook); }
    const QStringList& flushed() const { return m_flushed; }

private:
    SystemFileSystem m_real;
    QStringList m_flushed;
    std::function<void(const QString&)> m_hook;
};

// The event log in memory: each record as the program made it, and its lines in the file's format.
class RecordingEventLog final : public EventLog {
public:
    struct Entry {
        EventElement element;
        QString what;
    };
    void record(const EventElement& element, const QString& what) override;
    QStringList history() override { return m_lines; }
    QString location() const override { return QStringLiteral("memory"); }
    QString failure() const override { return m_failure; }
    void flush() override { ++m_flushes; }

    const QList<Entry>& entries() const { return m_entries; }
    // The `what` of each record, in order.
    QStringList whats() const;
    int flushes() const { return m_flushes; }
    // Writing fails (a reason) or works again (empty), as the file's log reports it.
    void setFailure(const QString& reason);

private:
    QList<Entry> m_entries;
    QStringList m_lines;
    QString m_failure;
    int m_flushes = 0;
};

class FakeInstanceLock final : public InstanceLock {
public:
    bool otherInstanceRunning = false;
    bool tryAcquire() override { return !otherInstanceRunning; }
};

// A platform for window tests: fake boxes, settings and exit; real sockets, files and the
// system's ICMP/ARP unless a test swaps them; a fake address table and instance lock. Outside the
// namespaced test network, sockets, ICMP and ARP reach loopback addresses only (anything else is
// dropped as if unanswered), so no test can send onto the machine's own network; nms.ini in a
// private temporary folder.
class TestPlatform {
public:
    TestPlatform();
    ~TestPlatform();

    Platform& platform() { return m_platform; }
    FakeMessageBoxes& boxes() { return m_boxes; }
    MemorySettings& settings() { return m_settings; }
    RecordingExit& programExit() { return m_exit; }
    FakeInstanceLock& instanceLock() { return m_lock; }
    RecordingFileSystem& files() { return m_files; }
    // The event log in memory, unless a test put another one in (useEventLog).
    RecordingEventLog& eventLog() { return m_log; }
    void useEventLog(EventLog& log);
    // The host's addresses as the test sets them (127.0.0.1 unless changed).
    FakeAddressTable& addressTable() { return m_fakeAddresses; }
    QString databasePath() const { return m_platform.databasePath; }
    QString folder() const { return m_dir.path(); }
    // Tests swap in their own ICMP or ARP where the real ones cannot be had.
    void setIcmp(IcmpEcho* icmp) { m_platform.icmp = icmp; }
    void setArp(ArpResolver* arp) { m_platform.arp = arp; }
    void setAddressTable(LocalAddressTable* table) { m_platform.addressTable = table; }
    // Writes nms.ini with the given text (LF line ends).
    void writeDatabase(const QString& text) const;
    QString readDatabase() const;
    // nms.ini read through the program's own store: a key's value ("<none>" when absent), and
    // the keys of a section in file order (the store keeps them in upper case).
    QString stored(const QString& section, const char* key) const;
    QStringList storedKeys(const QString& section) const;

private:
    QTemporaryDir m_dir;
    FakeMessageBoxes m_boxes;
    MemorySettings m_settings;
    RecordingExit m_exit;
    RecordingFileSystem m_files;
    std::unique_ptr<UdpEndpointFactory> m_udp;
    std::unique_ptr<IcmpEcho> m_icmp;
    std::unique_ptr<ArpResolver> m_arp;
    std::unique_ptr<EchoSocket> m_echoSocket;
    std::unique_ptr<LocalAddressTable> m_addresses;
    FakeInstanceLock m_lock;
    FakeAddressTable m_fakeAddresses;
    RecordingEventLog m_log;
    Platform m_platform;
    std::unique_ptr<EventLogDecorators> m_logged;
};

// The end of a case: every box was expected, every expected box came, and the program did not
// end. Takes the platform, so that it is released even when a check fails.
void checkCleanEnd(std::unique_ptr<TestPlatform> test);

} // namespace kestrova::testing
