/*
 * Fills the list of local addresses and keeps four things in step: the list's entry, the session's
 * address, the stored setting and the endpoint's binding. Load_NMS_Interfaces reads the address
 * table, picks a start entry and runs selectionRule, which also runs for each choice the operator
 * makes. The rule records the new address first and then rebinds; if that fails after start-up, it
 * puts everything back and reports the reason.
 */
#include "editor/interface_selection.h"

#include "platform/core/address_table.h"
#include "platform/local_addresses.h"
#include "platform/notices.h"
#include "platform/program_exit.h"
#include "platform/udp_endpoint.h"
#include "platform/user_settings.h"
#include "protocol/event_record.h"
#include "protocol/nms_endpoint.h"
#include "session/session.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace kestrova {

namespace {
const QString kSettingKey = QStringLiteral("NMS IP Address");
} // namespace

InterfaceSelection::InterfaceSelection(QComboBox* list, const Platform& platform, Session& session,
                                       const Notices& notices, NmsEndpoint& endpoint)
    : m_list(list), m_platform(platform), m_session(session), m_notices(notices),
      m_endpoint(endpoint) {
    // The activated signal comes from the operator's choice only, so setCurrentIndex in this class
    // never runs the rule by itself.
    connect(list, &QComboBox::activated, this, [this](int) { selectionRule(); });
}

std::optional<QStringList> InterfaceSelection::Get_Local_IPs(QString* failure) const {
    AddressTableBuffer buffer;
    const std::uint32_t code = m_platform.addressTable->read(buffer);
    if (code != 0) {
        if (failure) {
            *failure = QStringLiteral("GetIpAddrTable failed with return value %1").arg(code);
        }
        return std::nullopt;
    }
    QStringList texts;
    for (const std::string& text : addressTableTexts(buffer)) {
        texts.append(QString::fromStdString(text));
    }
    return texts;
}

int InterfaceSelection::initialChoice(const QStringList& addresses) const {
    std::vector<std::string> texts;
    for (const QString& address : addresses) {
        texts.push_back(address.toStdString());
    }
    return static_cast<int>(
        firstStartChoice(texts, m_session.strLocalNMSIPAddress().toStdString()));
}

bool InterfaceSelection::Load_NMS_Interfaces() {
    QString failure;
    const std::optional<QStringList> addresses = Get_Local_IPs(&failure);
    if (!addresses) {
        m_notices.fatal(failure);
        return false;
    }
    QComboBox* list = m_list;
    {
        // Filling an empty list selects its first entry, so signals stay blocked until the real
        // choice is made; the rule is then called explicitly below.
        const QSignalBlocker blocker(list);
        list->addItems(*addresses);
        list->setCurrentIndex(addresses->isEmpty() ? -1 : initialChoice(*addresses));
    }
    if (!addresses->isEmpty()) {
        m_startingUp = true;
        selectionRule();
        m_startingUp = false;
    }
    // The rule may have ended the program through the endpoint, so success is read from
    // programExit and not from the rule.
    return !m_platform.programExit->terminated();
}

void InterfaceSelection::selectionRule() {
    QComboBox* list = m_list;
    const QString chosen = list->currentText();
    UserSettings& settings = *m_platform.settings;
    const QString stored = settings.value(kSettingKey, QStringLiteral("0.0.0.0"));
    if (chosen == stored) {
        return;
    }
    const QString previous = m_session.strLocalNMSIPAddress();
    m_session.setLocalNMSIPAddress(chosen);
    settings.setValue(kSettingKey, chosen);
    NmsEndpoint& endpoint = m_endpoint;
    // At start-up the bind that follows reports a failure, and ends the program.
    if (endpoint.rebind(chosen) || m_startingUp) {
        logEvent(m_platform, QStringLiteral("Interface changed: %1 \u2192 %2").arg(stored, chosen));
        return;
    }
    // The new address cannot be used: say why and stay on the one in force before.
    const QString reason = endpoint.udpClient().errorString();
    // Two values go back separately: the session gets the address that was in force, the setting
    // gets the text it held. They need not be equal.
    m_session.setLocalNMSIPAddress(previous);
    settings.setValue(kSettingKey, stored);
    {
        const QSignalBlocker blocker(list);
        list->setCurrentIndex(list->findText(previous));
    }
    // The reason was copied before this point because restoreText binds again, which can replace
    // the endpoint's error text.
    m_notices.showMessage(BoxIcon::Critical,
                          NmsEndpoint::fatalText(102) + reason + restoreText(previous));
}

QString InterfaceSelection::restoreText(const QString& previous) {
    NmsEndpoint& endpoint = m_endpoint;
    // An empty result means the old address is bound again and the message needs no second part.
    if (endpoint.rebind(previous)) {
        return QString();
    }
    // Nothing is received now, and the next command's own bind may end the program: say so now.
    return QStringLiteral("\rThe previous address %1 cannot be used either: %2. Nothing is "
                          "received until the next command or discovery binds the port again; a "
                          "command that cannot bind it ends the program.")
        .arg(previous, endpoint.udpClient().errorString());
}

} // namespace kestrova
