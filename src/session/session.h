#pragma once

#include "element/core/element_role.h"
#include "session/core/element_store.h"

#include <QObject>
#include <QString>

#include <memory>

#include <string>

namespace kestrova {

struct Platform;

// The role's caption as a text of the window.
inline QString roleText(Role role) {
    const std::string_view caption = roleCaption(role);
    return QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
}

// The state the whole run shares: the local address every bind uses, the edition, the
// discovery flag and the selected element. Panels and protocol objects read it here and follow
// its signals; nobody keeps a copy.
class Session : public QObject {
    Q_OBJECT
public:
    // The session of the platform's element database.
    explicit Session(const Platform& platform, QObject* parent = nullptr);

    // strLocalNMSIPAddress: the local address of every bind ("0.0.0.0" until chosen).
    const QString& strLocalNMSIPAddress() const { return m_localAddress; }
    void setLocalNMSIPAddress(const QString& address) { m_localAddress = address; }

    // The edition flags of the command line; LowLatencyFlag also follows the selection and the
    // low-latency box.
    bool GpsEditionFlag() const { return m_gpsEdition; }
    void setGpsEditionFlag(bool on) { m_gpsEdition = on; }
    bool LowLatencyFlag() const { return m_lowLatency; }
    void setLowLatencyFlag(bool on) { m_lowLatency = on; }

    // AutoDiscoverAwaiting: answers are discovered records while a paging request waits.
    bool AutoDiscoverAwaiting() const { return m_discoveryAwaiting; }
    void setAutoDiscoverAwaiting(bool on) { m_discoveryAwaiting = on; }
    // "Find new elements": the discovery keeps the database, adding to it within its limit.
    bool discoveryKeepsDatabase() const { return m_discoveryKeeps; }
    void setDiscoveryKeepsDatabase(bool on) { m_discoveryKeeps = on; }

    // The selected element's MAC text as lblElementMAC shows it ("-" for none).
    const QString& selectedMac() const { return m_selectedMac; }
    bool hasSelection() const { return m_selectedMac != QStringLiteral("-"); }
    // Encode_MAC of the selected MAC text: the selected element's section.
    std::string selectedSection() const;
    // Every selection, the same element again included, is announced.
    void select(const QString& mac);

    // The role lblElementType shows; a change is announced, the same role again is not.
    Role role() const { return m_role; }
    void setRole(Role role);

    // nms.ini: every read and write of the database goes through it.
    const ElementStore& store() const { return m_store; }
    // The history the store keeps of every record (none until given: tests keep none).
    void setHistory(std::shared_ptr<RecordHistory> history) {
        m_store.setHistory(std::move(history));
    }
    // One key of the selected element's record (its default when missing), as stored and as
    // a text of the window.
    std::string selectedValue(const char* key) const;
    QString readSelected(const char* key) const;
    bool writeSelected(const char* key, const QString& value) const;

Q_SIGNALS:
    void selectionChanged(const QString& mac);
    void roleChanged(Role role);

private:
    ElementStore m_store;
    QString m_localAddress = QStringLiteral("0.0.0.0");
    bool m_gpsEdition = false;
    bool m_lowLatency = false;
    bool m_discoveryAwaiting = false;
    bool m_discoveryKeeps = false;
    QString m_selectedMac = QStringLiteral("-");
    Role m_role = Role::None;
};

} // namespace kestrova
