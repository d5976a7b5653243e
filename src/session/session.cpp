/*
 * Keeps the selected element and role, announces their changes, and routes record access for the
 * selection to the store. The section is worked out from the MAC text on each access, so it
 * follows the selection at once.
 */
#include "session/session.h"

#include "element/core/mac_text.h"
#include "platform/eight_bit_text.h"
#include "session/platform_store.h"

namespace kestrova {

Session::Session(const Platform& platform, QObject* parent)
    : QObject(parent), m_store(platformStore(platform)) {}

std::string Session::selectedSection() const {
    return Encode_MAC(toEightBit(m_selectedMac));
}

void Session::select(const QString& mac) {
    // Stored before the signal, so that slots reading the session already see the new element.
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

std::string Session::selectedValue(const char* key) const {
    return m_store.value(selectedSection(), key);
}

QString Session::readSelected(const char* key) const {
    return fromEightBit(selectedValue(key));
}

bool Session::writeSelected(const char* key, const QString& value) const {
    return m_store.write(selectedSection(), key, toEightBit(value));
}

} // namespace kestrova
