#include "session/session.h"

#include "element/core/mac_text.h"
#include "platform/eight_bit_text.h"

namespace kestrova {

Session::Session(const QString& databasePath, QObject* parent)
    : QObject(parent), m_store(databasePath) {}

std::string Session::selectedSection() const {
    return Encode_MAC(toEightBit(m_selectedMac));
}

void Session::select(const QString& mac) {
    m_selectedMac = mac;
    Q_EMIT selectionChanged(mac);
}

void Session::setRole(Role role) {
    if (role == m_role) {
        return;
    }
    m_role = role;
    Q_EMIT roleChanged(role);
}

QString Session::readSelected(const char* key, const QString& defaultValue) const {
    return m_store.read(selectedSection(), key, defaultValue);
}

bool Session::writeSelected(const char* key, const QString& value) const {
    return m_store.write(selectedSection(), key, value);
}

} // namespace kestrova
